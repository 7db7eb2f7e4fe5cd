#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a Wine prefix of the caller's. The prefix is
# made on first use, once even when many runs start together; its wineserver stays alive for a
# while after the last run (a run then costs milliseconds instead of most of a second) and ends
# by itself, or at once with --stop.
#   tools/wine_run.sh [--prefix=DIR] PROGRAM.exe [ARGUMENTS]
#   tools/wine_run.sh [--prefix=DIR] --prepare   makes the prefix and starts its server
#   tools/wine_run.sh [--prefix=DIR] --stop      ends the prefix's server and its programs
# The prefix is FIGURES_WINE_PREFIX when set (a user of its own, such as the unprivileged user
# of the permission cases), else DIR, else /tmp/figures-wine-UID; it must be the caller's.
#
# Under load Wine now and then ends a process at its very start with status 1 and not a word
# (2 starts in 15,000 with 15 at once here). Such a run is made again, up to three times in all;
# one that printed anything, on standard output or standard error, never is. So that this can be
# told, an output that is a file or a pipe is kept aside during the run and handed on after it;
# a device (the terminal, the null device) is left to the program.
set -euo pipefail

# A closed standard descriptor gets the null device: Wine would otherwise give the number to its
# connection with the server, and the program's output would go there.
[ -e /dev/fd/0 ] || exec 0</dev/null
[ -e /dev/fd/1 ] || exec 1>/dev/null
[ -e /dev/fd/2 ] || exec 2>/dev/null

prefix=/tmp/figures-wine-$(id -u)
case ${1:-} in --prefix=*)
    prefix=${1#--prefix=}
    shift
    ;;
esac
prefix=${FIGURES_WINE_PREFIX:-$prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
WINEPREFIX=$(realpath -m "$prefix")
export WINEPREFIX
if [ -e "$WINEPREFIX" ] && [ ! -O "$WINEPREFIX" ]; then
    echo "wine_run.sh: the Wine prefix $WINEPREFIX belongs to another user" >&2
    exit 1
fi
# An unprivileged user's home may not exist; Wine wants one.
[ -d "${HOME:-}" ] && [ -w "${HOME:-}" ] || export HOME=$WINEPREFIX
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)

if [ "${1:-}" = --stop ]; then
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 </dev/null || true
        wineserver -w >/dev/null 2>&1 </dev/null || true
    fi
    exit 0
fi

# Wine makes a prefix only in a folder its user owns. One run at a time makes the prefix and
# starts its server.
mkdir -p "$WINEPREFIX"
(
    flock 9
    if [ ! -d "$WINEPREFIX/drive_c" ]; then
        "$loader" wineboot --init >/dev/null 2>&1 </dev/null 9>&-
        wineserver -w 2>/dev/null 9>&- || true
    fi
    # A server that stays 60 seconds after its last program has ended. When one is running
    # already this fails at once and changes nothing. A new server gets Wine's own services
    # started here, with none of the caller's descriptors: started by the program, they would
    # hold its output open for as long as the server lives, and a caller reading that output to
    # its end would wait.
    if wineserver -p60 >/dev/null 2>&1 </dev/null 9>&-; then
        "$loader" wineboot >/dev/null 2>&1 </dev/null 9>&- || true
    fi
) 9>"$WINEPREFIX/.figures-lock"
[ "${1:-}" = --prepare ] && exit 0

# kept N: whether descriptor N is a file or a pipe, whose output is then kept aside.
kept() { [ -f "/dev/fd/$1" ] || [ -p "/dev/fd/$1" ]; }
keepOut=0
keepErr=0
kept 1 && keepOut=1
kept 2 && keepErr=1
work=$(mktemp -d "${TMPDIR:-/tmp}/figures-wine-run-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The interrupt key and a request to end go on to the program, whose status is the run's.
child=
signalled=0
trap 'signalled=1; [ -z "$child" ] || kill -INT "$child" 2>/dev/null || true' INT
trap 'signalled=1; [ -z "$child" ] || kill -TERM "$child" 2>/dev/null || true' TERM
exec 5<&0
for attempt in 1 2 3; do
    : >"$work/out"
    : >"$work/err"
    if [ "$keepOut" = 1 ]; then exec 3>"$work/out"; else exec 3>&1; fi
    if [ "$keepErr" = 1 ]; then exec 4>"$work/err"; else exec 4>&2; fi
    # In a subshell, so that the program does not start with the interrupt key ignored, as a
    # command started in the background would; its standard input is given to it by name, since
    # a background command would otherwise read the null device.
    (
        trap - INT QUIT
        exec "$loader" "$@" >&3 2>&4 3>&- 4>&- 5<&-
    ) <&5 &
    child=$!
    exec 3>&- 4>&-
    while :; do
        signalled=0
        status=0
        wait "$child" || status=$?
        # A signal ends the wait early, while the program goes on.
        [ "$signalled" = 1 ] || break
    done
    child=
    [ "$status" -eq 1 ] && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] && [ "$attempt" -lt 3 ] ||
        break
done
[ "$keepOut" = 0 ] || cat "$work/out" || true
[ "$keepErr" = 0 ] || cat "$work/err" >&2 || true
exit "$status"
