#!/usr/bin/env bash
# figures-batch on bad input and at the edges of its command line: folders that cannot be
# entered, a folder named twice, odd names, empty lists, bad options, and the parts of a tree.
# Usage: command_line.sh FIGURES_BATCH [EMULATOR]
set -u
program=$(realpath "$1")
emulator=${2:-}
scratch=$(mktemp -d /tmp/figures-batch-cli-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
read -r -a run <<<"$emulator"
run+=("$program")

picture() { mkdir -p "$1" && printf '1 1 \r\n#' >"$1/test.dat"; }
picture a
picture b
: >file

# expect CASE STATUS STDOUT_PATTERN STDERR_PATTERN -- ARGUMENTS...: the patterns are extended
# regular expressions over the whole of each output ('' for an empty one). Standard input is
# the file $input.
input=/dev/null
expect() {
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    "${run[@]}" "$@" >"$scratch/out" 2>"$scratch/err" <"$input"
    local got=$?
    if [ "$got" != "$status" ]; then echo "$name: status $got, expected $status"; failures=1; fi
    local text
    text=$(tr -d '\r' <"$scratch/out")
    if ! [[ "$text" =~ ^$out$ ]]; then echo "$name: printed [$text], expected /$out/"; failures=1; fi
    text=$(tr -d '\r' <"$scratch/err")
    if ! [[ "$text" =~ ^$err$ ]]; then echo "$name: said [$text], expected /$err/"; failures=1; fi
}

summary='figures-batch: [0-9]+ folders?: .*folders per second'
usage="figures-batch: .*
Try 'figures-batch --help'."
# The system's words for a missing file differ between systems.
reason='[^
]+'

expect missingFolder 1 "missing: not entered: $reason" "$summary" -- missing
expect fileForFolder 1 "file: not entered: $reason" "$summary" -- file
expect oneFolderTwoPaths 0 'a: 1 1
\./a/: the same folder as a' "figures-batch: 2 folders: 1 complete, 0 stopped, 0 not entered, 1 named again;.*" \
    -- --all --jobs 1 a ./a/
mkdir odd
expect nameWithNewline 1 "odd/new\\\\nline: not entered: $reason" "$summary" -- $'odd/new\nline'
if [[ $emulator == *wine* ]]; then
    # Windows allows no control byte in a name: the folder cannot be made there, and the
    # batch reports it as not entered, its name escaped, whatever the list says.
    expect nameWithNewlineRuns 1 "odd/new\\\\nline: not entered: $reason" "$summary" -- --all $'odd/new\nline'
    expect jsonNameBytes 1 '\{"folder":"odd/new\\nline","status":null,"result":null,"message":null,"error":"[^"]+"\}' \
        "$summary" -- --json $'odd/new\nline'
    newlineRun="odd/new\\\\nline: not entered: $reason"
    listStatus=1
else
    picture $'odd/new\nline'
    expect nameWithNewlineRuns 0 'odd/new\\nline: 1 1' "$summary" -- --all $'odd/new\nline'
    expect jsonNameBytes 0 '\{"folder":"odd/new\\nline","status":0,"result":"1 1\\r\\n","message":null\}' \
        "$summary" -- --json $'odd/new\nline'
    newlineRun='odd/new\\nline: 1 1'
    listStatus=0
fi
expect emptyList 0 '' 'figures-batch: 0 folders: 0 complete, 0 stopped, 0 not entered;.*' -- --from /dev/null
mkdir -p noPictures/below
expect emptyTree 0 '' 'figures-batch: 0 folders: .*' -- --tree noPictures
expect missingTree 1 "missing: not entered: $reason" "$summary" -- --tree missing
expect noFolderAtAll 2 '' "$usage" --
expect shardBeyond 2 '' "$usage" -- --shard 4/4 a
expect shardOfNone 2 '' "$usage" -- --shard 0/0 a
expect shardNoNumber 2 '' "$usage" -- --shard x/2 a
expect jobsZero 2 '' "$usage" -- --jobs 0 a
expect jobsNoNumber 2 '' "$usage" -- --jobs=many a
expect unknownOption 2 '' "$usage" -- --frobnicate a
expect valueForAFlag 2 '' "figures-batch: --all takes no value
Try 'figures-batch --help'." -- --all=yes a
expect valueForHelp 2 '' "figures-batch: --help takes no value
Try 'figures-batch --help'." -- --help=x
expect missingValue 2 '' "$usage" -- a --from
expect unreadableList 2 '' "$usage" -- --from missing-list
expect help 0 'Usage: figures-batch .*' '' -- --help
expect afterDoubleDash 1 "--all: not entered: $reason" "$summary" -- -- --all

