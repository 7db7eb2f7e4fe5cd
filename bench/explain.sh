#!/usr/bin/env bash
# Times figures-explain beside its floor (bench/explain_floor.c: the very bytes figures-explain
# writes, read once from files it made, written as it writes them), on a 60 x 60 checkerboard and
# on each example, on tmpfs: --json, --svg (the drawing, and the text report it writes beside it)
# and the text report alone, each beside its own floor. All of them run side by side in shuffled
# rounds (bench/alternate.cpp: the median over the rounds of the wall and processor time per
# run, from wait4); then callgrind counts each one's instructions, the same count however busy the
# machine is (user space only: the kernel's share of the writing is not in it). Prints a
# Markdown table and the goal: --json and --svg within 3 times their floor, in wall and in
# processor time. A benchmark, not a test: it fails only when a program fails or a floor's bytes
# are not figures-explain's.
#   bench/explain.sh [ROUNDS] [RUNS] [OUTPUT]   ROUNDS (default 11) of RUNS runs (default 100) of
#                                               each; standard output into a file on the tmpfs
#                                               (OUTPUT file, the default) or the null device
#                                               (null), for every program alike
# FIGURES_EXPLAIN names another build's figures-explain to time in this one's place.
set -euo pipefail
rounds=${1:-11}
runs=${2:-100}
output_kind=${3:-file}
case $output_kind in
    file | null) ;;
    *)
        echo "OUTPUT is file or null" >&2
        exit 2
        ;;
esac
cd "$(dirname "$0")/.."
source_dir=$(pwd)
cmake --preset bench >/dev/null
cmake --build --preset bench --target figures-explain figures_explain_floor figures_alternate >/dev/null
bin=$source_dir/build/bench
explain=${FIGURES_EXPLAIN:-$bin/figures-explain}
floor=$bin/bench/figures_explain_floor
timer=$bin/bench/figures_alternate
work=$(mktemp -d /dev/shm/figures-explain-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

cases=(checkerboard bars plus ring)
mkdir "$work/checkerboard"
tools/checkerboard.sh 60 60 >"$work/checkerboard/test.dat"
for example in bars plus ring; do
    mkdir "$work/$example"
    cp "examples/$example/test.dat" "$work/$example/"
done

# explain ARGS...: figures-explain in the current folder, where a warning's status 1 is success.
explain() {
    local status=0
    "$explain" "$@" || status=$?
    [ "$status" -le 1 ] || { echo "figures-explain $* ended with status $status" >&2; exit 1; }
}

# The bytes of each case as figures-explain writes them, for its floor to write again.
for name in "${cases[@]}"; do
    (
        cd "$work/$name"
        explain --json >made.json
        explain --svg made.svg >made-beside-svg.txt
        explain >made.txt
    )
done

# Each case's commands: NAME FOLDER OUTPUT PROGRAM ARGS..., as the timer takes them.
# out NAME: where a command's standard output goes.
out() { if [ "$output_kind" = null ]; then echo /dev/null; else echo "$1"; fi; }
commands=()
for name in "${cases[@]}"; do
    folder=$work/$name
    commands+=(-- "$name/json" "$folder" "$(out json.out)" "$explain" --json)
    commands+=(-- "$name/json-floor" "$folder" "$(out json-floor.out)" "$floor" made.json)
    commands+=(-- "$name/svg" "$folder" "$(out svg.out)" "$explain" --svg drawing.svg)
    commands+=(-- "$name/svg-floor" "$folder" "$(out svg-floor.out)" "$floor"
        made-beside-svg.txt made.svg floor.svg)
    commands+=(-- "$name/text" "$folder" "$(out text.out)" "$explain")
    commands+=(-- "$name/text-floor" "$folder" "$(out text-floor.out)" "$floor" made.txt)
done

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds of $runs runs of each; tmpfs $work; standard output into $([ "$output_kind" = null ] && echo the null device || echo a file there)"
times=$("$timer" "$rounds" "$runs" --seed "$RANDOM" "${commands[@]}")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Each floor wrote what figures-explain writes, and figures-explain what it wrote before (their
# standard output only where it went into a file).
pairs=("drawing.svg made.svg" "floor.svg made.svg")
if [ "$output_kind" = file ]; then
    pairs+=("json.out made.json" "json-floor.out made.json" "svg.out made-beside-svg.txt"
        "svg-floor.out made-beside-svg.txt" "text.out made.txt" "text-floor.out made.txt")
fi
for name in "${cases[@]}"; do
    folder=$work/$name
    for pair in "${pairs[@]}"; do
        read -r written made <<<"$pair"
        cmp -s "$folder/$written" "$folder/$made" || {
            echo "$name: $written differs from $made" >&2
            exit 1
        }
    done
done

# instructions FOLDER OUTPUT PROGRAM ARGS...: the user-space instructions of one run.
instructions() {
    local folder=$1 output=$2
    shift 2
    (cd "$folder" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >"$(out "$output")" |
        sed -n 's/.*refs: *//p' | tr -d ,)
}
counted=no
command -v valgrind >/dev/null && counted=yes

echo
echo "| picture | output | bytes | wall | floor | ratio | processor | floor | ratio | instructions | floor | ratio |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
goals=met
for name in "${cases[@]}"; do
    folder=$work/$name
    for output in json svg text; do
        read -r _ wall cpu <<<"$(grep "^$name/$output " <<<"$times")"
        read -r _ floor_wall floor_cpu <<<"$(grep "^$name/$output-floor " <<<"$times")"
        case $output in
            json) bytes=$(stat -c %s "$folder/made.json") ;;
            svg) bytes=$(($(stat -c %s "$folder/made.svg") + $(stat -c %s "$folder/made-beside-svg.txt"))) ;;
            text) bytes=$(stat -c %s "$folder/made.txt") ;;
        esac
        ran=- floor_ran=- ran_ratio=-
        if [ "$counted" = yes ]; then
            case $output in
                json)
                    ran=$(instructions "$folder" count.out "$explain" --json)
                    floor_ran=$(instructions "$folder" count.out "$floor" made.json)
                    ;;
                svg)
                    ran=$(instructions "$folder" count.out "$explain" --svg count.svg)
                    floor_ran=$(instructions "$folder" count.out "$floor" made-beside-svg.txt \
                        made.svg count.svg)
                    ;;
                text)
                    ran=$(instructions "$folder" count.out "$explain")
                    floor_ran=$(instructions "$folder" count.out "$floor" made.txt)
                    ;;
            esac
            ran_ratio=$(printf '%.1f' "$(echo "$ran / $floor_ran" | bc -l)")
        fi
        wall_ratio=$(echo "$wall / $floor_wall" | bc -l)
        cpu_ratio=$(echo "$cpu / $floor_cpu" | bc -l)
        printf '| %s | %s | %s | %.0f us | %.0f us | %.2f | %.0f us | %.0f us | %.2f | %s | %s | %s |\n' \
            "$name" "$output" "$bytes" "$wall" "$floor_wall" "$wall_ratio" "$cpu" "$floor_cpu" \
            "$cpu_ratio" "$ran" "$floor_ran" "$ran_ratio"
        if [ "$output" != text ] && [ "$(echo "$wall_ratio > 3 || $cpu_ratio > 3" | bc)" = 1 ]; then
            goals="missed: $name --$output above 3 times its floor"
        fi
    done
done
echo
echo "goal (--json and --svg within 3 times their floor, wall and processor time): $goals"
