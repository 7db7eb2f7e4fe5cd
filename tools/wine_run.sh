#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix of its own (WINEPREFIX, by default
# /tmp/figures-wine-$UID). The prefix is made on first use, once even when many runs start
# together; its wineserver is kept alive between runs, which makes each run cost milliseconds
# instead of most of a second.
#   tools/wine_run.sh PROGRAM.exe [ARGUMENTS]
#   tools/wine_run.sh --prepare      makes the prefix and starts its server, runs nothing
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX=${WINEPREFIX:-/tmp/figures-wine-$(id -u)}
# Wine refuses a prefix of another user's, such as one inherited from root by an unprivileged run.
if [ -e "$WINEPREFIX" ] && [ ! -O "$WINEPREFIX" ]; then export WINEPREFIX=/tmp/figures-wine-$(id -u); fi
# An unprivileged user's home may not exist; Wine wants one.
[ -d "${HOME:-}" ] && [ -w "${HOME:-}" ] || export HOME=$WINEPREFIX
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
# Wine makes a prefix only in a folder its user owns. One run at a time makes the prefix and
# starts its server.
mkdir -p "$WINEPREFIX"
(
    flock 9
    if [ ! -d "$WINEPREFIX/drive_c" ]; then
        "$loader" wineboot --init >/dev/null 2>&1 </dev/null 9>&-
        wineserver -w 2>/dev/null 9>&- || true
    fi
    # A server that outlives this run; ended with: WINEPREFIX=... wineserver -k. When one is
    # running already this fails at once and changes nothing. A new server gets Wine's own
    # services started here, with none of the caller's descriptors: started by the program, they
    # would hold its output open for as long as the server lives, and a caller reading that
    # output to its end would wait for ever.
    if wineserver -p >/dev/null 2>&1 </dev/null 9>&-; then
        "$loader" wineboot >/dev/null 2>&1 </dev/null 9>&- || true
    fi
) 9>"$WINEPREFIX/.figures-lock"
[ "${1:-}" = --prepare ] && exit 0
# Under load Wine now and then ends a process at its very start with status 1 and not a word
# (about 1 start in 5,000 with 15 at once here). A test that meets it is run again by CTest; the
# listing of the GoogleTest cases, which CTest does not repeat, is asked again here, which is
# safe because it prints and changes nothing else.
listsCases() {
    for argument; do [ "$argument" = --gtest_list_tests ] && return 0; done
    return 1
}
listsCases "$@" || exec "$loader" "$@"
for _ in 1 2 3; do
    status=0
    listing=$("$loader" "$@") || status=$?
    [ "$status" -eq 1 ] && [ -z "$listing" ] && continue
    printf '%s\n' "$listing"
    exit "$status"
done
exit 1
