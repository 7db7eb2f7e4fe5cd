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

# interrupt SIGNAL JOBS WAITING LATER: JOBS workers, WAITING folders of FIFOs first, then LATER
# ordinary folders.
interrupt() {
    local signal=$1 jobs=$2 waiting=$3 later=$4 case=$1-$2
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
    "${run[@]}" --jobs "$jobs" "${list[@]}" >"$case.out" 2>"$case.err" </dev/null &
    local pid=$!
    # Every worker waits in a FIFO once each of their test.res files exists.
    for _ in $(seq 200); do
        local created=0
        for i in $(seq "$waiting"); do [ -e "$case/fifo$i/test.res" ] && created=$((created + 1)); done
        [ "$created" -ge "$jobs" ] && break
        sleep 0.02
    done
    sleep 0.1
    kill "-$signal" "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$case: still running 5 s after $signal"
        kill -KILL "$pid"
        failures=1
    fi
    wait "$pid"
    local status=$?
    [ "$status" = 255 ] || { echo "$case: status $status, expected 255"; failures=1; }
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
}

interrupt INT 2 3 40
interrupt TERM 3 3 10
interrupt INT 1 1 5

[ "$failures" = 0 ] && echo "posix_interrupt.sh: all cases passed"
exit "$failures"
