#!/usr/bin/env bash
# Prints the system calls the program makes on a picture, from its first own call on (the
# dynamic loader's come before it). Usage: tools/trace_calls.sh PROGRAM PICTURE
set -euo pipefail
program=$(realpath "$1")
picture=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$picture" "$work/test.dat"
(cd "$work" && strace -qq -o "$work/trace" "$program" </dev/null >/dev/null 2>&1) || true
# The program's own calls begin with the test of its standard descriptors.
sed -n "/^poll(\[{fd=0, events=0}/,\$p" "$work/trace"
