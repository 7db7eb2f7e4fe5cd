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
# listed NAME STATUS FILE ARGUMENTS...: the report alone, its CRs taken out, into FILE, and the
# status checked.
listed() {
    local name=$1 status=$2 into=$3
    shift 3
    "${run[@]}" "$@" 2>/dev/null </dev/null | tr -d '\r' >"$into"
    local got=${PIPESTATUS[0]}
    [ "$got" = "$status" ] || { echo "$name: status $got, expected $status"; failures=1; }
}

# The last line of a JSON report: the summary of its list.
record='
\{"formatVersion":1,"summary":\{"shard":"[0-9]+/[0-9]+","list":"[0-9a-f]{64}","part":"[0-9a-f]{64}",[^
]*\}\}'
usage="figures-batch: .* \\(see figures-batch --help\\)"
# The system's words for a missing file differ between systems.
reason='[^
]+'

expect missingFolder 1 "missing: not entered: $reason" "$summary" -- missing
expect fileForFolder 1 "file: not entered: $reason" "$summary" -- file
expect oneFolderTwoPaths 0 'a: 1 1
\./a/: the same folder as a' "figures-batch: 2 folders: 1 complete, 0 stopped, 0 not entered, 1 named again;.*" \
    -- --all --jobs 1 a ./a/
# Two folders of two file systems with the same inode number are two folders. Two fresh tmpfs
# mounts, in a mount namespace of the case's own, number their folders alike; the one of the
# second with the first's number is renamed, which keeps its number.
if [[ $emulator != *wine* ]]; then
    mkdir one two
    twins='mount -t tmpfs -o size=64k tmpfs one && mount -t tmpfs -o size=64k tmpfs two || exit 99
mkdir one/folder && printf "1 1 \r\n#" >one/folder/test.dat
number=$(stat -c %i one/folder)
for twin in $(seq 100); do
    mkdir "two/$twin" && [ "$(stat -c %i "two/$twin")" = "$number" ] && break
done
[ "$(stat -c %i "two/$twin")" = "$number" ] || { echo "no folder of inode number $number" >&2; exit 99; }
mv "two/$twin" two/folder && printf "3 3 \r\n # ### # " >two/folder/test.dat && exec "$@"'
    if [ "$(id -u)" = 0 ]; then mount_as=(unshare -m); else mount_as=(unshare -rm); fi
    saved=("${run[@]}")
    run=("${mount_as[@]}" bash -c "$twins" twins "${run[@]}")
    expect sameNumberOtherFileSystem 0 'one/folder: 1 1
two/folder: 3 2' "figures-batch: 2 folders: 2 complete, 0 stopped, 0 not entered;.*" \
        -- --all --jobs 1 one/folder two/folder
    run=("${saved[@]}")
fi
mkdir odd
expect nameWithNewline 1 "\"odd/new\" LF \"line\": not entered: $reason" "$summary" -- $'odd/new\nline'
if [[ $emulator == *wine* ]]; then
    # Windows allows no control byte in a name: the folder cannot be made there, and the
    # batch reports it as not entered, its name escaped, whatever the list says.
    expect nameWithNewlineRuns 1 "\"odd/new\" LF \"line\": not entered: $reason" "$summary" -- --all $'odd/new\nline'
    expect jsonNameBytes 1 '\{"formatVersion":1,"folder":"odd/new\\nline","status":null,"result":null,"message":null,"code":null,"cause":null,"error":"[^"]+"\}'"$record" \
        "$summary" -- --json $'odd/new\nline'
    newlineRun="\"odd/new\" LF \"line\": not entered: $reason"
    listStatus=1
else
    picture $'odd/new\nline'
    expect nameWithNewlineRuns 0 '"odd/new" LF "line": 1 1' "$summary" -- --all $'odd/new\nline'
    expect jsonNameBytes 0 '\{"formatVersion":1,"folder":"odd/new\\nline","status":0,"result":"1 1\\r\\n","message":null,"code":null,"cause":null\}'"$record" \
        "$summary" -- --json $'odd/new\nline'
    newlineRun='"odd/new" LF "line": 1 1'
    listStatus=0
