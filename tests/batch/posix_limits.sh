#!/usr/bin/env bash
# figures-batch under the process's limits and against its own report: folders that stop in
# every way leave no file open, so that a low limit of open files fails none of the folders
# after them; the workers fit the limit of open files, and a worker that cannot start (too
# little memory) leaves the batch to the others; a folder whose test.res is the batch's own
# standard output or error stops with 32 before anything is truncated.
# Usage: posix_limits.sh FIGURES_BATCH [NO_MEMORY_LIMIT] [EMULATOR]   NO_MEMORY_LIMIT "yes"
#   skips the memory limit, which a sanitizer's runtime or an emulator cannot run under
set -u
program=$(realpath "$1")
sanitized=${2:-no}
emulator=${3:-}
read -r -a run <<<"$emulator"
run+=("$program")
scratch=$(mktemp -d /tmp/figures-batch-limits-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() {
    echo "$*"
    failures=1
}

# good NAME...: folders holding a picture that completes with "1 1".
good() {
    mkdir -p -- "$@"
    for name; do printf '3 3\r\n#### ####' >"$name/test.dat"; done
}

# Stopped folders of every kind, 120 of each, then 100 good ones, under a limit of 40 open
# files: each kind of stop leaves test.dat, test.res or both open when its files are not
# released, which runs the worker out of descriptors long before the good ones.
folders=()
pictures=()
for i in $(seq -w 1 120); do
    folders+=("stops/b-no-picture-$i" "stops/c-result-a-folder-$i/test.res" "stops/e-picture-a-folder-$i/test.dat")
    pictures+=("stops/a-not-a-number-$i" "stops/c-result-a-folder-$i" "stops/d-result-is-picture-$i")
done
mkdir -p "${folders[@]}"
good "${pictures[@]}"
for i in $(seq -w 1 120); do printf 'x 3 \r\n###' >"stops/a-not-a-number-$i/test.dat"; done
# The links in one process, not one each.
python3 -c 'import os, sys
for folder in sys.argv[1:]:
    os.symlink("test.dat", os.path.join(folder, "test.res"))' stops/d-result-is-picture-*
good $(printf 'stops/z-good-%s ' $(seq -w 1 100))
for jobs in 1 4; do
    (ulimit -n 40 && "${run[@]}" -j "$jobs" --json stops/*) >stops.out 2>stops.err
    status=$?
    [ "$status" = 1 ] || fail "stops -j $jobs: status $status, expected 1"
    complete=$(grep -c '"status":0,' stops.out)
    [ "$complete" = 100 ] || fail "stops -j $jobs: $complete complete, expected 100"
    grep -q '"status":4,' stops.out && fail "stops -j $jobs: a folder ran out of files: $(grep -m1 '"status":4,' stops.out)"
    grep -qE '^figures-batch: 700 folders: 100 complete, 600 stopped \(.*\), 0 not entered; ' stops.err ||
        fail "stops -j $jobs: summary [$(cat stops.err)]"
done

# The workers fit a limit of 60 open files: fewer of them than asked, said on standard error,
# and every folder completes.
good $(printf 'fit/p%s ' $(seq -w 1 598))
(ulimit -n 60 && "${run[@]}" --json -j 64 fit/*) >fit.out 2>fit.err
status=$?
[ "$status" = 0 ] || fail "fit: status $status, expected 0: $(cat fit.err)"
grep -qE '^figures-batch: [0-9]+ workers, not 64: the limit of open files allows no more$' fit.err ||
    fail "fit: no word of fewer workers in [$(cat fit.err)]"
[ "$(grep -c '"status":0,' fit.out)" = 598 ] || fail "fit: not every folder complete"

# Too little memory for all the threads asked for: the batch goes on with those that started.
if [ "$sanitized" != yes ]; then
    (ulimit -v 150000 && "${run[@]}" -q -j 256 fit/*) >memory.out 2>memory.err
    status=$?
    [ "$status" = 0 ] || fail "memory: status $status, expected 0: $(cat memory.err)"
    grep -qE '^figures-batch: [0-9]+ of 256 workers started \(.*\); the batch goes on with them$' memory.err ||
        fail "memory: no word of the workers that did not start in [$(cat memory.err)]"
    grep -qE '^figures-batch: 598 folders: 598 complete, ' memory.err || fail "memory: summary [$(cat memory.err)]"
else
    echo "memory limit: skipped under a sanitizer or an emulator"
fi

# The batch's own report as a folder's test.res: that folder stops with 32 before truncating it,
# and every other line stays whole.
good report/p1 report/p2 report/p3 report/p4 report/p5
ln -s /dev/stdout report/p2/test.res
ln -s /dev/stderr report/p4/test.res
"${run[@]}" -j 1 --all report/* >report.out 2>report.err
status=$?
[ "$status" = 1 ] || fail "report: status $status, expected 1"
expected="report/p1: 1 1
report/p2: Runtime error 032 at 0001:0004. test.res is a file in use: test.dat itself, or the batch's own output (status 32)
report/p3: 1 1
report/p4: Runtime error 032 at 0001:0004. test.res is a file in use: test.dat itself, or the batch's own output (status 32)
report/p5: 1 1"
[ "$(cat report.out)" = "$expected" ] || fail "report: [$(cat -v report.out)], expected [$expected]"
grep -qE '^figures-batch: 5 folders: 3 complete, 2 stopped \(2 with 32\), 0 not entered; ' report.err ||
    fail "report: summary [$(cat -v report.err)]"
# Into a terminal-less pipe the same: what the batch writes is all there is.
"${run[@]}" -j 1 --all report/* 2>pipe.err | cmp -s - report.out
statuses=("${PIPESTATUS[@]}")
[ "${statuses[0]}" = 1 ] || fail "report into a pipe: status ${statuses[0]}, expected 1"
[ "${statuses[1]}" = 0 ] || fail "report: a pipe's report differs"
# A checking run stops there as the run does, and tells the other folders alike.
"${run[@]}" -j 1 --all --compare report/* >check.out 2>check.err
status=$?
[ "$status" = 1 ] || fail "check: status $status, expected 1"
expected=$(sed 's/ 1 1$/ 1 1; same/; s/(status 32)$/(status 32); same/' report.out)
[ "$(cat check.out)" = "$expected" ] || fail "check: [$(cat -v check.out)], expected [$expected]"

# A test.res that leads to a file of another file system with the inode number of the folder's
# picture, of the batch's standard output or of its standard error is a file of its own, which
# the run writes and a checking run compares. Two fresh tmpfs mounts, in a mount namespace of
# the case's own, number their files alike; what the mounts hold is copied out before they end.
otherDevice() {
    mkdir one two && mount -t tmpfs -o size=256k tmpfs one && mount -t tmpfs -o size=256k tmpfs two ||
        return 99
    : >one/out
    : >one/err
    for folder in picture output error; do
        mkdir "one/$folder" && printf '1 1 \r\n#' >"one/$folder/test.dat"
    done
    for n in $(seq 40); do : >"two/$n"; done
    # twinOf FILE: the file of the second mount with FILE's inode number.
    twinOf() {
        local number n
        number=$(stat -c %i "$1")
        for n in $(seq 40); do [ "$(stat -c %i "two/$n")" = "$number" ] && echo "$n" && return; done
        echo "no file of inode number $number" >&2
        return 1
    }
    local picture output error
    picture=$(twinOf one/picture/test.dat) && output=$(twinOf one/out) && error=$(twinOf one/err) ||
        return 99
    ln -s "../../two/$picture" one/picture/test.res
    ln -s "../../two/$output" one/output/test.res
    ln -s "../../two/$error" one/error/test.res
    "${run[@]}" -j 1 --all one/picture one/output one/error >one/out 2>one/err
    echo "$?" >status
    cp one/out other.out && cp one/err other.err
    for n in "$picture" "$output" "$error"; do cat "two/$n"; done >written
    "${run[@]}" -j 1 --all --compare one/picture one/output one/error >compared.out 2>/dev/null
    echo "$?" >compared.status
}
if [ "$(id -u)" = 0 ]; then mount_as=(unshare -m); else mount_as=(unshare -rm); fi
"${mount_as[@]}" bash -c "$(declare -f otherDevice); run=(\"\$@\"); otherDevice" otherDevice "${run[@]}"
case $? in
    99) fail "otherDevice: two tmpfs mounts with twin inode numbers could not be made (unshare -m as root or unshare -rm)" ;;
    *)
        [ "$(cat status)" = 0 ] || fail "otherDevice: status $(cat status), expected 0: $(cat other.err)"
        [ "$(tr -d '\r' <other.out)" = "one/picture: 1 1
one/output: 1 1
one/error: 1 1" ] || fail "otherDevice: reported [$(cat -v other.out)]"
        [ "$(cat written)" = $'1 1\r\n1 1\r\n1 1\r' ] || fail "otherDevice: the files hold [$(cat -v written)]"
        [ "$(cat compared.status)" = 0 ] || fail "otherDevice: the check ended with $(cat compared.status)"
        [ "$(tr -d '\r' <compared.out)" = "one/picture: 1 1; same
one/output: 1 1; same
one/error: 1 1; same" ] || fail "otherDevice: the check reported [$(cat -v compared.out)]"
        ;;
esac

# The report holds at most 4096 folders behind one still running: with the first folder's run
# waiting for its picture (a FIFO held open), exactly the 4095 after it run, and the workers
# wait; once it ends, the rest run and the report follows the list.
mkdir window
for n in $(seq 1000 5100); do echo "window/$n"; done >window.list
mkdir $(cat window.list)
for n in $(seq 1001 5100); do printf '3 3\r\n#### ####' >"window/$n/test.dat"; done
mkfifo window/1000/test.dat
exec {held}<>window/1000/test.dat
printf '3 ' >&"$held"
"${run[@]}" -j 4 --all --from window.list >window.out 2>window.err </dev/null {held}>&- &
batchPid=$!
# Run count: the test.res files made so far, once two looks a tenth of a second apart agree.
made=0
for _ in $(seq 100); do
    sleep 0.1
    now=$(find window -name test.res | wc -l)
    [ "$now" = "$made" ] && [ "$now" -ge 4096 ] && break
    made=$now
done
[ "$made" = 4096 ] || fail "window: $made folders run behind the waiting one, not 4096"
printf '3\r\n#### ####' >&"$held"
exec {held}>&-
wait "$batchPid"
status=$?
[ "$status" = 0 ] || fail "window: status $status, expected 0: $(cat window.err)"
[ "$(head -n 2 window.out | tr -d '\r')" = $'window/1000: 1 1\nwindow/1001: 1 1' ] &&
    [ "$(wc -l <window.out)" = 4101 ] || fail "window: reported [$(head -c 300 window.out)]"
rm -rf window

# The null device keeps nothing: a test.res that leads to it runs as figures alone would.
good null/p1
ln -s /dev/null null/p1/test.res
"${run[@]}" --all null/p1 2>/dev/null >/dev/null || fail "null: status $?, expected 0"

[ "$failures" = 0 ] && echo "posix_limits.sh: all cases passed"
exit "$failures"
