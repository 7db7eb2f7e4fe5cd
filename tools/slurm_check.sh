#!/usr/bin/env bash
# Runs the README's Slurm recipe on a real single-node Slurm started here: munged as the munge
# user, slurmctld and slurmd as root with a slurm.conf of their own in a scratch folder (no
# systemd, no accounting). An array of four tasks runs figures-batch --shard over a tree of a few
# hundred picture folders, and each folder's test.res and report must be those of one plain
# figures-batch run over a copy of the tree. The daemons are stopped by their pid files.
# Needs root and Debian's slurm-wlm and munge. Usage: tools/slurm_check.sh FIGURES_BATCH
set -euo pipefail
batch=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/figures-slurm-XXXXXX)
chmod 755 "$work"
host=$(hostname -s)
export SLURM_CONF=$work/slurm.conf
munge_pid=/run/munge/munged.pid
started_munge=no

stop() {
    # Each daemon by its own pid file, then a wait for it to be gone.
    for pidfile in "$work/slurmd.pid" "$work/slurmctld.pid" \
        $([ "$started_munge" = yes ] && echo "$munge_pid"); do
        [ -s "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
}
fail() {
    echo "slurm_check: $*"
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }; done
    exit 1
}
trap 'stop; rm -rf "$work"' EXIT

# munged, unless one runs already (then its socket serves).
if ! { [ -s "$munge_pid" ] && kill -0 "$(cat "$munge_pid")" 2>/dev/null; }; then
    install -d -o munge -g munge -m 755 /run/munge
    install -d -o munge -g munge -m 700 /var/lib/munge /var/log/munge
    [ -s /etc/munge/munge.key ] || { echo "slurm_check: no /etc/munge/munge.key"; exit 1; }
    runuser -u munge -- /usr/sbin/munged
    started_munge=yes
fi

mkdir -p "$work/state" "$work/spool"
cat >"$SLURM_CONF" <<CONF
ClusterName=figures
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=figures Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
/usr/sbin/slurmctld -f "$SLURM_CONF"
/usr/sbin/slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do
    state=$(sinfo -h -N -o %t 2>/dev/null || true)
    case $state in idle*) break ;; esac
    sleep 0.2
done
case $state in idle*) ;; *) fail "the node is not idle: [$state]" ;; esac

