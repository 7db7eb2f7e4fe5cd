#!/usr/bin/env bash
# Times a batch over many folders three ways, side by side: the README's xargs recipe (a shell
# for every 50 folders, figures for each), figures-batch, and the floor (bench/batch_floor.c:
# only the system calls the job needs, on as many threads), on tmpfs and on the build's disk, at
# 1, 2, 4 and 8 threads and all cores. Prints a Markdown table and the two goals: on tmpfs
# figures-batch at least 15 times as fast as the recipe, and within 1.5 times the floor
# everywhere. Then the checking runs beside the plain batch, at 1 thread and all cores: --compare
# (goal: within 1.1 times the batch) and --warnings (within 1.2 times). A benchmark, not a test:
# it fails only when a program fails.
# With --scale it times instead, on tmpfs only, figures-batch beside the floor: the one whose
# threads share the process's descriptor table and the one whose threads each own a table, as
# figures-batch's workers do, the latter also once with exactly figures-batch's calls (its three
# status questions per folder added); on the folder counts given (20,000 at 1, 4 and all cores,
# each larger count at all cores), with the goals: within 1.3 times the own-table floor that
# makes the same calls everywhere, and the cost per folder at the largest count within 1.3
# times that at the smallest.
#   bench/batch.sh [FOLDERS] [REPEATS]   FOLDERS (default 20000); figures-batch and the floor
#                                        take the median of REPEATS runs (default 5), the
#                                        recipe one run
#   bench/batch.sh --scale [REPEATS] [COUNT...]   COUNTs default 20000 200000 1000000
set -euo pipefail
scale=no
if [ "${1:-}" = --scale ]; then
    scale=yes
    shift
    repeats=${1:-5}
    shift || true
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(20000 200000 1000000)
    folders=${counts[0]}
else
    folders=${1:-20000}
    repeats=${2:-5}
fi
cd "$(dirname "$0")/.."
source_dir=$(pwd)
cmake --preset bench >/dev/null
cmake --build --preset bench --target figures figures-batch figures_batch_floor >/dev/null
bin=$source_dir/build/bench
figures_dir=$(mktemp -d)
cp "$bin/figures" "$figures_dir/figures"
batch=$bin/figures-batch
floor=$bin/bench/figures_batch_floor
cores=$(nproc)
tmpfs_root=$(mktemp -d /dev/shm/figures-batch-bench-XXXXXX)
disk_root=$(mktemp -d "$source_dir/build/batch-bench-XXXXXX")
trap 'rm -rf "$tmpfs_root" "$disk_root" "$figures_dir"' EXIT

# lay ROOT: FOLDERS folders of a 12 x 12 picture, and the NUL-separated list of them; without a
# process per folder, so that a million are laid in seconds.
lay() {
    "$source_dir/tools/checkerboard.sh" 12 12 >"$1/picture"
    (cd "$1" && python3 - "$folders" <<'LAY'
import os, sys
count = int(sys.argv[1])
picture = open("picture", "rb").read()
width = len(str(count))
os.mkdir("pictures")
names = []
for i in range(1, count + 1):
    name = "pictures/%0*d" % (width, i)
    os.mkdir(name)
    with open(name + "/test.dat", "wb") as f:
        f.write(picture)
    names.append(name)
with open("list", "wb") as f:
    f.write(b"".join(n.encode() + b"\0" for n in names))
LAY
    )
}

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

recipe() {
    xargs -0 -P"$1" -n50 sh -c 'for d; do (cd "$d" && figures); done' sh <list
}

if [ "$scale" = yes ]; then
    echo "machine: $cores cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
    echo "tmpfs $tmpfs_root; each time the median of $repeats runs"
    echo
    echo "| folders | threads | figures-batch | floor, one table | floor, a table per thread | the same, with the batch's calls | batch / floor per thread | batch / floor with its calls | batch per folder |"
    echo "|---|---|---|---|---|---|---|---|---|"
    goals=ok
    first_cost=
    last_cost=
    for folders in "${counts[@]}"; do
        lay "$tmpfs_root"
        cd "$tmpfs_root"
        "$batch" --quiet --from list -0 >/dev/null 2>&1 || true
        if [ "$folders" = "${counts[0]}" ]; then thread_counts=(1 4 "$cores"); else thread_counts=("$cores"); fi
        for threads in "${thread_counts[@]}"; do
            shared=$(for _ in $(seq "$repeats"); do seconds "$floor" "$threads" list; done | median)
            own=$(for _ in $(seq "$repeats"); do seconds "$floor" --own-table "$threads" list; done | median)
            same=$(for _ in $(seq "$repeats"); do
                seconds "$floor" --own-table --same-calls "$threads" list
            done | median)
            batch_time=$(for _ in $(seq "$repeats"); do
                seconds "$batch" --quiet --jobs "$threads" --from list -0
            done | median)
            ratio=$(echo "$batch_time / $own" | bc -l)
            same_ratio=$(echo "$batch_time / $same" | bc -l)
            cost=$(echo "$batch_time * 1000000 / $folders" | bc -l)
            printf '| %s | %s | %.3f s | %.3f s | %.3f s | %.3f s | %.2f | %.2f | %.2f us |\n' \
                "$folders" "$threads" "$batch_time" "$shared" "$own" "$same" "$ratio" "$same_ratio" "$cost"
            if [ "$(echo "$same_ratio > 1.3" | bc)" = 1 ]; then
                goals="missed: batch / floor with its calls above 1.3"
            fi
            if [ "$threads" = "$cores" ]; then
                [ -n "$first_cost" ] || first_cost=$cost
                last_cost=$cost
            fi
        done
        cd "$source_dir"
        rm -rf "$tmpfs_root/pictures" "$tmpfs_root/list"
    done
    growth=$(echo "$last_cost / $first_cost" | bc -l)
    printf '\ncost per folder on all cores, largest count / smallest: %.2f\n' "$growth"
    if [ "$(echo "$growth > 1.3" | bc)" = 1 ]; then goals="missed: cost per folder grows above 1.3"; fi
    echo "goals: $goals"
    exit 0
