#!/usr/bin/env bash
# Runs the README's Slurm recipe ("On a cluster") on a real cluster of three nodes started here,
# all on this machine, as root, without systemd or accounting: a munged of its own (key, socket,
# pid, log and seed in a scratch folder, so the system's munge is neither used nor touched, and
# one already serving the default socket does not matter), one slurmctld and three `slurmd -N` on
# loopback ports checked free (in a network namespace of their own where one can be made), with
# a slurm.conf of their own.
#  1. Six tasks over a tree of 300 picture folders: every node runs a task, every folder runs
#     once, and every test.res and report is that of one plain figures-batch run over a copy.
#  2. A node lost: a task waits on a picture that is a FIFO held open, its node's slurmd and its
#     processes are ended, Slurm marks the node down and the task failed; the folders hold an
#     empty test.res or the full result, never a mix; the failed tasks run again as the README
#     says, and the tree and the collected report end as the plain run left them.
# Everything started here is stopped by its pid, munged last.
# Needs Debian's slurm-wlm and munge. Usage: tools/slurm_check.sh FIGURES_BATCH
set -euo pipefail
# slurmctld listens on every address of the machine: in a network namespace of its own, which
# has loopback alone, that is loopback. Slurm resolves no address where the only one is
# 127.0.0.1, so loopback gets a second one. Where no namespace can be made, the machine's.
# The addresses are set by the shell that unshare starts, so only ever in the new namespace.
# shellcheck disable=SC2016 # expanded by that shell
if [ -z "${FIGURES_SLURM_NETNS:-}" ] && command -v ip >/dev/null && unshare --net true 2>/dev/null; then
    exec unshare --net -- sh -c 'ip link set lo up && ip addr add 10.254.0.1/32 dev lo &&
        FIGURES_SLURM_NETNS=own exec "$0" "$@"' "$0" "$@"
fi
batch=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/figures-slurm-XXXXXX)
chmod 755 "$work"
export SLURM_CONF=$work/slurm.conf
nodes=(node1 node2 node3)
tasks=6
lostPids=()
started=$(date +%s.%N)