fi
expect emptyList 0 '' 'figures-batch: 0 folders: 0 complete, 0 stopped, 0 not entered;.*' -- --from /dev/null
mkdir -p noPictures/below
expect emptyTree 0 '' 'figures-batch: 0 folders: .*' -- --tree noPictures
picture rootHeld/below
printf '1 1 \r\n#' >rootHeld/test.dat
expect treeRootSlashes 0 'rootHeld: 1 1
rootHeld/below: 1 1' "$summary" -- --all --tree rootHeld//
expect missingTree 1 "missing: not entered: $reason" "$summary" -- --tree missing
expect noFolderAtAll 2 '' "$usage" --
expect shardBeyond 2 '' "$usage" -- --shard 4/4 a
expect shardOfNone 2 '' "$usage" -- --shard 0/0 a
expect shardNoNumber 2 '' "$usage" -- --shard x/2 a
expect jobsZero 2 '' "$usage" -- --jobs 0 a
expect jobsNoNumber 2 '' "$usage" -- --jobs=many a
expect unknownOption 2 '' "$usage" -- --frobnicate a
expect valueForAFlag 2 '' "figures-batch: --all takes no value \\(see figures-batch --help\\)" -- --all=yes a
expect valueForHelp 2 '' "figures-batch: --help takes no value \\(see figures-batch --help\\)" -- --help=x
expect missingValue 2 '' "$usage" -- a --from
expect unreadableList 2 '' "$usage" -- --from missing-list
expect help 0 'Usage: figures-batch .*' '' -- --help
cp "$scratch/out" "$scratch/help"
expect shortHelp 0 'Usage: figures-batch .*' '' -- -h
cmp -s "$scratch/help" "$scratch/out" || { echo "shortHelp: -h differs from --help"; failures=1; }
expect helpEndsTheLine 0 'Usage: figures-batch .*' '' -- --help --frobnicate
expect problemBeforeHelp 2 '' "figures-batch: unknown option '--frobnicate' \\(see figures-batch --help\\)" \
    -- --frobnicate --help
expect noAbbreviation 2 '' "figures-batch: unknown option '--jso' \\(see figures-batch --help\\)" -- --jso a
expect afterDoubleDash 1 "--all: not entered: $reason" "$summary" -- -- --all
# The edges of the numbers, as the program takes them: the most jobs, and parts counted in 64
# bits on every system (a 32-bit one too, whose sizes would wrap N round to 1).
expect jobsMost 0 'a: 1 1' "$summary" -- --all -j 4096 a
expect jobsBeyond 2 '' "figures-batch: --jobs takes a number from 1 to 4096, not '4097' \\(see figures-batch --help\\)" \
    -- --jobs=4097 a
expect shardBeyond32Bits 0 'b: 1 1' "$summary" -- --all --shard 1/4294967297 a b
expect shardOfMostParts 0 'a: 1 1' "$summary" -- --all --shard 0/18446744073709551615 a b
expect shardLastOfMostParts 0 '' "$summary" -- --all --shard 18446744073709551614/18446744073709551615 a b
expect shardBeyond64Bits 2 '' "$usage" -- --shard 0/18446744073709551616 a b