# Both lines of a list, and NUL-separated names with a line end inside.
printf 'a\nb\n' >list
expect fromList 0 'a: 1 1
b: 1 1|b: 1 1
a: 1 1' "$summary" -- --all --from list
printf 'odd/new\nline\0a\0' >list0
expect fromNulList "$listStatus" "$newlineRun
a: 1 1|a: 1 1
$newlineRun" "$summary" -- --all -0 --from list0
input=list
expect fromStandardInput 0 '' "figures-batch: 2 folders: 2 complete.*" -- --from -
input=/dev/null

# The parts of a tree: every folder in exactly one part, in sorted order.
mkdir tree
for n in 3 1 4 15 9 2 6 5 35 8; do picture "tree/p$n"; done
picture tree/p1/inner
mkdir tree/empty
"${run[@]}" --all --tree tree 2>/dev/null | tr -d '\r' >whole
for k in 0 1 2; do "${run[@]}" --all --jobs 1 --shard "$k/3" --tree tree 2>/dev/null | tr -d '\r'; done >parts
if ! cmp -s <(sort whole) <(sort parts) || [ "$(wc -l <whole)" != 11 ]; then
    echo "shards: the three parts do not make the whole tree once: $(cat parts)"
    failures=1
fi
"${run[@]}" --all --jobs 1 --shard 0/3 --tree tree 2>/dev/null | tr -d '\r' >first
if [ "$(cut -d: -f1 first | tr '\n' ' ')" != "tree/p1 tree/p1/inner tree/p15 tree/p2 " ]; then
    echo "shards: part 0 of 3 is [$(cut -d: -f1 first | tr '\n' ' ')]"
    failures=1
fi

# A report that cannot be written ends the batch with 3 and the cause, the runs in progress
# ending as they would; a broken pipe is no signal that ends it. A closed standard output is
# found before it is opened on nothing.
picture stop
printf 'x 1 \r\n#' >stop/test.dat
if [[ $emulator != *wine* ]]; then
    # report CASE HOW ARGUMENTS...: HOW is full, closed or pipe.
    report() {
        local name=$1 how=$2 got
        shift 2
        case $how in
            full)
                "${run[@]}" "$@" >/dev/full 2>"$scratch/err"
                got=$?
                ;;
            closed)
                "${run[@]}" "$@" >&- 2>"$scratch/err"
                got=$?
                ;;
            pipe)
                # A pipe whose reading end is closed before the batch starts.
                rm -f "$scratch/fifo" && mkfifo "$scratch/fifo"
                exec {both}<>"$scratch/fifo" {writing}>"$scratch/fifo" {both}<&-
                "${run[@]}" "$@" >&"$writing" 2>"$scratch/err"
                got=$?
                exec {writing}>&-
                ;;
        esac
        [ "$got" = 3 ] || { echo "$name: status $got, expected 3"; failures=1; }
        grep -qE '^figures-batch: (the report )?cannot (be written|write) to standard output: .+$' "$scratch/err" ||
            { echo "$name: no cause in [$(cat "$scratch/err")]"; failures=1; }
    }
    for how in full closed pipe; do
        report "json-$how" "$how" --json a b stop
        report "failures-$how" "$how" --jobs 1 a stop
        report "help-$how" "$how" --help
    done
    "${run[@]}" --json a b stop >/dev/full 2>"$scratch/err"
    grep -qE '^figures-batch: 3 folders: 2 complete, 1 stopped \(1 with 106\), 0 not entered; the report was cut; ' "$scratch/err" ||
        { echo "reportCut: summary [$(cat "$scratch/err")]"; failures=1; }
fi

[ "$failures" = 0 ] && echo "command_line.sh: all cases passed"
exit "$failures"
