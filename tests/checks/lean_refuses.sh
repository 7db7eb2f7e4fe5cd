#!/usr/bin/env bash
# tools/check_lean.sh on a stand-in it must find lean, and on the stand-in made not lean in one
# way (lean_stand_in.c): the check must fail then, naming that way and nothing else.
# Usage: lean_refuses.sh lean|allocating|extra_call|other_library
set -u
here=$(cd "$(dirname "$0")" && pwd)
cc=${CC:-cc}
command -v "$cc" >/dev/null || { echo "skipped: no C compiler ($cc) to build the stand-in"; exit 77; }
case $1 in
    lean) flags=() status=0 expected="lean: all checks passed" ;;
    allocating) flags=(-DPLANT_ALLOCATION) status=1
        expected=$'FAIL: complete run allocates\nFAIL: stopped run allocates' ;;
    extra_call) flags=(-DPLANT_EXTRA_CALL) status=1 expected="FAIL: 41 system calls, not 40" ;;
    other_library) flags=(-DPLANT_LIBRARY -Wl,--no-as-needed -lm) status=1
        expected="FAIL: libraries beside the C library are loaded: libm.so.6" ;;
    *) echo "no such stand-in: $1"; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cc" -O1 -o "$work/stand-in" "$here/lean_stand_in.c" "${flags[@]}" || { echo "the stand-in does not build"; exit 1; }
bash "$here/../../tools/check_lean.sh" "$work/stand-in" >"$work/out" 2>&1
got=$?
said=$(grep -E '^(FAIL|lean):' "$work/out")
if [ "$got" != "$status" ] || [ "$said" != "$expected" ]; then
    cat "$work/out"
    printf 'status %s (expected %s); expected:\n%s\n' "$got" "$status" "$expected"
    exit 1
fi
echo "$1: $said"
