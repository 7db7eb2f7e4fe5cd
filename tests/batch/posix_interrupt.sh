#!/usr/bin/env bash
# The interrupt key (SIGINT) and SIGTERM during a batch whose first folders' pictures are FIFOs
# held open that send only part of a header: the runs waiting on them stop as an interrupted
# figures does (test.res empty, reported with 255), no later folder starts, the summary counts
# them, nothing written is lost or mixed, and the batch ends with 255.
# Usage: posix_interrupt.sh FIGURES_BATCH [EMULATOR]
set -u
program=$(realpath "$1")
emulator=${2:-}
scratch=$(mktemp -d /tmp/figures-batch-interrupt-XXXXXX)
holders=()
cleanup() {
    for fd in "${holders[@]}"; do eval "exec $fd>&-"; done
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch" || exit 1
failures=0
read -r -a run <<<"$emulator"
run+=("$program")

# The threads of process PID that wait in a read of a pipe or FIFO, where the system tells what
# a thread waits in.
readers() {
    local wchan count=0
    for wchan in /proc/"$1"/task/*/wchan; do
        [[ $(cat "$wchan" 2>/dev/null) == *pipe_read ]] && count=$((count + 1))
    done
    echo "$count"
}
# The bytes process PID has read so far.
bytesRead() {
    local line
    while read -r line; do
        [[ $line == rchar:* ]] && { echo "${line#rchar: }"; return; }
    done <"/proc/$1/io"
    echo 0
}

# signalled CASE PID SIGNAL SECONDS: sends SIGNAL to the batch PID, which must end within
# SECONDS with status 255.
signalled() {
    local case=$1 pid=$2 signal=$3 seconds=$4
    kill "-$signal" "$pid"
    for _ in $(seq $((seconds * 100))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$case: still running $seconds s after $signal"
        kill -KILL "$pid"
        failures=1
    fi
    wait "$pid"
    local status=$?
    [ "$status" = 255 ] || { echo "$case: status $status, expected 255"; failures=1; }
}

# interrupt SIGNAL JOBS WAITING LATER [tree | OPTION]: JOBS workers, WAITING folders of FIFOs
# first, then LATER ordinary folders; named, or found as a tree beside the runs (tree), or named
# with OPTION (--warnings) given to the batch too.
interrupt() {
    local signal=$1 jobs=$2 waiting=$3 later=$4 case=$1-$2-${5:-named}
    local how=named extra=()
    if [ "${5:-}" = tree ]; then how=tree; elif [ -n "${5:-}" ]; then extra=("$5"); fi
    mkdir "$case"
    local list=() fd=10
    for i in $(seq "$waiting"); do
        mkdir "$case/fifo$i"
        mkfifo "$case/fifo$i/test.dat"
        # Held open for reading and writing, so that opening it does not wait: the run waits
        # in its read for the rest of the header.
        eval "exec $fd<>\"$case/fifo$i/test.dat\""
        printf '3 ' >&$fd
        holders+=("$fd")
        fd=$((fd + 1))
        list+=("$case/fifo$i")
    done
    for i in $(seq "$later"); do
        mkdir "$case/later$i"
        printf '1 1 \r\n#' >"$case/later$i/test.dat"
        list+=("$case/later$i")
    done
    if [ "$how" = tree ]; then list=(--tree "$case"); fi
    "${run[@]}" --jobs "$jobs" "${extra[@]}" "${list[@]}" >"$case.out" 2>"$case.err" </dev/null &
    local pid=$!
    # Every worker has started a FIFO folder once as many test.res files exist, and waits in
    # its read of the FIFO.
    for _ in $(seq 400); do
        local created=0
        for i in $(seq "$waiting"); do [ -e "$case/fifo$i/test.res" ] && created=$((created + 1)); done
        [ "$created" -ge "$jobs" ] && break
        sleep 0.01
    done
    for _ in $(seq 100); do [ "$(readers "$pid")" -ge "$jobs" ] && break; sleep 0.01; done
    signalled "$case" "$pid" "$signal" 5
    local expected=""
    for i in $(seq "$jobs"); do
        expected+="$case/fifo$i: interrupted (status 255)"$'\n'
        if [ ! -f "$case/fifo$i/test.res" ] || [ -s "$case/fifo$i/test.res" ]; then
            echo "$case: fifo$i/test.res is not there and empty"
            failures=1
        fi
    done
    if [ "$(sort "$case.out")" != "$(printf %s "$expected" | sort)" ]; then
        echo "$case: reported [$(cat "$case.out")], expected [$expected]"
        failures=1
    fi
    # The folders after them were never started: no test.res anywhere.
    local touched
    touched=$(find "$case" -path "$case/fifo*" -prune -o -name test.res -print)
    for i in $(seq $((jobs + 1)) "$waiting"); do
        [ -e "$case/fifo$i/test.res" ] && touched+=" $case/fifo$i/test.res"
    done
    [ -z "$touched" ] || { echo "$case: started after the interrupt: $touched"; failures=1; }
    local notStarted=$((waiting + later - jobs))
    if ! grep -qE "^figures-batch: $((waiting + later)) folders: 0 complete, 0 stopped, 0 not entered, $jobs interrupted, $notStarted not started; " "$case.err"; then
        echo "$case: summary [$(cat "$case.err")], expected $jobs interrupted and $notStarted not started"
        failures=1
    fi
    # The warnings are the interrupted runs' own: a note that says so, and nothing of the
    # bytes the runs never read.
    if [ "${#extra[@]}" -gt 0 ] &&
        ! grep -qx "figures-batch: folders with each warning: $jobs interrupted" "$case.err"; then
        echo "$case: warnings [$(cat "$case.err")], expected $jobs interrupted alone"
        failures=1
    fi
}

interrupt INT 2 3 40
interrupt TERM 3 3 10
interrupt INT 1 1 5
interrupt INT 2 3 40 tree
interrupt TERM 3 3 10 tree
# Every folder started before the key: none is left to count as not started.
interrupt INT 3 3 0
# The warnings heard from the same runs, which the key stops as soon.
interrupt INT 2 3 40 --warnings

# The batch started by a parent that blocked the interrupt key, or ignored it: it hears the key
# all the same.
parent() {
    local how=$1
    shift
    exec python3 -c '
import os, signal, sys
if sys.argv[1] == "blocked":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
elif sys.argv[1] == "ignored":
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
os.execv(sys.argv[2], sys.argv[2:])' "$how" "$@"
}

# skipping SIGNAL KIND [PARENT]: a run reading a picture that never ends with a cell (the zero
# device, or a sparse file of 1.9 GB, within the file offsets of a 32-bit system: control bytes
# to skip for seconds) hears the signal within a second: 255, its test.res empty, the summary
# written; PARENT blocked or ignored the signal.
skipping() {
    local signal=$1 kind=$2 how=${3:-plain} case=skip-$1-$2-${3:-plain}${4:-}
    local extra=("${@:4}")
    mkdir -p "$case/endless"
    if [ "$kind" = zero ]; then
        ln -s /dev/zero "$case/endless/test.dat"
    else
        truncate -s 1900M "$case/endless/test.dat" || return
    fi
    if [ "$how" = plain ]; then
        "${run[@]}" -q "${extra[@]}" "$case/endless" >"$case.out" 2>"$case.err" </dev/null &
    else
        parent "$how" "$(command -v "${run[0]}")" "${run[@]:1}" -q "$case/endless" >"$case.out" 2>"$case.err" </dev/null &
    fi
    local pid=$!
    # The run is under way once its test.res exists, and skipping once it has read a megabyte.
    for _ in $(seq 400); do [ -e "$case/endless/test.res" ] && break; sleep 0.01; done
    for _ in $(seq 200); do [ "$(bytesRead "$pid")" -ge 1048576 ] && break; sleep 0.01; done
    signalled "$case" "$pid" "$signal" 1
    [ -f "$case/endless/test.res" ] && [ ! -s "$case/endless/test.res" ] ||
        { echo "$case: test.res is not there and empty"; failures=1; }
    grep -q "1 interrupted, 0 not started; " "$case.err" ||
        { echo "$case: summary [$(cat "$case.err")]"; failures=1; }
    if [ "${#extra[@]}" -gt 0 ]; then
        grep -q '"status":255,.*"warnings":\["interrupted"\],"fix":null}$' "$case.out" ||
            { echo "$case: report [$(cat "$case.out")], expected the note interrupted alone"; failures=1; }
    fi
}

skipping TERM zero
skipping INT zero
skipping INT sparse
skipping INT zero blocked
skipping TERM zero blocked
skipping INT zero ignored
# With the warnings, heard from the same run: as soon, and nothing of the bytes never read.
skipping INT zero plain --warnings --json
skipping INT sparse plain --warnings --json

# Runs that never end, under --folder-time: each is interrupted as the key interrupts it once
# its time is over, reported with 255 and the cause, and the batch goes on and ends with 1: a
# FIFO that no one writes to (its opening waits), one held open that sends part of a header (a
# read waits) and the zero device (bytes skipped without end), after six ordinary folders, on
# two workers. The progress line on a terminal names the folder that has run longest.
mkdir -p timed/nowriter timed/partial timed/zero
mkfifo timed/nowriter/test.dat timed/partial/test.dat
exec {partial}<>timed/partial/test.dat
printf '3 ' >&$partial
holders+=("$partial")
ln -s /dev/zero timed/zero/test.dat
for i in 1 2 3 4 5 6; do mkdir "timed/later$i" && printf '1 1 \r\n#' >"timed/later$i/test.dat"; done
started=$(date +%s%N)
timeout 30 script -qfec "$(printf '%q ' "${run[@]}") --folder-time 1 -j 2 timed/* >timed.out </dev/null" timed.typescript >/dev/null </dev/null
status=$?
took=$((($(date +%s%N) - started) / 1000000))
[ "$status" = 1 ] || { echo "timed: status $status, expected 1"; failures=1; }
[ "$took" -lt 6000 ] || { echo "timed: took $took ms for two seconds of runs"; failures=1; }
timedExpected=""
for name in nowriter partial zero; do
    timedExpected+="timed/$name: interrupted: ran longer than 1 s, the time a folder may take (status 255)"$'\n'
done
if [ "$(cat timed.out)" != "${timedExpected%$'\n'}" ]; then
    echo "timed: reported [$(cat timed.out)], expected [$timedExpected]"
    failures=1
fi
# Each test.res as an interrupted figures leaves it: none where the picture never opened.
if [ -e timed/nowriter/test.res ] || [ ! -f timed/partial/test.res ] || [ -s timed/partial/test.res ] ||
    [ ! -f timed/zero/test.res ] || [ -s timed/zero/test.res ]; then
    echo "timed: test.res files [$(ls -l timed/*/test.res 2>&1)]"
    failures=1
