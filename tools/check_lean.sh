#!/usr/bin/env bash
# Shows and checks that a built program stays lean: only the C library loaded, no heap
# allocation on a complete or a stopped run, and on a complete run only the system calls the
# reading and writing rules ask for. Usage: tools/check_lean.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
missing=()
for tool in ldd valgrind strace; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: not installed, and needed by this check: ${missing[*]} (Debian: apt-get install ${missing[*]/ldd/libc-bin})"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=1; }

echo "== libraries loaded"
{ ldd "$program" 2>&1 || true; } | tee "$work/ldd"
# The C library, its loader and the kernel's own page; a static program lists none.
others=$(awk '$1 ~ /\.so/ { n = split($1, part, "/"); print part[n] }' "$work/ldd" \
    | grep -v -E '^(linux-vdso|linux-gate)\.so|^libc\.so|^ld-linux' || true)
[ -z "$others" ] || fail "libraries beside the C library are loaded:" $others

# A picture of 58 x 58 cells: 3372 bytes, so 27 reads of 128 bytes, the last one short.
"$here/checkerboard.sh" 58 58 >"$work/picture"

echo "== heap"
for run in complete stopped; do
    mkdir "$work/$run"
    [ "$run" = complete ] && cp "$work/picture" "$work/$run/test.dat"
    (cd "$work/$run" && valgrind --tool=memcheck "$program" </dev/null >/dev/null 2>"$work/$run.valgrind") || true
    usage=$(grep -o 'total heap usage: .*' "$work/$run.valgrind")
    echo "$run run: $usage"
    case $usage in "total heap usage: 0 allocs"*) ;; *) fail "$run run allocates" ;; esac
done

echo "== system calls of a complete run on a 58 x 58 picture"
"$here/trace_calls.sh" "$program" "$work/picture" | tee "$work/calls"
count() { grep -c -E "$1" "$work/calls" || true; }
# The descriptors the two files got (an inherited descriptor may take the lowest number).
in=$(sed -n 's/^openat(AT_FDCWD, "test.dat".* = \([0-9]*\)$/\1/p' "$work/calls")
out=$(sed -n 's/^openat(AT_FDCWD, "test.res".* = \([0-9]*\)$/\1/p' "$work/calls")
[ "$(count '^openat\(AT_FDCWD, "test.dat", O_RDONLY')" = 1 ] || fail "test.dat not opened exactly once"
[ "$(count '^openat\(AT_FDCWD, "test.res", O_WRONLY\|O_CREAT\|O_TRUNC')" = 1 ] || fail "test.res not created exactly once"
[ "$(count '^openat')" = 2 ] || fail "other files opened"
[ "$(count "^read\\($in, .*, 128\\) +=")" = 27 ] || fail "not 27 reads of 128 bytes"
[ "$(count '^read\(')" = 27 ] || fail "other reads"
[ "$(grep -c -F "write($out, \"58 2\\r\\n\", 6) " "$work/calls" || true)" = 1 ] || fail "not one write of the line to test.res"
[ "$(count '^write\(')" = 1 ] || fail "other writes (standard output included)"
[ "$(count "^close\\($in\\)")" = 1 ] && [ "$(count "^close\\($out\\)")" = 1 ] || fail "not one close each"
[ "$(count '^close\(')" = 2 ] || fail "other closes"
# One status query for each file: the picture's handle (it must be no folder), and the result's
# name before it is created (it must not lead to the picture, and it may be a device).
lookup=$(grep -n -E '^(newfstatat|stat)\((AT_FDCWD, )?"test.res",' "$work/calls" | cut -d: -f1)
create=$(grep -n -E '^openat\(AT_FDCWD, "test.res",' "$work/calls" | cut -d: -f1)
[ "$(count "^(newfstatat|fstat)\\($in,")" = 1 ] && [ "$(wc -w <<<"$lookup")" = 1 ] \
    && [ "$lookup" -lt "${create:-0}" ] || fail "not one status query each, the result's before it is created"
[ "$(count '^(newfstatat|fstat|stat|lstat|statx)\(')" = 2 ] || fail "other status queries"
# At start: one test of all three standard descriptors, the interrupt key caught and unblocked,
# and broken pipes and the file size limit made write failures.
[ "$(count '^poll\(\[\{fd=0, events=0\}, \{fd=1, events=0\}, \{fd=2, events=0\}\], 3, 0\)')" = 1 ] \
    && [ "$(count '^poll\(')" = 1 ] || fail "not one test of the standard descriptors"
[ "$(count '^rt_sigaction\(SIG(INT|PIPE|XFSZ),')" = 3 ] && [ "$(count '^rt_sigaction\(')" = 3 ] \
    || fail "not the three signal settings"
[ "$(count '^rt_sigprocmask\(SIG_UNBLOCK, \[INT\]')" = 1 ] && [ "$(count '^rt_sigprocmask\(')" = 1 ] \
    || fail "not one signal mask call"
[ "$(count '^exit_group\(0\)')" = 1 ] || fail "no exit with status 0"
calls=$(grep -c -E '^[a-z_0-9]+\(' "$work/calls" || true)
[ "$calls" = 40 ] || fail "$calls system calls, not 40"

[ "$failures" = 0 ] && echo "lean: all checks passed"
exit "$failures"
