#!/usr/bin/env bash
# Every call of figures-explain and figures-batch that may wait, broken off by a signal, is made
# again: under strace each such call on the job's files fails once with EINTR before it is made,
# and the job must give what it gives undisturbed (output, errors, status and every file).
# Usage: posix_interrupted_calls.sh FIGURES_EXPLAIN FIGURES_BATCH. Exit 77: no strace.
set -u
explain=$(realpath "$1")
batch=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
command -v strace >/dev/null || { echo "skipped: no strace"; exit 77; }
scratch=$(mktemp -d)
trap "rm -rf \"$scratch\"" EXIT
failures=0
# A sanitizer's leak check cannot run under a tracer: the programs' leaks are the other tests'.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
picture=$(cat "$here/../../examples/bars/test.dat")

# The job's folder as it starts: a picture, two folders with a picture and an old result each,
# a list naming one, and an old drawing.
fresh() {
    rm -rf "$scratch/job"
    mkdir -p "$scratch/job/a" "$scratch/job/c"
    for folder in a c; do
        printf '%s' "$picture" >"$scratch/job/$folder/test.dat"
        printf 'old' >"$scratch/job/$folder/test.res"
    done
    printf '%s' "$picture" >"$scratch/job/test.dat"
    printf 'c\n' >"$scratch/job/L"
    printf 'old drawing' >"$scratch/job/walk.svg"
}

# What a job left: its status, output and errors (the batch's time left out) and every file.
outcome() {
    (cd "$scratch/job" && echo "status $1" && cat out &&
        sed -e 's/; [0-9.]* s, .*$//' -e '/^strace: Requested path/d' err &&
        find . -type f ! -name out ! -name err -print0 | sort -z | xargs -0 md5sum)
}

# interrupted CASE INPUT SYSCALLS PATHS -- COMMAND...: the command in the job's folder, first
# undisturbed, then with each call of the SYSCALLS on the PATHS (every call when there are
# none) failing once with EINTR; both must leave the same outcome, and a call must have failed.
interrupted() {
    local name=$1 input=$2 syscalls=$3 paths=() path
    shift 3
    while [ "$1" != -- ]; do
        path=$1
        [[ $path == /* ]] || path=$scratch/job/$path
        paths+=(-P "$1" -P "$path")
        shift
    done
    shift
    fresh
    (cd "$scratch/job" && "$@" <"$input" >out 2>err)
    outcome $? >"$scratch/clean"
    fresh
    (cd "$scratch/job" && strace -f -qq -o "$scratch/trace" "${paths[@]}" \
        -e "inject=$syscalls:error=EINTR:when=1+2" "$@" <"$input" >out 2>err)
    outcome $? >"$scratch/interrupted"
    local injected
    injected=$(grep -c INJECTED "$scratch/trace")
    [ -n "${KEEP_TRACE:-}" ] && cp "$scratch/trace" "$KEEP_TRACE.$name"
    if ! diff -u "$scratch/clean" "$scratch/interrupted"; then
        echo "FAIL $name: an interrupted call was not made again"
        failures=1
    elif [ "$injected" = 0 ]; then
        echo "FAIL $name: no call was interrupted"
        failures=1
    else
        echo "ok $name ($injected calls interrupted)"
    fi
}

files=(test.dat walk.svg out)
interrupted explain.drawing /dev/null openat,read,write "${files[@]}" -- \
    "$explain" --svg walk.svg test.dat
# The new drawing's own file has a name of its own: its calls, which nothing before the
# program's own makes, are interrupted wherever they are.
interrupted explain.newDrawing /dev/null write,fchmod,fsync,rename -- \
    "$explain" --svg walk.svg test.dat
printf '%s' "$picture" >"$scratch/picture"
interrupted explain.standardInput "$scratch/picture" read,write "$scratch/picture" out -- \
    "$explain" --json -

folders=(a c L test.dat test.res out a/test.dat a/test.res c/test.dat c/test.res)
interrupted batch.run /dev/null openat,read,write "${folders[@]}" -- \
    "$batch" --all -j 2 a --from L
interrupted batch.compare /dev/null openat,read,write "${folders[@]}" -- \
    "$batch" --compare --all -j 2 a c
# The walk of a tree, its own reading of the folders among them.
interrupted batch.tree /dev/null openat,getdents64,read,write "${folders[@]}" -- \
    "$batch" --all -j 2 --tree .
printf 'a\nc\n' >"$scratch/list"
interrupted batch.standardInput "$scratch/list" read "$scratch/list" -- "$batch" --all --from -
# Under a limit of open files the batch counts its open descriptors: in the system's list of
# them, and where there is none (no /proc: a tmpfs over it, in a mount namespace) with poll.
interrupted batch.openFiles /dev/null getdents64 -- \
    bash -c 'ulimit -n 2000 && exec "$0" --all a c' "$batch"
if ldd "$batch" | grep -q 'lib[a-z]*san\.'; then
    echo "batch.openFilesPolled: skipped, a sanitizer's runtime needs /proc"
else
    if [ "$(id -u)" = 0 ]; then mount_as=(unshare -m); else mount_as=(unshare -rm); fi
    interrupted batch.openFilesPolled /dev/null poll -- "${mount_as[@]}" \
        bash -c 'mount -t tmpfs tmpfs /proc && ulimit -n 2000 && exec "$0" --all a c' "$batch"
fi

exit "$failures"