# Options that change each other's output, in both orders: the same output either way.
# bothOrders CASE STATUS STDOUT_PATTERN STDERR_PATTERN 'FIRST WORDS' 'SECOND WORDS' ARGUMENTS...
bothOrders() {
    local name=$1 status=$2 out=$3 err=$4 first second
    read -r -a first <<<"$5"
    read -r -a second <<<"$6"
    shift 6
    expect "$name" "$status" "$out" "$err" -- "${first[@]}" "${second[@]}" "$@"
    cp "$scratch/out" "$scratch/order"
    expect "$name reversed" "$status" "$out" "$err" -- "${second[@]}" "${first[@]}" "$@"
    cmp -s "$scratch/order" "$scratch/out" || { echo "$name: the order changes the output"; failures=1; }
}
mkdir warned
printf '1 1 \n#' >warned/test.dat
"${run[@]}" warned a b >/dev/null 2>&1
json='\{"formatVersion":1,"folder":"a","status":0,"result":"1 1\\r\\n","message":null,"code":null,"cause":null\}'$record
warnedSummary="$summary
figures-batch: folders with each warning: 1 bare-line-feed"
bothOrders jsonOverAll 0 "$json" "$summary" '--json' '--all' a
bothOrders compareAll 0 'a: 1 1; same
b: 1 1; same' "$summary" '--compare' '--all' a b
bothOrders compareJson 0 '\{"formatVersion":1,"folder":"a",.*"same":true,"untold":null\}'"$record" "$summary" '--compare' '--json' a
bothOrders warningsJson 0 '\{"formatVersion":1,"folder":"warned",.*"warnings":\["bare-line-feed"\],"fix":"1 1 \\r\\n#"\}'"$record" \
    "$warnedSummary" \
    '--warnings' '--json' warned
bothOrders warningsCompare 0 'warned: 1 1; same
  bare-line-feed: .*' "$warnedSummary" '--warnings' '--compare' warned

# Nothing from the command line reaches either output raw: names and option values with C0,
# DEL and C1 control bytes (ESC, CSI as one byte and as UTF-8) are shown in byte names.
rawBytes() { LC_ALL=C grep -qP '[^\x0a\x0d\x20-\x7e]' "$1"; }
escapes=0
# Each case: the status (2 for bad usage, 1 for a folder not entered), then the arguments,
# separated by '|'.
for words in $'2|--frob\e[2J' $'2|--from|\x9bmissing' $'2|--shard|\x9b1' $'2|--jobs|\e[1' \
    $'1|--tree|\e[2J' $'1|csi\x9b2J' $'1|x\xc2\x9b2J' $'1|del\x7f' $'1|esc\e[31m'; do
    IFS='|' read -r -a arguments <<<"$words"
    "${run[@]}" --all "${arguments[@]:1}" >"$scratch/out" 2>"$scratch/err" </dev/null
    got=$?
    [ "$got" = "${arguments[0]}" ] ||
        { echo "escapes: $(printf '%q' "$words"): status $got, expected ${arguments[0]}"; failures=1; }
    for stream in out err; do
        if rawBytes "$scratch/$stream"; then
            echo "escapes: $(printf '%q' "$words") reached standard $stream raw: $(od -c "$scratch/$stream" | head -3)"
            failures=1
        fi
    done
    grep -qE '0x(1B|9B|7F)' "$scratch/out" "$scratch/err" && escapes=$((escapes + 1))
done
# Under Wine the command line reaches the program through the locale's encoding, which turns
# bytes that are no UTF-8 into others: only that none arrives raw holds there.
if [[ $emulator != *wine* ]] && [ "$escapes" != 9 ]; then
    echo "escapes: $escapes of 9 shown in byte names"
    failures=1
fi
expect unknownOptionShown 2 '' "figures-batch: unknown option \"--frob\" 0x1B \"\\[2J\" \\(see figures-batch --help\\)" -- $'--frob\e[2J'
expect plainValueQuoted 2 '' "figures-batch: --jobs takes a number from 1 to 4096, not 'many' \\(see figures-batch --help\\)" -- --jobs many a

# Two stops with one code tell their causes apart, in the text and in the JSON.
mkdir -p causes/datFolder/test.dat
picture causes/resFolder
mkdir causes/resFolder/test.res
expect causeInWords 1 'causes/datFolder: Runtime error 005 at 0001:0003. test.dat is a folder \(status 5\)
causes/resFolder: Runtime error 005 at 0001:0004. test.res is a folder \(status 5\)' "$summary" \
    -- causes/datFolder causes/resFolder
expect causeInJson 1 '\{"formatVersion":1,"folder":"causes/resFolder","status":5,"result":null,"message":"Runtime error 005 at 0001:0004.\\r\\n","code":\{"number":5,"name":"ACCESS_DENIED","words":"access denied"\},"cause":"test.res is a folder"\}'"$record" \
    "$summary" -- --json causes/resFolder

