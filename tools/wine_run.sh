#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix of its own (WINEPREFIX, by default
# /tmp/figures-wine-$UID). The prefix is made on first use; its wineserver is kept alive between
# runs, which makes each run cost milliseconds instead of most of a second.
#   tools/wine_run.sh PROGRAM.exe [ARGUMENTS]
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX=${WINEPREFIX:-/tmp/figures-wine-$(id -u)}
# Wine refuses a prefix of another user's, such as one inherited from root by an unprivileged run.
if [ -e "$WINEPREFIX" ] && [ ! -O "$WINEPREFIX" ]; then export WINEPREFIX=/tmp/figures-wine-$(id -u); fi
# An unprivileged user's home may not exist; Wine wants one.
[ -d "${HOME:-}" ] && [ -w "${HOME:-}" ] || export HOME=$WINEPREFIX
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    # Wine makes a prefix only in a folder its user owns.
    mkdir -p "$WINEPREFIX"
    "$loader" wineboot --init >/dev/null 2>&1 </dev/null
    wineserver -w 2>/dev/null || true
fi
# A server that outlives this run; ended with: WINEPREFIX=... wineserver -k
pgrep -u "$(id -u)" wineserver >/dev/null 2>&1 || wineserver -p >/dev/null 2>&1 || true
exec "$loader" "$@"
