#!/usr/bin/env bash
# Times whole runs of the program against the floor (bench/floor.c: the same file input and
# output and nothing else), in alternation, on a 58 x 58 picture and on a tiny one, and prints
# the medians and their ratio; then runs the walk benchmark.
#   bench/compare.sh [RUNS] [PRESET]    RUNS per program and picture (default 2000);
#                                       PRESET bench (default) or bench-static
set -euo pipefail
runs=${1:-2000}
preset=${2:-bench}
cd "$(dirname "$0")/.."
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null
bin=build/$preset
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/large" "$work/tiny"
tools/checkerboard.sh 58 58 >"$work/large/test.dat"
printf '1 1 \r\n#' >"$work/tiny/test.dat"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "build: $preset ($(ldd "$bin/figures" 2>&1 | grep -c '=>' || true) shared libraries)"
for picture in large tiny; do
    echo -n "$picture picture: "
    "$bin/bench/figures_alternate" "$runs" "$work/$picture" "$(realpath "$bin/figures")" \
        "$(realpath "$bin/bench/figures_floor")"
done
"$bin/bench/figures_walk_benchmark" --benchmark_min_time=0.2