# Names outside any one code page (Japanese, an emoji) are entered and run wherever they come
# from (the command line, a list, a tree) and reported as their UTF-8 bytes. Wine takes the
# words of the command line in the locale's encoding.
mkdir wide
picture $'wide/\xe6\x97\xa5\xe6\x9c\xac'
picture $'wide/\xf0\x9f\x98\x80'
printf '%s\n' $'wide/\xe6\x97\xa5\xe6\x9c\xac' $'wide/\xf0\x9f\x98\x80' >wideList
wideLines='wide/" 0xE6 0x97 0xA5 0xE6 0x9C 0xAC: 1 1
"wide/" 0xF0 0x9F 0x98 0x80: 1 1'
wideLines="\"$wideLines"
LC_ALL=C.UTF-8 expect wideArguments 0 "$wideLines" "$summary" -- --all --jobs 1 \
    $'wide/\xe6\x97\xa5\xe6\x9c\xac' $'wide/\xf0\x9f\x98\x80'
expect wideList 0 "$wideLines" "$summary" -- --all --from wideList
expect wideTree 0 '\{"formatVersion":1,"folder":"wide/\\u00E6\\u0097\\u00A5\\u00E6\\u009C\\u00AC","status":0,"result":"1 1\\r\\n","message":null,"code":null,"cause":null\}
\{"formatVersion":1,"folder":"wide/\\u00F0\\u009F\\u0098\\u0080","status":0,"result":"1 1\\r\\n","message":null,"code":null,"cause":null\}'"$record" \
    "$summary" -- --json --tree wide

# Both lines of a list, and NUL-separated names with a line end inside.
printf 'a\nb\n' >list
expect fromList 0 'a: 1 1
b: 1 1' "$summary" -- --all --from list
printf 'odd/new\nline\0a\0' >list0
expect fromNulList "$listStatus" "$newlineRun
a: 1 1" "$summary" -- --all -0 --from list0
expect fromNulListLong "$listStatus" "$newlineRun
a: 1 1" "$summary" -- --all --null --from list0
expect fromNulListJoined "$listStatus" "$newlineRun
a: 1 1" "$summary" -- --all --from=list0 --null
# A NUL inside a line of a list: a bad name, reported whole and not run, not folder d.
picture d
printf 'd\0/nonexistent/evil\na\n' >nulInLine
expect nulInsideLine 1 '"d" NUL "/nonexistent/evil": not entered: a bad name: it holds a NUL byte
a: 1 1' "$summary" -- --all --from nulInLine
input=nulInLine
# The shard's one folder cannot be entered: 4, for a part none of whose folders was entered.
expect nulInsideLineJson 4 '\{"formatVersion":1,"folder":"d\\u0000/nonexistent/evil","status":null,"result":null,"message":null,"code":null,"cause":null,"error":"a bad name: it holds a NUL byte"\}'"$record" \
    "$summary" -- --json --from - --shard 1/2
input=/dev/null
if [ -e d/test.res ]; then echo "nulInsideLine: folder d was run"; failures=1; fi

# A list that never ends is refused, in bounded memory, whether names end with a line end or a
# NUL (FIGURES_ADDRESS_LIMIT: a build whose runtime does not reserve more than the limit).
if [ -n "${FIGURES_ADDRESS_LIMIT:-}" ]; then
    for separator in '' -0; do
        (ulimit -v 300000 && exec "${run[@]}" $separator --from /dev/zero) >"$scratch/out" 2>"$scratch/err"
        got=$?
        if [ "$got" != 2 ] || [ "$(cat "$scratch/err")" != "figures-batch: the folder list is too large (see figures-batch --help)" ]; then
            echo "endlessList$separator: status $got, said [$(head -c 300 "$scratch/err")]"
            failures=1
        fi
    done
fi

input=list
expect fromStandardInput 0 '' "figures-batch: 2 folders: 2 complete.*" -- --from -
input=/dev/null

