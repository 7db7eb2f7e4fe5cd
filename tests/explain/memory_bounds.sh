#!/usr/bin/env bash
# figures-explain stays within a small address space whatever the picture file holds: it keeps
# a bounded part of what the run read and learns a plain file's size from its status. Each case
# is a test of its own, so that the slow ones run side by side.
#   memory_bounds.sh CASE EXPLAIN      CASE: endless_zeros, sparse_picture, long_skip,
#                                            line_ends_after or all
set -u
part=$1
explain=$2
work=$(mktemp -d /tmp/figures-explain-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 200 MB of address space: enough for the program, far too little for a copy of the files below.
LIMIT_KB=200000

# case | name | timeout in seconds | expected status | arguments | text the output must hold
cases=(
    "endless_zeros|endless zero bytes|3|124|/dev/zero|"
    "sparse_picture|sparse 1 GB picture|60|1|sparse.dat|Picture file: sparse.dat (1073741824 bytes)"
    "long_skip|256 MB line skip as JSON|120|1|--json long_skip.dat|\"bytesLeftOut\":268435196,"
    "line_ends_after|64 MB of line ends after the last cell|20|0|--color=never line_ends.dat|1048576 bytes past the last cell, where it stops looking"
)
ran=0
for row in "${cases[@]}"; do
    IFS='|' read -r id name seconds expected arguments pattern <<<"$row"
    [ "$part" = all ] || [ "$part" = "$id" ] || continue
    ran=$((ran + 1))
    case $id in
        # A good picture at the start of a sparse 1 GB file.
        sparse_picture)
            printf '2 5 \r\n##  #    #' >sparse.dat
            truncate -s 1G sparse.dat
            ;;
        # A line skip that runs over 256 MB of zero bytes, listed in the JSON; bigger than the
        # whole address space allowed, so any copy of it fails, and a quarter of the 1 GB in the
        # time it takes.
        long_skip)
            printf '1 1 ' >long_skip.dat
            truncate -s 256M long_skip.dat
            ;;
        # A good picture and then more line ends than are looked at: a note, however many.
        line_ends_after)
            printf '2 5 \r\n##  #    #' >line_ends.dat
            head -c 64M /dev/zero | tr '\0' '\n' >>line_ends.dat
            ;;
    esac
    read -r -a words <<<"$arguments"
    (ulimit -v "$LIMIT_KB" && exec timeout "$seconds" "$explain" "${words[@]}") >out 2>err </dev/null
    status=$?
    [ "$status" = "$expected" ] || fail "$name: status $status, expected $expected; $(head -c 300 err)"
    [ -z "$pattern" ] || grep -Fq "$pattern" out || fail "$name: no '$pattern' in the output"
    grep -q 'bad_alloc' err && fail "$name: ran out of memory"
done
if [ "$ran" = 0 ]; then
    echo "no memory case '$part'"
    exit 2
fi

[ "$failures" = 0 ] && echo "every memory case of '$part' passed"
[ "$failures" = 0 ]