fi

echo "machine: $cores cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "folders: $folders with a 12 x 12 picture each; tmpfs $tmpfs_root, disk $(df --output=fstype "$disk_root" | tail -1) $disk_root"
echo
echo "| file system | threads | xargs recipe | figures-batch | floor | recipe / batch | batch / floor |"
echo "|---|---|---|---|---|---|---|"
goals=ok
checking="| file system | threads | figures-batch | --compare | --warnings | compare / batch | warnings / batch |
|---|---|---|---|---|---|---|"
for root in "$tmpfs_root" "$disk_root"; do
    [ "$root" = "$tmpfs_root" ] && fs=tmpfs || fs=disk
    lay "$root"
    cd "$root"
    # Every run after the first truncates an old test.res, as a batch run again would.
    "$batch" --quiet --from list -0 >/dev/null 2>&1
    for threads in 1 2 4 8 "$cores"; do
        floor_time=$(for _ in $(seq "$repeats"); do seconds "$floor" "$threads" list; done | median)
        batch_time=$(for _ in $(seq "$repeats"); do
            seconds "$batch" --quiet --jobs "$threads" --from list -0
        done | median)
        recipe_time=$(PATH=$figures_dir:$PATH seconds recipe "$threads")
        speedup=$(echo "$recipe_time / $batch_time" | bc -l)
        ratio=$(echo "$batch_time / $floor_time" | bc -l)
        printf '| %s | %s | %.3f s | %.3f s | %.3f s | %.1f | %.2f |\n' "$fs" "$threads" \
            "$recipe_time" "$batch_time" "$floor_time" "$speedup" "$ratio"
        if [ "$(echo "$ratio > 1.5" | bc)" = 1 ]; then goals="missed: batch / floor above 1.5"; fi
        if [ "$fs" = tmpfs ] && [ "$threads" = "$cores" ] && [ "$(echo "$speedup < 15" | bc)" = 1 ]; then
            goals="missed: under 15 times the recipe on tmpfs"
        fi
    done
    # The checking runs, over the results the batch left: every folder the same.
    for threads in 1 "$cores"; do
        times=()
        for mode in "" --compare --warnings; do
            times+=("$(for _ in $(seq "$repeats"); do
                seconds "$batch" --quiet $mode --jobs "$threads" --from list -0
            done | median)")
        done
        compare_ratio=$(echo "${times[1]} / ${times[0]}" | bc -l)
        warnings_ratio=$(echo "${times[2]} / ${times[0]}" | bc -l)
        checking+=$(printf '\n| %s | %s | %.3f s | %.3f s | %.3f s | %.2f | %.2f |' "$fs" \
            "$threads" "${times[0]}" "${times[1]}" "${times[2]}" "$compare_ratio" "$warnings_ratio")
        if [ "$(echo "$compare_ratio > 1.1" | bc)" = 1 ]; then goals="missed: --compare above 1.1 times the batch"; fi
        if [ "$(echo "$warnings_ratio > 1.2" | bc)" = 1 ]; then goals="missed: --warnings above 1.2 times the batch"; fi
    done
    "$batch" --quiet --compare --from list -0 >/dev/null 2>&1 \
        || { echo "figures-batch --compare finds results other than its own"; exit 1; }
    # The batch's results are figures' own.
    "$batch" --quiet --from list -0 >/dev/null 2>&1
    # The list read to its end: a reader that stopped early would fail tr with 141.
    first=$(tr '\0' '\n' <list | sed -n 1p)
    # The batch's result kept aside first: figures truncates it as it starts.
    cp "$first/test.res" "$first/batch.res"
    (cd "$first" && "$figures_dir/figures") && cmp -s "$first/batch.res" "$first/test.res" \
        || { echo "figures-batch and figures disagree"; exit 1; }
    rm "$first/batch.res"
    cd "$source_dir"
    rm -rf "$root/pictures"
done
echo
echo "$checking"
echo
echo "goals: $goals"