# The parts of a tree: every folder in exactly one part, in sorted order.
mkdir tree
for n in 3 1 4 15 9 2 6 5 35 8; do picture "tree/p$n"; done
picture tree/p1/inner
mkdir tree/empty
listed tree 0 whole --all --tree tree
for k in 0 1 2; do listed "shard $k/3" 0 "shard$k" --all --jobs 1 --shard "$k/3" --tree tree; done
cat shard0 shard1 shard2 >parts
if ! cmp -s <(sort whole) <(sort parts) || [ "$(wc -l <whole)" != 11 ]; then
    echo "shards: the three parts do not make the whole tree once: $(cat parts)"
    failures=1
fi
cp shard0 first
# --shard cuts the same part whether it comes before or after --tree.
listed shardAfterTree 0 firstLater --tree tree --jobs 1 --all --shard 0/3
cmp -s first firstLater || { echo "shardAfterTree: [$(cat firstLater)] for [$(cat first)]"; failures=1; }
# A root written with a trailing slash gives the same names.
listed treeRootSlash 0 slashed --all --tree tree/
if ! cmp -s whole slashed; then
    echo "treeRootSlash: [$(head -3 slashed)] for [$(head -3 whole)]"
    failures=1
fi
if [ "$(cut -d: -f1 first | tr '\n' ' ')" != "tree/p1 tree/p1/inner tree/p15 tree/p2 " ]; then
    echo "shards: part 0 of 3 is [$(cut -d: -f1 first | tr '\n' ' ')]"
    failures=1
fi

# A folder named more than once (the same name, another path, a link) is in one part only,
# whatever part its names would fall in one by one; and the parts are those of the sorted list
# of folders, whatever order the list gives them in.
for n in 1 2 3 4; do picture "s$n"; done
ln -s s2 sl
printf 's3\ns1\n./s2/\ns4\nsl\ns2\ns1\n' >twice
for k in 0 1; do
    listed "namedTwice $k/2" 0 "part$k" --all --jobs 3 --shard "$k/2" --from twice
    sort -o "part$k" "part$k"
