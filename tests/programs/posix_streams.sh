#!/usr/bin/env bash
# What each companion asks of each standard stream, with one of them a terminal and the other a
# file (a pseudo-terminal from util-linux script): figures-explain colours its report for a
# terminal on standard output only; figures-batch shows its progress line on a terminal on
# standard error only (and not with -q), and writes its report line by line to a terminal on
# standard output.
#   posix_streams.sh FIGURES EXPLAIN BATCH [EMULATOR]
source "$(dirname "$0")/common.bash" "$@"
if ! command -v script >/dev/null; then
    fail "no util-linux script to give a stream a terminal"
    finish
fi

# onTerminal OUTPUT COMMAND...: runs the command with a terminal for its standard streams, whose
# redirections in the command (a shell's words) replace it for some; what reaches the terminal
# goes to OUTPUT as it comes. The status is the command's.
onTerminal() {
    local output=$1
    shift
    script -qfec "$*" /dev/null >"$output" </dev/null
}
words() { printf '%q ' "$@"; }

esc=$'\e'
printf '2 5 \r\n##  #    #' >clean.dat
onTerminal tty.out "$(words "${explain[@]}" clean.dat) 2>explain.err"
expectStatus "explain, standard output a terminal" 0 $?
grep -q "$esc\[[0-9;]*m" tty.out || fail "explain, standard output a terminal: no colour"
onTerminal tty.out "$(words "${explain[@]}" clean.dat) >explain.out"
expectStatus "explain, standard error a terminal" 0 $?
grep -q "$esc" explain.out && fail "explain, standard error a terminal: colour into the file"
grep -q '^Picture file: clean.dat' explain.out || fail "explain, standard error a terminal: no report"

# A batch of two folders, the second waiting for its picture (a FIFO) until released: by then
# the first is done.
picture fast
mkdir slow
# batchOnTerminal CASE REDIRECTION WAIT_FOR [OPTION]: the batch over fast and slow with the
# redirection, slow released once the terminal shows WAIT_FOR (or after 5 s) or, with WAIT_FOR
# empty, after 0.5 s.
batchOnTerminal() {
    local name=$1 redirection=$2 waitFor=$3 option=${4:-}
    rm -f slow/test.dat slow/test.res
    mkfifo slow/test.dat
    onTerminal tty.out "$(words "${batch[@]}" --jobs 1 --all $option fast slow) $redirection" &
    local pid=$!
    if [ -n "$waitFor" ]; then
        local seen=no
        for _ in $(seq 500); do
            grep -q -- "$waitFor" tty.out && seen=yes && break
            sleep 0.01
        done
        [ "$seen" = yes ] || fail "$name: the terminal never showed [$waitFor]: [$(cat -v tty.out)]"
    else
        sleep 0.5
    fi
    printf '1 1 \r\n#' >slow/test.dat
    wait "$pid"
    expectStatus "$name" 0 $?
}

# Standard error a terminal: the progress line there, none in the report.
batchOnTerminal "batch, standard error a terminal" ">batch.out" " of 2 done, "
[ "$(cat batch.out)" = $'fast: 3 2\nslow: 1 1' ] || fail "batch, standard error a terminal: reported [$(cat -v batch.out)]"
grep -q "$esc\[K" tty.out || fail "batch, standard error a terminal: the progress line is never cleared"
grep -q 'figures-batch: 2 folders: 2 complete' tty.out || fail "batch, standard error a terminal: no summary"
batchOnTerminal "batch -q, standard error a terminal" ">batch.out" "" -q
grep -q ' done, ' tty.out && fail "batch -q, standard error a terminal: a progress line"
# Standard output a terminal: the first line there while the second folder waits, and no
# progress line in the file of standard error.
batchOnTerminal "batch, standard output a terminal" "2>batch.err" "fast: 3 2"
grep -q 'slow: 1 1' tty.out || fail "batch, standard output a terminal: reported [$(cat -v tty.out)]"
grep -q $' done, \|\r\|'"$esc" batch.err && fail "batch, standard output a terminal: a progress line in the file: [$(cat -v batch.err)]"
grep -q '^figures-batch: 2 folders: 2 complete' batch.err || fail "batch, standard output a terminal: summary [$(cat -v batch.err)]"

finish