# A few hundred folders: pictures of many shapes, a header that is no number, a missing picture
# beside an old result, and a folder in place of test.res.
mkdir "$work/tree"
for i in $(seq -w 1 300); do
    folder=$work/tree/group$((10#$i % 7))/p$i
    mkdir -p "$folder"
    case $((10#$i % 10)) in
        0) printf '3x 3' >"$folder/test.dat" ;;
        1) echo old >"$folder/test.res" ;;
        2) printf '1 1 \r\n#' >"$folder/test.dat"; mkdir "$folder/test.res" ;;
        *) "$here/checkerboard.sh" $((10#$i % 13)) $((10#$i % 11 + 1)) >"$folder/test.dat" ;;
    esac
done
# A test.res without test.dat is no picture folder for --tree; give it one that is missing.
for folder in "$work"/tree/group*/p*1; do ln -s missing "$folder/test.dat"; done
cp -a "$work/tree" "$work/plain"

(cd "$work" && "$batch" --json --quiet --tree plain >plain.jsonl 2>plain.err) || true
cat >"$work/figures.sbatch" <<'JOB'
#!/bin/sh
#SBATCH --output=figures-%A_%a.out --error=figures-%A_%a.err
exec figures-batch --json --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --tree tree
JOB
mkdir "$work/bin"
cp "$batch" "$work/bin/figures-batch"
(cd "$work" && PATH=$work/bin:$PATH timeout 120 sbatch --wait --array=0-3 figures.sbatch) \
    >"$work/sbatch.out" 2>&1 || true
grep -q '^Submitted batch job' "$work/sbatch.out" || fail "sbatch: $(cat "$work/sbatch.out")"

parts=("$work"/figures-*_*.out)
[ "${#parts[@]}" = 4 ] || fail "${#parts[@]} task outputs, not 4"
for err in "$work"/figures-*_*.err; do
    grep -q '^figures-batch: [0-9]* folders: ' "$err" || fail "no summary in $err: $(cat "$err")"
done
# The reports, with the trees' names made the same, are the plain run's, each folder once.
sort "${parts[@]}" | sed 's/"folder":"tree\//"folder":"plain\//' >"$work/array.sorted"
sort "$work/plain.jsonl" >"$work/plain.sorted"
cmp -s "$work/array.sorted" "$work/plain.sorted" ||
    fail "the array's reports differ from the plain run's: $(diff "$work/plain.sorted" "$work/array.sorted" | head)"
[ "$(wc -l <"$work/plain.sorted")" = 300 ] || fail "$(wc -l <"$work/plain.sorted") reports, not 300"
# And so is every file the runs left.
diff -r --no-dereference "$work/plain" "$work/tree" >"$work/diff" 2>&1 || fail "the trees differ: $(head "$work/diff")"
total=0
for err in "$work"/figures-*_*.err; do
    total=$((total + $(sed -n 's/^figures-batch: \([0-9]*\) folders: .*/\1/p' "$err")))
done
[ "$total" = 300 ] || fail "the four tasks ran $total folders, not 300"

# The README's checking shard: an array of --compare --warnings tasks over the tree the runs
# left, one result changed in it (and in the plain tree), reports those of one plain checking
# run, and nothing in the tree changed.
for tree in tree plain; do printf '9 9\r\n' >"$work/$tree/group3/p003/test.res"; done
listing() { (cd "$work/tree" && find . -printf '%p %y %m %s %T@ %C@ %l\n' | sort); }
listing >"$work/before.list"
(cd "$work" && "$batch" --compare --warnings --json --quiet --tree plain >check.jsonl 2>check.err) || true
cat >"$work/check.sbatch" <<'JOB'
#!/bin/sh
#SBATCH --output=check-%A_%a.out --error=check-%A_%a.err
exec figures-batch --compare --warnings --json --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --tree tree
JOB
(cd "$work" && PATH=$work/bin:$PATH timeout 120 sbatch --wait --array=0-3 check.sbatch) \
    >"$work/sbatch.out" 2>&1 || true
grep -q '^Submitted batch job' "$work/sbatch.out" || fail "sbatch: $(cat "$work/sbatch.out")"
listing | cmp -s - "$work/before.list" || fail "the checking run changed the tree: $(listing | diff "$work/before.list" - | head)"
checks=("$work"/check-*_*.out)
[ "${#checks[@]}" = 4 ] || fail "${#checks[@]} checking task outputs, not 4"
sort "${checks[@]}" | sed 's/"folder":"tree\//"folder":"plain\//' >"$work/check-array.sorted"
sort "$work/check.jsonl" >"$work/check-plain.sorted"
cmp -s "$work/check-array.sorted" "$work/check-plain.sorted" ||
    fail "the checking array's reports differ from the plain run's: $(diff "$work/check-plain.sorted" "$work/check-array.sorted" | head)"
[ "$(grep -c '"same":false' "$work/check-array.sorted")" = 1 ] ||
    fail "not one folder differs: $(grep '"same":false' "$work/check-array.sorted" | head)"
grep -q '"folder":"plain/group3/p003".*"same":false' "$work/check-array.sorted" || fail "p003 not found differing"
for err in "$work"/check-*_*.err; do
    grep -q '^figures-batch: folders with each warning: ' "$err" || fail "no warnings' counts in $err: $(cat "$err")"
done
echo "slurm_check: four array tasks ran the 300 folders as one plain run did, and four checking tasks found the one changed result and changed nothing"