done
if [ "$(cat part0)" != "./s2/: 1 1
s1: 1 1
s1: the same folder as s1
s2: the same folder as ./s2/
sl: the same folder as ./s2/" ] || [ "$(cat part1)" != "s3: 1 1
s4: 1 1" ]; then
    echo "namedTwice: the parts are [$(cat part0)] and [$(cat part1)]"
    failures=1
fi

# Two roots of one tree that overlap: every folder below the inner one runs once, the second
# name of it reported as the same folder, and both names in one part.
expect overlappingTrees 0 'tree/p1: 1 1
tree/p1: the same folder as tree/p1
tree/p1/inner: 1 1
tree/p1/inner: the same folder as tree/p1/inner
tree/p15: 1 1
tree/p2: 1 1' "figures-batch: 6 folders: 4 complete, 0 stopped, 0 not entered, 2 named again;.*" \
    -- --all --jobs 2 --shard 0/3 --tree tree --tree tree/p1

# A shard none of whose folders can be entered ends with 4, so that its task does not look
# complete; an empty part, or a batch without --shard, as before.
expect shardNoneEntered 4 "missing1: not entered: $reason
missing2: not entered: $reason" "$summary" -- --shard 0/2 missing1 missing2 missing3 missing4
expect shardSomeEntered 1 "missing: not entered: $reason" "$summary" -- --shard 0/1 a missing
expect shardEmptyPart 0 '' "figures-batch: 0 folders: .*" -- --shard 3/4 missing
expect noneEnteredUnsharded 1 "missing1: not entered: $reason" "$summary" -- missing1

# The shards' JSON reports of one list, joined: the one report of the list, byte for byte
# that of one run over it; a shard left out named to run again; the options of a run refused.
printf '%s\0' tree/p3 tree/p1 tree/p4 tree/p15 tree/gone tree/p9 tree/p2 tree/p1/inner >treeList
"${run[@]}" --json --from treeList -0 --shard 0/1 >wholeReport 2>/dev/null
for k in 0 1 2; do
    "${run[@]}" --json --from treeList -0 --shard "$k/3" >"shard$k.jsonl" 2>/dev/null
done
if [ "$(sed -n 's/.*"list":"\([0-9a-f]*\)".*/\1/p' wholeReport)" != "$(LC_ALL=C sort -z treeList | sha256sum | cut -d' ' -f1)" ]; then
    echo "listDigest: the summary's list is not the SHA-256 of the sorted names: $(tail -n 1 wholeReport)"
    failures=1
fi
expect collected 0 '.*' "figures-batch: 3 shards, 8 folders: 7 complete, 0 stopped, 1 not entered" \
    -- --collect 3 shard2.jsonl shard0.jsonl shard1.jsonl
cmp -s "$scratch/out" wholeReport || { echo "collected: not the whole list's report: $(diff wholeReport "$scratch/out" | head -5)"; failures=1; }
input=shard1.jsonl
expect collectedFromStandardInput 0 '.*' "figures-batch: 3 shards, .*" -- --quiet --collect 3 shard0.jsonl - shard2.jsonl
input=/dev/null
head -c 100 shard1.jsonl >shardCut.jsonl
expect collectAShardCut 1 '1' "figures-batch: shardCut.jsonl: its last line is cut short: a shard that did not finish; left out
figures-batch: 2 of 3 shards complete; to run again: 1" -- --collect 3 shard0.jsonl shardCut.jsonl shard2.jsonl
expect collectNoReport 2 '' "figures-batch: no report given \(--collect N REPORT...\) \(see figures-batch --help\)" -- --collect 3
expect collectWithTree 2 '' "figures-batch: --collect cannot go with --tree \(see figures-batch --help\)" -- --tree tree --collect 3 shard0.jsonl
expect collectWithJson 2 '' "figures-batch: --collect cannot go with --json \(see figures-batch --help\)" -- --collect 3 --json shard0.jsonl
expect collectNone 2 '' "figures-batch: --collect takes a number from 1 to 18446744073709551615, not '0' \(see figures-batch --help\)" -- --collect 0 shard0.jsonl
expect collectMissing 2 '' "figures-batch: cannot read 'missing.jsonl': $reason \(see figures-batch --help\)" -- --collect 1 missing.jsonl
expect folderTimeNone 2 '' "figures-batch: --folder-time takes a number from 1 to 1000000, not '0' \(see figures-batch --help\)" -- --folder-time 0 a
expect folderTimeBeyond 2 '' "$usage" -- --folder-time=1000001 a
expect folderTimeMost 0 'a: 1 1' "$summary" -- --all --folder-time 1000000 a

# The report follows the list, however the workers finish: three runs over the same folders
# print the same lines, in the list's order, a folder named twice under its first name.
mkdir many many/{1000..2499}
for n in $(seq 1000 2499); do printf '1 1 \r\n#' >"many/$n/test.dat"; done
printf 'x 3 \r\n' >many/1500/test.dat
ln -s 2400 many/1200.link
for n in $(seq 2499 -1 1000); do echo "many/$n"; done >manyList
echo many/1200.link >>manyList
for attempt in 1 2 3; do
    listed "ordered $attempt" 1 "ordered$attempt" --all --jobs 15 --from manyList
done
{
    for n in $(seq 2499 -1 1000); do
        case $n in
        1500) echo "many/1500: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number (status 106)" ;;
        *) echo "many/$n: 1 1" ;;
        esac
    done
    echo "many/1200.link: the same folder as many/2400"
} >orderedExpected
for attempt in 1 2 3; do
    if ! cmp -s "ordered$attempt" orderedExpected; then
        echo "ordered: run $attempt differs from the list's order: $(diff "ordered$attempt" orderedExpected | head -5)"
        failures=1
    fi
done

# One folder named many times holds nothing open per name: under a low descriptor limit
# every other folder still runs.
if [[ $emulator != *wine* ]]; then
    manyNames=()
    for _ in $(seq 300); do manyNames+=(a ./a a/); done
    (ulimit -n 24 && exec "${run[@]}" --jobs 2 "${manyNames[@]}" b) >"$scratch/out" 2>"$scratch/err"
    got=$?
    if [ "$got" != 0 ] || ! grep -q '^figures-batch: 901 folders: 2 complete, 0 stopped, 0 not entered, 899 named again' "$scratch/err"; then
        echo "oneFolderManyNames: status $got, said [$(head -c 300 "$scratch/err")], printed [$(head -c 300 "$scratch/out")]"
        failures=1
    fi
