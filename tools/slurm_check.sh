#!/usr/bin/env bash
# Runs the README's Slurm recipe ("On a cluster": the list made once, the job script, the
# collecting job, the checking run) on a real cluster of three nodes started here, all on this
# machine, as root, without systemd or accounting: a munged of its own (key, socket, pid, log
# and seed in a scratch folder, so the system's munge is neither used nor touched, and one
# already serving the default socket does not matter), one slurmctld and three `slurmd -N` on
# loopback ports checked free (in a network namespace of their own where one can be made), with
# a slurm.conf of their own that sets JobFileAppend=1 and a MinJobAge of 2 s.
#
# Each case is a tree of its own with its own job name and partition, and the cases run side by
# side. In every one the recipe must end with a report and a tree equal to one plain run over
# the same list, or the collect step refuses and names the shards to run again, and after that
# run they are equal:
#   lost     a task's node lost early (its slurmd and processes ended) while the array goes on
#   pending  a task cancelled while pending
#   blind    a node whose slurmd runs in a mount namespace without the tree: its shards exit
#            with 4 and are named, and run again once the tree is there
#   cutoff   a node's slurmd stopped while two of its tasks wait; the tasks outlive their
#            NODE_FAIL and the re-run, one writing what the re-run did (two equal reports,
#            taken), one another picture (refused, run again)
#   changed  the tree changed (a folder gone, one added) before the re-run
#   twice    two arrays submitted at once (singleton: one after the other)
#   check    the checking recipe (--compare --warnings) with its own files
#   toolarge an array over MaxArraySize: sbatch fails and nothing is submitted
# Everything started here is stopped by its pid, munged last. FIGURES_SLURM_KEEP=1 keeps the
# scratch folder. Needs Debian's slurm-wlm and munge. Usage: tools/slurm_check.sh FIGURES_BATCH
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
readme=$here/../README.md
work=$(mktemp -d /tmp/figures-slurm-XXXXXX)
chmod 755 "$work"
export SLURM_CONF=$work/slurm.conf
nodes=(node1 node2 node3)
shards=6
heldPids=()
holders=()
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
        kill -CONT "$pid" 2>/dev/null || true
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
    for fd in "${holders[@]}"; do eval "exec $fd>&-"; done
    # Tasks still running (a check that failed half-way) are cancelled while slurmd can end them.
    if [ -s "$work/slurmctld.pid" ] && kill -0 "$(cat "$work/slurmctld.pid")" 2>/dev/null &&
        [ -n "$(timeout 2 squeue -h -t running,pending 2>/dev/null)" ]; then
        mapfile -t jobs < <(timeout 2 squeue -h -o %F | sort -u)
        [ ${#jobs[@]} = 0 ] || scancel --quiet "${jobs[@]}"
        for _ in $(seq 50); do [ -z "$(timeout 2 squeue -h -t running 2>/dev/null)" ] && break; sleep 0.1; done
    fi
    for pid in "${heldPids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    local daemons=("$work/slurmctld.pid")
    for node in "${nodes[@]}"; do daemons+=("$work/slurmd-$node.pid"); done
    endByFiles "${daemons[@]}"
    endByFiles "$work/munged.pid"
}
trap 'stop; [ -n "${FIGURES_SLURM_KEEP:-}" ] || rm -rf "$work"' EXIT

# The README's fenced block that holds the text given.
block() { "$here/readme_block.sh" "$readme" "$1" || true; }
listing=$(block ">pictures.list")
# shellcheck disable=SC2034 # read through their names below
jobScript=$(block 'figures-%A_%a.out')
collectScript=$(block 'collect.sbatch NAME N JOB')
# shellcheck disable=SC2034 # read through its name below
checkScript=$(block 'check-%A_%a.out')
submit=$(block 'sbatch --parsable --array=0-')
for part in listing jobScript collectScript checkScript submit; do
    [ -n "${!part}" ] || fail "no $part in README.md"
done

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

# The cases' trees: a few dozen folders each, pictures of many shapes, a header that is no
# number, a missing picture beside an old result, a folder in place of test.res; and the list
# made once, as the README makes it. A case's plain copy is run by one plain figures-batch.
cases=(lost pending blind cutoff changed twice check toolarge)
mkdir -p "$work/orig/pictures"
for i in $(seq -w 1 60); do
    folder=$work/orig/pictures/group$((10#$i % 4))/p$i
    mkdir -p "$folder"
    case $((10#$i % 10)) in
        0) printf '3x 3' >"$folder/test.dat" ;;
        1) echo old >"$folder/test.res" && ln -s missing "$folder/test.dat" ;;
        2) printf '1 1 \r\n#' >"$folder/test.dat" && mkdir "$folder/test.res" ;;
        *) "$here/checkerboard.sh" $((10#$i % 13 + 2)) $((10#$i % 11 + 2)) >"$folder/test.dat" ;;
    esac
done
(cd "$work/orig" && eval "$listing")
folders=$(tr -cd '\0' <"$work/orig/pictures.list" | wc -c)
[ "$folders" = 60 ] || fail "the README's list holds $folders folders, not 60"
mkdir "$work/bin"
cp "$batch" "$work/bin/figures-batch"
export PATH=$work/bin:$PATH
for name in "${cases[@]}"; do
    mkdir "$work/$name"
    cp -a "$work/orig/pictures" "$work/orig/pictures.list" "$work/$name/"
    # The README's scripts, each case's array with a job name of its own, and a line that tells
    # where each task ran, as what, and how it ended.
    # shellcheck disable=SC2016 # expanded by the task's shell
    for script in jobScript checkScript; do
        printf '%s' "${!script}" | sed -e "s/figures-pictures/figures-$name/" \
            -e '/^figures-batch /i echo "$SLURMD_NODENAME $PPID $$" >"task-$SLURM_ARRAY_JOB_ID-$SLURM_ARRAY_TASK_ID"' \
            -e '/^status=\$?$/a echo "$status" >"status-$SLURM_ARRAY_JOB_ID-$SLURM_ARRAY_TASK_ID"' \
            >"$work/$name/$([ $script = jobScript ] && echo figures || echo check).sbatch"
    done
    printf '%s' "$collectScript" >"$work/$name/collect.sbatch"
done
# The checking case checks a tree that a run left, one result in it changed.
(cd "$work/check" && figures-batch --quiet --from pictures.list -0 >/dev/null 2>&1) || true
printf '9 9\r\n' >"$work/check/pictures/group3/p03/test.res"
cp -a "$work/check/pictures" "$work/check-before"

# The part K of N of a case's list, as --shard cuts it: one name a line.
shardFolders() {
    local k=$1 count=$folders
    # shellcheck disable=SC2017 # the cut's own arithmetic, in whole numbers
    local first=$((count / shards * k + (k < count % shards ? k : count % shards)))
    local length=$((count / shards + (k < count % shards ? 1 : 0)))
    tr '\0' '\n' <"$work/orig/pictures.list" | LC_ALL=C sort | sed -n "$((first + 1)),$((first + length))p"
}
# The first folder of shard K that completes and had no test.res: its picture becomes a FIFO
# held open here, so that the run there waits; once its test.res exists, the task is running.
# Prints the folder; the FIFO's descriptor is in fifo_fd.
holdShard() {
    local name=$1 k=$2 folder
    while read -r folder; do
        [ -e "$work/orig/$folder/test.res" ] || [ -L "$work/orig/$folder/test.dat" ] && continue
        grep -q "3x 3" "$work/orig/$folder/test.dat" && continue
        rm "$work/$name/$folder/test.dat"
        mkfifo "$work/$name/$folder/test.dat"
        exec {fifo_fd}<>"$work/$name/$folder/test.dat"
        holders+=("$fifo_fd")
        echo "$folder" >"$work/$name/held-$k"
        return
    done < <(shardFolders "$k")
    fail "$name: shard $k has no folder to hold"
}
# Feeds the held FIFO of shard K the bytes of a file and closes it; a FIFO still in the tree
# (its run has it open) becomes the picture again.
feed() {
    local name=$1 k=$2 fd=$3 bytes=$4 held
    held=$(cat "$work/$name/held-$k")
    cat "$bytes" >&"$fd"
    eval "exec $fd>&-"
    if [ -p "$work/$name/$held/test.dat" ]; then
        rm "$work/$name/$held/test.dat" && cp -a "$work/orig/$held/test.dat" "$work/$name/$held/"
    fi
}
# Waits for the condition (a command) up to SECONDS.
waitFor() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}
taskOf() { cat "$work/$1/task-$2-$3" 2>/dev/null; }
arrayEnded() { [ -z "$(squeue -h -j "$1" -t pending,running 2>/dev/null)" ]; }
# The README's submitting step in the case's folder and partition: prints the collecting
# job's id; the array's is in the folder's file "array".
submitIn() {
    local name=$1 partition=$2
    (cd "$work/$name" && SBATCH_PARTITION=$partition bash -c "$submit") >"$work/$name/submit.out" 2>&1 ||
        fail "$name: submitting failed: $(cat "$work/$name/submit.out")"
    tail -n 1 "$work/$name/submit.out"
}
arrayOf() { squeue -h -n "figures-$1" -t all -o %F | sort -un | head -n 1; }
# The case's tree and report are those of one plain run over the same list.
plainRun() {
    local name=$1
    rm -rf "$work/plain-$name" && mkdir "$work/plain-$name"
    cp -a "$work/$name/pictures.list" "$work/plain-$name/"
    cp -a "${2:-$work/orig/pictures}" "$work/plain-$name/pictures"
    (cd "$work/plain-$name" && figures-batch --json --quiet --from pictures.list -0 --shard 0/1 >figures.jsonl 2>/dev/null) || true
}
sameAsPlain() {
    local name=$1 report=${2:-figures.jsonl}
    cmp -s "$work/$name/$report" "$work/plain-$name/$report" ||
        fail "$name: $report is not the plain run's: $(diff "$work/plain-$name/$report" "$work/$name/$report" 2>&1 | head -5)"
    diff -r --no-dereference "$work/plain-$name/pictures" "$work/$name/pictures" >"$work/$name/tree.diff" 2>&1 ||
        fail "$name: the tree is not the plain run's: $(head -5 "$work/$name/tree.diff")"
}
reportThere() { [ -s "$work/$1/${2:-figures}.jsonl" ]; }
# Waits for the case's report, failing when a collecting job gave up or the time is over.
awaitReport() {
    local name=$1 kind=${2:-figures} seconds=${3:-60}
    for _ in $(seq $((seconds * 10))); do
        reportThere "$name" "$kind" && return
        if grep -qs 'still to run' "$work/$name"/collect-*.out; then
            fail "$name: the collecting jobs gave up: $(cat "$work/$name"/collect-*.out)"
        fi
        sleep 0.1
    done
    fail "$name: no $kind.jsonl after $seconds s: $(cat "$work/$name"/collect-*.out 2>/dev/null | tail -n 5); $(squeue -h -t all -o '%i %j %T %r %N' | tr '\n' ' ')"
}
told() { cat "$work/$1"/collect-*.out 2>/dev/null; }

# A node is down some 8 s after its slurmd ends. node1 and node2 take a task or two at a time
# and come first (their weight), node3 takes the rest; each case has a partition of its own, so
# that a case's tasks go where it needs them and it can hold them back. node3's slurmd runs in a
# mount namespace where the blind case's tree is an empty tmpfs.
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
SlurmdParameters=config_overrides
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
SchedulerParameters=batch_sched_delay=0,sched_interval=1,bf_interval=1
SlurmdTimeout=3
MessageTimeout=2
TCPTimeout=1
MinJobAge=2
JobFileAppend=1
NodeName=node1 NodeHostname=localhost NodeAddr=127.0.0.1 Port=${ports[1]} CPUs=1 Weight=1 State=UNKNOWN
NodeName=node2 NodeHostname=localhost NodeAddr=127.0.0.1 Port=${ports[2]} CPUs=2 Weight=1 State=UNKNOWN
NodeName=node3 NodeHostname=localhost NodeAddr=127.0.0.1 Port=${ports[3]} CPUs=64 Weight=10 State=UNKNOWN
PartitionName=lost Nodes=node1,node3 MaxTime=INFINITE State=UP
PartitionName=cutoff Nodes=node2,node3 MaxTime=INFINITE State=UP
PartitionName=pending Nodes=node3 MaxTime=INFINITE State=DOWN
PartitionName=blind Nodes=node3 MaxTime=INFINITE State=DOWN
PartitionName=changed Nodes=node3 MaxTime=INFINITE State=DOWN
PartitionName=three Nodes=node3 Default=YES MaxTime=INFINITE State=UP
CONF
} >"$SLURM_CONF"
/usr/sbin/slurmctld -f "$SLURM_CONF"
/usr/sbin/slurmd -f "$SLURM_CONF" -N node1
/usr/sbin/slurmd -f "$SLURM_CONF" -N node2
# shellcheck disable=SC2016 # expanded by that shell
unshare -m --propagation private sh -c 'mount -t tmpfs -o size=1m tmpfs "$1" && exec /usr/sbin/slurmd -f "$2" -N node3' \
    sh "$work/blind/pictures" "$SLURM_CONF"
deadline=$((SECONDS + 20))
until [ "${states:-}" = "node1 idle node2 idle node3 idle " ] || [ $SECONDS -ge $deadline ]; do
    sleep 0.1
    states=$(timeout 2 sinfo -h -N -o '%N %t' 2>/dev/null | sort -u | tr '\n' ' ' || true)
done
[ "$states" = "node1 idle node2 idle node3 idle " ] || fail "the nodes are not idle: [$states]"
config=$(scontrol show config)
grep -qE '^JobFileAppend *= 1$' <<<"$config" || fail "JobFileAppend is not 1: $(grep -i append <<<"$config")"
say "three nodes idle, JobFileAppend=1, MinJobAge=2"

# An array over MaxArraySize (1001 by default): sbatch fails, the submitting step stops, and
# nothing is submitted.
if (cd "$work/toolarge" && bash -c "${submit/N=6/N=2000}") >"$work/toolarge/submit.out" 2>&1; then
    fail "toolarge: an array of 2000 was submitted: $(cat "$work/toolarge/submit.out")"
fi
[ -z "$(squeue -h -t all -n figures-toolarge)" ] || fail "toolarge: a job was submitted"
grep -q 'sbatch: error' "$work/toolarge/submit.out" || fail "toolarge: sbatch said [$(cat "$work/toolarge/submit.out")]"
say "an array over MaxArraySize: sbatch refused it, nothing was submitted"

# Held back: the tasks of the partitions still down.
submitIn pending pending >/dev/null
blindCollect=$(submitIn blind blind)
changedCollect=$(submitIn changed changed)
scontrol hold "$blindCollect" "$changedCollect"
pendingArray=$(arrayOf pending)
changedArray=$(arrayOf changed)
scancel "${pendingArray}_3" "${changedArray}_2"

# lost: shard 0 waits on node1, shard 5 on node3; node1 is lost with shard 0.
holdShard lost 0
lostFd=$fifo_fd
holdShard lost 5
lostLongFd=$fifo_fd
# cutoff: shards 0 and 1 wait on node2, whose slurmd is then stopped.
holdShard cutoff 0
cutFd0=$fifo_fd
holdShard cutoff 1
cutFd1=$fifo_fd
submitIn lost lost >/dev/null
submitIn cutoff cutoff >/dev/null
lostArray=$(arrayOf lost)
cutoffArray=$(arrayOf cutoff)

# twice: two arrays of one tree submitted at once; check: the checking recipe, its files its own.
plainRun twice
(cd "$work/twice" && bash -c "$submit" >submit-1.out 2>&1) &
(cd "$work/twice" && bash -c "$submit" >submit-2.out 2>&1) &
wait
checkSubmit=${submit//figures.sbatch/check.sbatch}
checkSubmit=${checkSubmit//collect.sbatch figures/collect.sbatch check}
(cd "$work/check" && bash -c "$checkSubmit") >"$work/check/submit.out" 2>&1 ||
    fail "check: submitting failed: $(cat "$work/check/submit.out")"
for partition in pending blind changed; do scontrol update partitionname=$partition state=up; done
say "submitted: every case"

# lost: once shard 0 runs on node1, node1's machine goes: its slurmd, then the processes of the
# task (the job step's slurmstepd, the script, figures-batch), at once and without a word.
held=$(cat "$work/lost/held-0")
waitFor 20 test -e "$work/lost/$held/test.res" || fail "lost: shard 0 did not start"
waitFor 5 test -s "$work/lost/task-$lostArray-0" || fail "lost: shard 0 told nothing"
read -r lostNode stepd script < <(taskOf lost "$lostArray" 0)
[ "$lostNode" = node1 ] || fail "lost: shard 0 runs on $lostNode, not on node1"
endByFiles "$work/slurmd-node1.pid"
lostPids=()
mapfile -t children < <(pgrep -P "$script" || true)
for pid in "$stepd" "$script" "${children[@]}"; do
    case $(cat "/proc/$pid/comm" 2>/dev/null) in
        slurmstepd | slurm_script | figures-batch) lostPids+=("$pid") ;;
    esac
done
[ ${#lostPids[@]} -ge 3 ] || fail "lost: shard 0 has not its three processes: ${lostPids[*]}"
kill -KILL "${lostPids[@]}"
eval "exec $lostFd>&-"
rm "$work/lost/$held/test.dat" && cp -a "$work/orig/$held/test.dat" "$work/lost/$held/"
say "lost: node1 lost with shard 0, early; shard 5 still runs"

# cutoff: once shards 0 and 1 run on node2, its slurmd stops (the node is cut off, not dead):
# the tasks wait on, their pictures are files again for the run that comes after.
for k in 0 1; do
    held=$(cat "$work/cutoff/held-$k")
    waitFor 20 test -e "$work/cutoff/$held/test.res" || fail "cutoff: shard $k did not start"
    waitFor 5 test -s "$work/cutoff/task-$cutoffArray-$k" || fail "cutoff: shard $k told nothing"
    read -r node _ script < <(taskOf cutoff "$cutoffArray" "$k")
    [ "$node" = node2 ] || fail "cutoff: shard $k runs on $node, not on node2"
    cutoffRun[k]=$(pgrep -P "$script" -x figures-batch)
    rm "$work/cutoff/$held/test.dat" && cp -a "$work/orig/$held/test.dat" "$work/cutoff/$held/"
done
kill -STOP "$(cat "$work/slurmd-node2.pid")"
say "cutoff: node2's slurmd stopped while shards 0 and 1 wait there"

# pending, changed: the array ran without its cancelled task. changed: a folder of shard 2 gone
# and one added before the collecting job runs it again, in the tree and in its plain copy.
waitFor 30 arrayEnded "$changedArray" || fail "changed: the array did not end"
gone=$(shardFolders 2 | head -n 1)
cp -a "$work/orig/pictures" "$work/changed-plain"
for tree in "$work/changed/pictures" "$work/changed-plain"; do
    rm -rf "${tree:?}/${gone#pictures/}"
    mkdir "$tree/group9" && printf '1 1 \r\n#' >"$tree/group9/test.dat"
done
scontrol release "$changedCollect"
plainRun changed "$work/changed-plain"
say "changed: $gone gone and a folder added before shard 2 runs"

# blind: every shard ran on node3 without the tree and ended with 4; the tree comes back there
# before the collecting job runs them again.
blindArray=$(arrayOf blind)
waitFor 30 arrayEnded "$blindArray" || fail "blind: the array did not end"
for k in $(seq 0 $((shards - 1))); do
    [ "$(cat "$work/blind/status-$blindArray-$k" 2>/dev/null)" = 4 ] ||
        fail "blind: shard $k ended with [$(cat "$work/blind/status-$blindArray-$k" 2>/dev/null)], not 4"
done
nsenter -t "$(cat "$work/slurmd-node3.pid")" -m umount "$work/blind/pictures"
scontrol release "$blindCollect"
say "blind: the six shards ended with 4 on node3 without the tree; the tree is back"

# lost: shard 5 goes on; the array ends, and the collecting job finds shard 0 missing.
feed lost 5 "$lostLongFd" "$work/orig/$(cat "$work/lost/held-5")/test.dat"
plainRun lost
plainRun pending
plainRun blind
plainRun cutoff

awaitReport pending
sameAsPlain pending
grep -q 'to run again: 3$' <(told pending) || fail "pending: shard 3 was not named: $(told pending)"
say "pending: the cancelled shard 3 was named, ran, and the report and tree are the plain run's"
awaitReport changed
sameAsPlain changed
grep -q '"notEntered":1,' "$work/changed/figures.jsonl" || fail "changed: $gone is not counted as not entered"
say "changed: the report and the changed tree are the plain run's over the one list"
awaitReport blind
sameAsPlain blind
grep -q "none of the 10 folders of shard 0/6 could be entered" <(told blind) || fail "blind: not told: $(told blind)"
say "blind: the shards named for none entered ran again; the report and tree are the plain run's"
awaitReport lost
sameAsPlain lost
grep -q 'to run again: 0$' <(told lost) || fail "lost: shard 0 was not named: $(told lost)"
records=$(squeue -h -j "$lostArray" -t all 2>/dev/null | wc -l || true)
state=$(sinfo -h -n node1 -o %t)
case $state in down*) ;; *) fail "lost: node1 is $state, not down" ;; esac
say "lost: node1 $state, shard 0 named from the reports alone (the array's records left: $records); the report and tree are the plain run's"

# twice: the second array began once the first had ended; every shard has two equal reports.
awaitReport twice
bothComplete() { [ "$(told twice | grep -c 'figures.jsonl: complete')" = 2 ]; }
waitFor 30 bothComplete || fail "twice: not both collecting jobs completed: $(told twice)"
sameAsPlain twice
mapfile -t arrays < <(for f in "$work"/twice/task-*; do f=${f##*/task-}; echo "${f%-*}"; done | sort -un)
[ ${#arrays[@]} = 2 ] || fail "twice: [${arrays[*]}] ran, not two arrays"
lastEnd=$(stat -c %.9Y "$work/twice/figures-${arrays[0]}"_*.out | sort -n | tail -n 1)
firstStart=$(stat -c %.9Y "$work/twice/task-${arrays[1]}"-* | sort -n | head -n 1)
[ "$(echo "$firstStart >= $lastEnd" | bc)" = 1 ] || fail "twice: the second array began before the first ended"
reports=("$work"/twice/figures-*_*.out)
[ ${#reports[@]} = $((2 * shards)) ] || fail "twice: not two reports of each shard"
say "twice: the two arrays ran one after the other; two equal reports of each shard were taken"

# check: the checking shards found the one changed result as one plain checking run does, and
# changed nothing.
awaitReport check check
diff -r --no-dereference "$work/check-before" "$work/check/pictures" >/dev/null ||
    fail "check: the checking run changed the tree"
rm -rf "$work/plain-check" && mkdir "$work/plain-check" && cp -a "$work/check-before" "$work/plain-check/pictures"
cp -a "$work/orig/pictures.list" "$work/plain-check/"
(cd "$work/plain-check" && figures-batch --compare --warnings --json --quiet --from pictures.list -0 --shard 0/1 >check.jsonl 2>/dev/null) || true
cmp -s "$work/check/check.jsonl" "$work/plain-check/check.jsonl" ||
    fail "check: check.jsonl is not the plain checking run's: $(diff "$work/plain-check/check.jsonl" "$work/check/check.jsonl" | head -5)"
differing=$(grep '"same":false' "$work/check/check.jsonl" | grep -o '"folder":"[^"]*"' | tr '\n' ' ')
[ "$differing" = '"folder":"pictures/group3/p03" ' ] || fail "check: not p003 alone differs: $differing"
grep -q '"warnings":{' <(tail -n 1 "$work/check/check.jsonl") || fail "check: no warnings' counts"
say "check: the checking shards found the one changed result and changed nothing"

# cutoff: the node is down and its two tasks NODE_FAIL; the collecting job ran them again on
# node3. Then the cut-off tasks wake: shard 0 reads its picture as it is, shard 1 another, and
# both finish into their own files, after the report was made.
awaitReport cutoff
sameAsPlain cutoff
grep -q 'to run again: 0-1$' <(told cutoff) || fail "cutoff: shards 0-1 were not named: $(told cutoff)"
feed cutoff 0 "$cutFd0" "$work/orig/$(cat "$work/cutoff/held-0")/test.dat"
printf '2 2 \r\n####' >"$work/other.dat"
feed cutoff 1 "$cutFd1" "$work/other.dat"
for k in 0 1; do
    waitFor 20 test ! -e "/proc/${cutoffRun[k]}" || fail "cutoff: the cut-off shard $k did not end"
done
kill -CONT "$(cat "$work/slurmd-node2.pid")"
say "cutoff: the two cut-off tasks finished after the re-run; node2's slurmd goes on"
# Collecting again, as the README says once a cut-off task has finished after all.
status=0
(cd "$work/cutoff" && figures-batch --collect "$shards" figures-*_*.out >collected 2>collect.err) || status=$?
if [ "$status" != 1 ] || [ "$(cat "$work/cutoff/collected")" != 1 ]; then
    fail "cutoff: collecting again gave $status and [$(cat "$work/cutoff/collected")]: $(cat "$work/cutoff/collect.err")"
fi
grep -q "shard 1: its reports figures-.*_1.out and figures-.*_1.out differ" "$work/cutoff/collect.err" ||
    fail "cutoff: shard 1's reports not told apart: $(cat "$work/cutoff/collect.err")"
grep -q "shard 0:" "$work/cutoff/collect.err" && fail "cutoff: shard 0's equal reports refused: $(cat "$work/cutoff/collect.err")"
# No run of shard 1 is left: its reports go, and it runs again as the README says.
rm "$work/cutoff/figures.jsonl" "$work/cutoff"/figures-*_1.out
(cd "$work/cutoff" && job=$(sbatch --parsable --array=1 figures.sbatch "$shards") &&
    sbatch --parsable --dependency=afterany:"${job%%;*}" collect.sbatch figures "$shards" "${job%%;*}") >/dev/null ||
    fail "cutoff: shard 1 could not be submitted again"
awaitReport cutoff
sameAsPlain cutoff
say "cutoff: shard 0's two equal reports were taken, shard 1's refused; after its run the report and tree are the plain run's"
