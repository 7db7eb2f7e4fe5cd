#!/usr/bin/env bash
# Times whole runs of the program against the floor (bench/floor.c: the same file input and
# output and nothing else) side by side, on a 60 x 60 picture and on a tiny one: ROUNDS rounds,
# each of RUNS runs of both programs in a shuffled order, timed by their processor time (user
# and system, from wait4); prints each round's medians and the median of the rounds' ratios.
# Natively also against the floor that makes the program's start-up calls and status queries
# too (figures_floor_same_calls). Then runs the walk benchmark.
#   bench/compare.sh [RUNS] [PRESET] [ROUNDS]   RUNS per program, picture and round (default
#                                               300); PRESET bench (default), bench-static or
#                                               windows (both programs built for Windows and run
#                                               under Wine); ROUNDS (default 9)
set -euo pipefail
runs=${1:-300}
preset=${2:-bench}
rounds=${3:-9}
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The timer is always the machine's own.
cmake --preset bench >/dev/null
cmake --build --preset bench --target figures_alternate >/dev/null
timer=build/bench/bench/figures_alternate
if [ "$preset" = windows ]; then
    cmake --preset windows -DFIGURES_BENCH=ON >/dev/null
    cmake --build --preset windows --target figures figures_floor >/dev/null
    bin=build/windows
    # Each program runs straight under Wine's loader, in the build's own prefix, whose server
    # tools/wine_run.sh starts here and ends when the timing is over.
    prefix=$(realpath -m "$bin/wine-prefix")
    tools/wine_run.sh --prefix="$prefix" --prepare
    trap 'tools/wine_run.sh --prefix="$prefix" --stop; rm -rf "$work"' EXIT
    for name in figures figures_floor; do
        exe=$(find "$bin" -name "$name.exe" -print -quit)
        printf '#!/bin/sh\nWINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX=%s exec /usr/lib/wine/wine64 %s\n' \
            "$prefix" "$(realpath "$exe")" >"$work/$name"
        chmod +x "$work/$name"
    done
    program=$work/figures
    floor=$work/figures_floor
else
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >/dev/null
    bin=build/$preset
    program=$(realpath "$bin/figures")
    floor=$(realpath "$bin/bench/figures_floor")
    same_calls=$(realpath "$bin/bench/figures_floor_same_calls")
fi

mkdir "$work/large" "$work/tiny"
tools/checkerboard.sh 60 60 >"$work/large/test.dat"
printf '1 1 \r\n#' >"$work/tiny/test.dat"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
if [ "$preset" = windows ]; then
    echo "build: windows under $(/usr/lib/wine/wine64 --version 2>/dev/null || echo Wine)"
else
    echo "build: $preset ($(ldd "$bin/figures" 2>&1 | grep -c '=>' || true) shared libraries)"
fi
for picture in large tiny; do
    echo "$picture picture, load average $(cut -d' ' -f1-3 /proc/loadavg):"
    "$timer" "$rounds" "$runs" "$work/$picture" "$program" "$floor"
    if [ "$preset" != windows ]; then
        echo "$picture picture against the floor with the program's other calls too:"
        "$timer" "$rounds" "$runs" "$work/$picture" "$program" "$same_calls"
    fi
done
if [ "$preset" != windows ]; then
    "$bin/bench/figures_walk_benchmark" --benchmark_min_time=0.2
fi