fi

# A folder of a tree that cannot be read, or searched, is reported, whatever lies below it; as
# the unprivileged user, since root reads every folder.
if [[ $emulator != *wine* ]] && [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    mkdir -p locked/unreadable/below locked/unsearchable/below locked/open
    for folder in locked/unreadable/below locked/unsearchable/below locked/open; do
        printf '1 1 \r\n#' >"$folder/test.dat"
    done
    chmod 0333 locked/unreadable
    chmod 0666 locked/unsearchable
    chmod 0755 "$scratch"
    cp "$program" "$scratch/batch-copy" && chmod 0755 "$scratch/batch-copy"
    chmod -R o+w locked/open
    (cd locked && setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]:0:${#run[@]}-1}" \
        "$scratch/batch-copy" --all --tree .) >"$scratch/out" 2>"$scratch/err"
    got=$?
    text=$(tr -d '\r' <"$scratch/out")
    pattern="^\./open: 1 1
\./unreadable: not entered: $reason
\./unsearchable/below: not entered: $reason\$"
    if [ "$got" != 1 ] || ! [[ $text =~ $pattern ]]; then
        echo "unsearchedTree: status $got, printed [$text], said [$(cat "$scratch/err")]"
        failures=1
    fi
    # Two roots that overlap reach the folder that cannot be read twice: one folder, reported
    # once, and in one part of the list.
    for parts in 1 2; do
        for ((k = 0; k < parts; k++)); do
            (cd locked && setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]:0:${#run[@]}-1}" \
                "$scratch/batch-copy" --all --shard "$k/$parts" --tree . --tree ./unreadable)
        done >"$scratch/out" 2>"$scratch/err"
        text=$(tr -d '\r' <"$scratch/out" | sort)
        pattern="^\./open: 1 1
\./unreadable: not entered: $reason
\./unreadable: the same folder as \./unreadable
\./unsearchable/below: not entered: $reason\$"
        if ! [[ $text =~ $pattern ]] || ! grep -q ', 1 named again' "$scratch/err"; then
            echo "overlappingRoots in $parts: printed [$text], said [$(cat "$scratch/err")]"
            failures=1
        fi
    done
    chmod 0755 locked/unreadable locked/unsearchable
fi

# A tree deeper than a path the system takes in one call, under low limits of stack and
# descriptors: every level is found and run, the deepest too (its name some 6,000 bytes long).
if [[ $emulator != *wine* ]]; then
    python3 - <<'MAKE'
import os
fd = os.open(".", os.O_RDONLY)
os.mkdir("deep", dir_fd=fd)
for level in range(3000):
    below = os.open("deep" if level == 0 else "d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = below
    os.mkdir("d", dir_fd=fd)
    picture = os.open("test.dat", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(picture, b"1 1 \r\n#")
    os.close(picture)
os.close(fd)
MAKE
    (ulimit -n 40 && ulimit -s 1024 && exec "${run[@]}" --tree deep/ --jobs 2) >"$scratch/out" 2>"$scratch/err"
    got=$?
    if [ "$got" != 0 ] || ! grep -q '^figures-batch: 3000 folders: 3000 complete' "$scratch/err"; then
        echo "deepTree: status $got, said [$(head -c 300 "$scratch/err")], printed [$(head -c 300 "$scratch/out")]"
        failures=1
    fi
    rm -rf deep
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
    got=$?
    [ "$got" = 3 ] || { echo "reportCut: status $got, expected 3"; failures=1; }
    grep -qE '^figures-batch: 3 folders: 2 complete, 1 stopped \(1 with 106\), 0 not entered; the report was cut; ' "$scratch/err" ||
        { echo "reportCut: summary [$(cat "$scratch/err")]"; failures=1; }
fi

[ "$failures" = 0 ] && echo "command_line.sh: all cases passed"
exit "$failures"