fi
grep -aq 'figures-batch: 9 folders: 6 complete, 0 stopped, 0 not entered, 3 timed out; ' timed.typescript ||
    { echo "timed: summary [$(tr -d '\r' <timed.typescript | tail -c 300)]"; failures=1; }
grep -aqE 'running longest: timed/(nowriter|partial) \(1 s\)' timed.typescript ||
    { echo "timed: no progress line names the longest run: [$(tr '\r' '\n' <timed.typescript | tail -n 5)]"; failures=1; }

# Signals up to the very end: the interrupt key pressed again and again while a batch of many
# folders runs on many threads and ends, so that some arrive as it writes its summary and
# returns. Every run ends with 255, never by a signal of its own. The first folder's picture is
# a FIFO that the test feeds only just before the first signal, so that a busy machine cannot
# let the batch end before any signal reaches it (it would rightly end with 0 then).
mkdir at-exit
mkdir at-exit/p{0001..5000}
for i in $(seq -w 2 5000); do
    printf '3 3\r\n#### ####' >"at-exit/p$i/test.dat"
done
for attempt in 1 2 3; do
    rm -f at-exit/p*/test.res at-exit/p0001/test.dat
    mkfifo at-exit/p0001/test.dat
    "${run[@]}" --json -q -j 15 at-exit/p* >/dev/null 2>"at-exit.err" </dev/null &
    pid=$!
    # From a folder run on (the batch hears the key by then); the batch waits for the first.
    for _ in $(seq 5000); do [ -e at-exit/p0002/test.res ] && break; sleep 0.001; done
    printf '3 3\r\n#### ####' >at-exit/p0001/test.dat
    for _ in $(seq 20000); do kill -INT "$pid" 2>/dev/null || break; done
    wait "$pid"
    status=$?
    [ "$status" = 255 ] || { echo "at-exit $attempt: status $status, expected 255"; failures=1; }
done

[ "$failures" = 0 ] && echo "posix_interrupt.sh: all cases passed"
exit "$failures"
