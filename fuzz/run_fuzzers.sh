#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given number of seconds (default 60), starting
# from the shipped seeds. New inputs and any crash go to a scratch folder, which is kept and
# named when a target finds a fault. Exits non-zero on any finding.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
targets=$(ls build/fuzz/fuzz | grep "_fuzzer$")
for target in $targets; do
    work=$(mktemp -d "/tmp/figures-$target-XXXXXX")
    mkdir "$work/corpus"
    if (cd "$work" && "$OLDPWD/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 \
        -print_final_stats=1 corpus "$OLDPWD/fuzz/corpus/${target%_fuzzer}" >log 2>&1); then
        echo "$target: $(grep -E '^stat::number_of_executed_units' "$work/log" | tr -s ' '), no finding"
        rm -rf "$work"
    else
        echo "$target: FOUND A FAULT; input and log in $work"
        grep -E 'broken|ERROR|SUMMARY' "$work/log" | head -n 5
        status=1
    fi
done
exit "$status"