say() { printf 'slurm_check: %s (%.1f s)\n' "$*" "$(echo "$(date +%s.%N) - $started" | bc)"; }
fail() {
    echo "slurm_check: $*"
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }; done
    exit 1
}
# Ends processes by their pid files, all at once, and waits for them to be gone.
endByFiles() {
    local file pid pids=()
    for file; do
        pid=$(cat "$file" 2>/dev/null) || continue
        if kill "$pid" 2>/dev/null; then pids+=("$pid"); fi
    done
    for _ in $(seq 100); do
        for i in "${!pids[@]}"; do kill -0 "${pids[i]}" 2>/dev/null || unset 'pids[i]'; done
        [ ${#pids[@]} = 0 ] && return
        sleep 0.1
    done
    kill -KILL "${pids[@]}" 2>/dev/null || true
}
stop() {
    set +e
    # Tasks still running (a check that failed half-way) are cancelled while slurmd can end them.
    if [ -s "$work/slurmctld.pid" ] && kill -0 "$(cat "$work/slurmctld.pid")" 2>/dev/null &&
        [ -n "$(timeout 2 squeue -h -t running,pending 2>/dev/null)" ]; then
        mapfile -t jobs < <(timeout 2 squeue -h -o %F | sort -u)
        [ ${#jobs[@]} = 0 ] || scancel --quiet "${jobs[@]}"
        for _ in $(seq 50); do [ -z "$(timeout 2 squeue -h -t running 2>/dev/null)" ] && break; sleep 0.1; done
    fi
    for pid in "${lostPids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    local daemons=("$work/slurmctld.pid")
    for node in "${nodes[@]}"; do daemons+=("$work/slurmd-$node.pid"); done
    endByFiles "${daemons[@]}"
    endByFiles "$work/munged.pid"
}
trap 'exec 3>&-; stop; [ -n "${FIGURES_SLURM_KEEP:-}" ] || rm -rf "$work"' EXIT

# munged on a socket of its own, with a key made here.
mungekey --create --keyfile="$work/munge.key"
/usr/sbin/munged --socket="$work/munge.socket" --key-file="$work/munge.key" \
    --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munged.seed"

# Four ports no socket of this machine holds, from a random start so that two checks at once
# do not try the same ones.
used=" "
while read -r _ address _; do
    used+="$((16#${address##*:})) "
done < <(tail -q -n +2 /proc/net/tcp /proc/net/tcp6 2>/dev/null)
ports=()
port=$((20000 + RANDOM % 30000))
while [ ${#ports[@]} -lt 4 ]; do
    case $used in *" $port "*) ;; *) ports+=("$port") ;; esac
    port=$((port + 1))
done

# A node is down some 8 s after its slurmd ends (its task fails, as the job script says
# --no-requeue, and does not go back to the queue). sbatch --wait looks at the job every 2 s only while that is less than
# half of MinJobAge, and then every 8 s and 32 s; the check reads the job's state at once. A task
# is started within a second of its submission, not after up to 3 s.
mkdir -p "$work/state"
{
    cat <<CONF
ClusterName=figures
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
CommunicationParameters=NoInAddrAny
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool-%n
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd-%n.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU,CR_LLN
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SchedulerParameters=batch_sched_delay=0
SlurmdTimeout=3
MessageTimeout=2
TCPTimeout=1
MinJobAge=5
CONF
    for i in "${!nodes[@]}"; do
        echo "NodeName=${nodes[i]} NodeHostname=localhost NodeAddr=127.0.0.1 Port=${ports[i + 1]} CPUs=$(nproc) State=UNKNOWN"
    done
    echo "PartitionName=figures Nodes=$(IFS=,; echo "${nodes[*]}") Default=YES MaxTime=INFINITE State=UP"
} >"$SLURM_CONF"
/usr/sbin/slurmctld -f "$SLURM_CONF"
for node in "${nodes[@]}"; do /usr/sbin/slurmd -f "$SLURM_CONF" -N "$node"; done
deadline=$((SECONDS + 20))
until [ "${states:-}" = "node1 idle node2 idle node3 idle " ] || [ $SECONDS -ge $deadline ]; do
    sleep 0.1
    states=$(timeout 2 sinfo -h -N -o '%N %t' 2>/dev/null | sort -u | tr '\n' ' ' || true)
done
[ "$states" = "node1 idle node2 idle node3 idle " ] || fail "the nodes are not idle: [$states]"
say "three nodes idle"

# A few hundred folders: pictures of many shapes, a header that is no number, a missing picture
# beside an old result, and a folder in place of test.res.
mkdir -p "$work/orig/pictures"
for i in $(seq -w 1 300); do
    folder=$work/orig/pictures/group$((10#$i % 7))/p$i
    mkdir -p "$folder"
    case $((10#$i % 10)) in
        0) printf '3x 3' >"$folder/test.dat" ;;
        1) echo old >"$folder/test.res" ;;
        2) printf '1 1 \r\n#' >"$folder/test.dat"; mkdir "$folder/test.res" ;;
        *) "$here/checkerboard.sh" $((10#$i % 13)) $((10#$i % 11 + 1)) >"$folder/test.dat" ;;
    esac
done
# A test.res without test.dat is no picture folder for --tree; give it one that is missing.
for folder in "$work"/orig/pictures/group*/p*1; do ln -s missing "$folder/test.dat"; done
for run in plain spread lost; do mkdir "$work/$run" && cp -a "$work/orig/pictures" "$work/$run/"; done
(cd "$work/plain" && "$batch" --json --quiet --tree pictures >report.jsonl 2>summary) || true
sort "$work/plain/report.jsonl" >"$work/plain/report.sorted"
[ "$(wc -l <"$work/plain/report.sorted")" = 300 ] ||
    fail "$(wc -l <"$work/plain/report.sorted") reports from the plain run, not 300"

# The README's job script, with a line that tells the check where each task ran and as what.
sed -n '/^#!\/bin\/sh$/,/^```$/p' "$here/../README.md" | sed '$d' >"$work/readme.sbatch"
grep -q -- '--shard' "$work/readme.sbatch" || fail "no job script in README.md"
# shellcheck disable=SC2016 # expanded by the task's shell
sed '/^figures-batch /i echo "$SLURMD_NODENAME $PPID $$" >"task-$SLURM_ARRAY_TASK_ID"' "$work/readme.sbatch" >"$work/figures.sbatch"
mkdir "$work/bin"
cp "$batch" "$work/bin/figures-batch"
export PATH=$work/bin:$PATH
for run in spread lost; do cp "$work/figures.sbatch" "$work/$run/"; done

# Every folder's test.res and report, the latter collected in task order as the README says,
# are the plain run's, and the summaries count each folder once.
compare() {
    local run=$work/$1 total=0
    (cd "$run" && cat $(seq -f figures-%g.out 0 $((tasks - 1))) >report.jsonl)
    sort "$run/report.jsonl" >"$run/report.sorted"
    cmp -s "$run/report.sorted" "$work/plain/report.sorted" ||
        fail "$1: the reports differ from the plain run's: $(diff "$work/plain/report.sorted" "$run/report.sorted" | head)"
    diff -r --no-dereference "$work/plain/pictures" "$run/pictures" >"$run/diff" 2>&1 ||
        fail "$1: the trees differ: $(head "$run/diff")"
    for ((k = 0; k < tasks; k++)); do
        summary=$(sed -n 's/^figures-batch: \([0-9]*\) folders: .*/\1/p' "$run/figures-$k.err")
        [ -n "$summary" ] || fail "$1: no summary from task $k: $(cat "$run/figures-$k.err")"
        total=$((total + summary))
    done
    [ "$total" = 300 ] || fail "$1: the tasks ran $total folders, not 300"
}
taskNode() { cut -d' ' -f1 "$work/$1/task-$2"; }

# 1. Six tasks spread over the three nodes.
(cd "$work/spread" && timeout 60 sbatch --parsable --wait --array=0-$((tasks - 1)) figures.sbatch $tasks) \
    >"$work/spread/sbatch.out" 2>&1 || fail "sbatch: $(cat "$work/spread/sbatch.out")"
compare spread
ran=$(for ((k = 0; k < tasks; k++)); do taskNode spread $k; done | sort | uniq -c | awk '{ print $2 "=" $1 }' | tr '\n' ' ')
[ "$(echo "$ran" | wc -w)" = 3 ] || fail "not every node ran a task: $ran"
say "six tasks ran the 300 folders as one plain run did, on $ran"

# 2. A node lost while its task runs. The task's first folder that completes and had no
# test.res gets a FIFO for its picture, held open here so that the run there waits: once its
# test.res exists, the task is running.
lostTask=4
folder=
while read -r f; do
    [ -e "$work/orig/$f/test.res" ] || { folder=$f; break; }
done < <(grep -o '"folder":"[^"]*","status":0' "$work/spread/figures-$lostTask.out" | cut -d'"' -f4)
[ -n "$folder" ] || fail "task $lostTask has no folder for the FIFO"
rm "$work/lost/$folder/test.dat"
mkfifo "$work/lost/$folder/test.dat"
exec 3<>"$work/lost/$folder/test.dat"
(
    cd "$work/lost"
    status=0
    timeout 60 sbatch --parsable --wait --array=0-$((tasks - 1)) figures.sbatch $tasks \
        >sbatch.out 2>sbatch.err || status=$?
    echo $status >sbatch.status
) &
waiter=$!
for _ in $(seq 200); do
    [ -e "$work/lost/$folder/test.res" ] && [ -s "$work/lost/task-$lostTask" ] && break
    sleep 0.1
done
[ -e "$work/lost/$folder/test.res" ] || fail "task $lostTask did not start the FIFO folder"
node=$(taskNode lost $lostTask)
# The node's machine goes: its slurmd, then the processes of every task there (the job step's
# slurmstepd, the script, figures-batch), at once and without a word to anyone.
endByFiles "$work/slurmd-$node.pid"
# A task that has ended left pids that may be another's by now: only a process of the name it
# had is ended.
for task in "$work"/lost/task-*; do
    read -r taskOn stepd script <"$task"
    [ "$taskOn" = "$node" ] || continue
    mapfile -t children < <(pgrep -P "$script" || true)
    for pid in "$stepd" "$script" "${children[@]}"; do
        case $(cat "/proc/$pid/comm" 2>/dev/null) in
            slurmstepd | slurm_script | figures-batch) lostPids+=("$pid") ;;
        esac
    done
done
[ ${#lostPids[@]} -ge 3 ] || fail "the task on $node has not its three processes: ${lostPids[*]}"
kill -KILL "${lostPids[@]}"
say "task $lostTask waits on the FIFO on $node; its slurmd and processes ended"
wait "$waiter"
[ "$(cat "$work/lost/sbatch.status")" != 124 ] ||
    fail "the array did not end within 60 s: $(squeue -h -t all -o '%K %T' | tr '\n' ' ')"
job=$(cut -d';' -f1 "$work/lost/sbatch.out")
state=$(sinfo -h -n "$node" -o %t)
case $state in down*) ;; *) fail "$node is $state, not down" ;; esac
taskStates=$(squeue -h -j "$job" -t all -o '%K %T' | sort -n | tr '\n' ' ')
case " $taskStates" in *" $lostTask NODE_FAIL "*) ;; *) fail "task $lostTask is not NODE_FAIL: $taskStates" ;; esac
say "$node $state, tasks: $taskStates, sbatch --wait exited with $(cat "$work/lost/sbatch.status")"

# The lost task's folders: each test.res as the plain run left it, empty (the run was
# interrupted, or stopped before writing), or as it was before the run; never a part.
while read -r f; do
    res=$work/lost/$f/test.res
    if [ -d "$res" ] || cmp -s "$res" "$work/plain/$f/test.res" || { [ -f "$res" ] && [ ! -s "$res" ]; }; then
        continue
    fi
    if { [ ! -e "$res" ] && [ ! -e "$work/orig/$f/test.res" ]; } || cmp -s "$res" "$work/orig/$f/test.res"; then
        continue
    fi
    fail "$f: test.res half-written: $(od -c "$res" | head -3)"
done < <(grep -o '"folder":"[^"]*"' "$work/spread/figures-$lostTask.out" | cut -d'"' -f4)
if [ ! -f "$work/lost/$folder/test.res" ] || [ -s "$work/lost/$folder/test.res" ]; then
    fail "the interrupted $folder holds a test.res that is not empty"
fi

# The picture's writer is gone with the node: the folder gets its picture as a file. Then the
# README's re-run of the failed tasks, from the job's state.
exec 3>&-
rm "$work/lost/$folder/test.dat"
cp -a "$work/orig/$folder/test.dat" "$work/lost/$folder/test.dat"
failed=$(squeue -h -j "$job" -t all -o '%K %T' | awk '$2 != "COMPLETED" { print $1 }' | paste -sd, -)
for k in ${failed//,/ }; do
    [ "$(taskNode lost "$k")" = "$node" ] || fail "task $k failed on $(taskNode lost "$k"), not on the lost $node"
done
(cd "$work/lost" && timeout 60 sbatch --parsable --wait --array="$failed" figures.sbatch $tasks) \
    >"$work/lost/rerun.out" 2>&1 || fail "sbatch of the failed tasks $failed: $(cat "$work/lost/rerun.out")"
compare lost
say "the failed tasks $failed ran again; the 300 folders are as one plain run left them"

# 3. The README's checking shard: the same job script with its checking line, over a tree that
# the runs left, one result changed in it (and in the plain tree). The tasks report as one plain
# checking run does, and nothing in the tree changes.
checkLine=$(grep -- '--compare --warnings --json --shard' "$here/../README.md" | head -1)
[ -n "$checkLine" ] || fail "no checking line in README.md"
sed -e "s|^figures-batch .*|$checkLine|" -e 's/figures-%a\./check-%a./g' "$work/figures.sbatch" \
    >"$work/spread/check.sbatch"
for run in spread plain; do printf '9 9\r\n' >"$work/$run/pictures/group3/p003/test.res"; done
listing() { (cd "$work/spread/pictures" && find . -printf '%p %y %m %s %T@ %C@ %l\n' | sort); }
listing >"$work/spread/before.list"
(cd "$work/plain" && "$batch" --compare --warnings --json --quiet --tree pictures >check.jsonl 2>check.err) || true
(cd "$work/spread" && timeout 60 sbatch --parsable --wait --array=0-$((tasks - 1)) check.sbatch $tasks) \
    >"$work/spread/check.out" 2>&1 || fail "sbatch of the checking shards: $(cat "$work/spread/check.out")"
listing | cmp -s - "$work/spread/before.list" ||
    fail "the checking run changed the tree: $(listing | diff "$work/spread/before.list" - | head)"
(cd "$work/spread" && cat $(seq -f check-%g.out 0 $((tasks - 1)))) | sort >"$work/spread/check.sorted"
sort "$work/plain/check.jsonl" >"$work/plain/check.sorted"
cmp -s "$work/spread/check.sorted" "$work/plain/check.sorted" ||
    fail "the checking shards' reports differ from the plain run's: $(diff "$work/plain/check.sorted" "$work/spread/check.sorted" | head)"
differing=$(grep '"same":false' "$work/spread/check.sorted" | grep -o '"folder":"[^"]*"' | tr '\n' ' ')
[ "$differing" = '"folder":"pictures/group3/p003" ' ] || fail "not p003 alone differs: $differing"
for ((k = 0; k < tasks; k++)); do
    grep -q 'with each warning' "$work/spread/check-$k.err" ||
        fail "no warnings' counts from checking task $k: $(cat "$work/spread/check-$k.err")"
done
say "six checking shards found the one changed result, as one plain checking run did, and changed nothing"
