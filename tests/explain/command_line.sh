#!/usr/bin/env bash
# figures-explain's command line: options, usage errors, exit statuses, colour, and that it
# writes nothing but what it is asked to.
#   command_line.sh EXPLAIN [EMULATOR]
set -u
read -r -a emulator <<<"${2:-}"
explain=("${emulator[@]}" "$1")
work=$(mktemp -d /tmp/figures-explain-cli-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect NAME STATUS STDERR_LINES -- ARGUMENTS: the status, and how many lines went to stderr.
expect() {
    local name=$1 status=$2 errors=$3
    shift 4
    "${explain[@]}" "$@" >out 2>err </dev/null
    local got=$?
    [ "$got" = "$status" ] || fail "$name: status $got, expected $status"
    [ "$(wc -l <err)" = "$errors" ] || fail "$name: stderr $(cat err)"
}

printf '2 5 \r\n##  #    #' >clean.dat
printf '2 5\n##  #\n    #\n' >warned.dat
mkdir folder

expect "clean picture" 0 0 -- clean.dat
grep -q 'test.res: "2" SP "1" CR LF' out || fail "clean picture: no result line in the report"
expect "warned picture" 1 0 -- warned.dat
grep -q 'bare-line-feed' out || fail "warned picture: no warning"
printf '2 5 \r\n##  #    #\r\n' >noted.dat
expect "a note alone" 0 0 -- noted.dat
grep -q 'trailing-line-end (note)' out || fail "a note alone: not told as a note"
expect "missing picture" 1 0 -- missing.dat
grep -q 'Runtime error 002 at 0001:0003.' out || fail "missing picture: not the run's stop"
expect "folder as picture" 1 0 -- folder
grep -q 'Runtime error 005 at 0001:0003.' out || fail "folder: not the run's stop"
grep -q 'picture-is-folder' out || fail "folder: no warning of it"
expect "JSON" 0 0 -- --json clean.dat
python3 -c 'import json,sys; d=json.load(open("out")); sys.exit(d["result"] != "2 1\r\n")' ||
    fail "JSON: not an object with the result"
expect "help" 0 0 -- --help
grep -q '^Usage: figures-explain' out || fail "help: no usage line"
cp out help.out
expect "short help" 0 0 -- -h
cmp -s out help.out || fail "short help: -h differs from --help"
expect "help ends the line" 0 0 -- --help --frobnicate
cmp -s out help.out || fail "help ends the line: not the help"
expect "version" 0 0 -- --version
grep -Eq '^figures-explain [0-9]+\.[0-9]+\.[0-9]+$' out || fail "version: $(cat out)"

expect "unknown option" 2 1 -- --frobnicate clean.dat
[ "$(cat err)" = "figures-explain: unknown option '--frobnicate' (see figures-explain --help)" ] ||
    fail "unknown option: $(cat err)"
expect "problem before help" 2 1 -- --frobnicate --help
expect "no abbreviation" 2 1 -- --jso clean.dat
expect "value for a flag" 2 1 -- --json=yes clean.dat
[ "$(cat err)" = "figures-explain: --json takes no value (see figures-explain --help)" ] ||
    fail "value for a flag: $(cat err)"
expect "two pictures" 2 1 -- clean.dat warned.dat
expect "bad colour" 2 1 -- --color=sometimes clean.dat
expect "bad step count" 2 1 -- --steps=some clean.dat
expect "step count missing" 2 1 -- --steps
expect "svg without a file" 2 1 -- --svg
expect "svg into a missing folder" 3 1 -- --svg nowhere/walk.svg clean.dat
grep -q "nowhere/walk.svg" err || fail "unwritable svg: the message does not name the file"
[ -s out ] && fail "unwritable svg: a report was printed all the same"

# --fix: the statuses, and standard output for the fix alone.
printf '2 5 \r\n##  #' >short.dat
expect "fix written" 0 0 -- --fix fixed.dat warned.dat
[ "$(cat fixed.dat)" = "$(printf '2 5 \r\n##  #    #\n')" ] || fail "fix written: $(od -c fixed.dat)"
grep -q '  fix: the corrected picture' out || fail "fix written: the report does not tell it"
expect "fix on standard output" 0 0 -- --fix - warned.dat
cmp -s out fixed.dat || fail "fix on standard output: $(od -c out)"
"${explain[@]}" --fix=- - <warned.dat >out 2>err
[ $? = 0 ] && cmp -s out fixed.dat || fail "fix of standard input: $(od -c out) $(cat err)"
# A pipe's size is unknown: the end its reads found tells where the picture ends.
cat warned.dat | "${explain[@]}" --fix - - >out 2>err
[ $? = 0 ] && cmp -s out fixed.dat || fail "fix of a pipe: $(od -c out) $(cat err)"
cat short.dat | "${explain[@]}" --fix - - >out 2>err
[ $? = 1 ] && [ ! -s out ] && grep -q '^figures-explain: no fix for standard input: ' err ||
    fail "no fix of a pipe: $(cat err)"
expect "no fix" 1 0 -- --fix nofix.dat short.dat
[ -e nofix.dat ] && fail "no fix: a file was written"
grep -q '  fix: none, since the cells after the header are 5' out || fail "no fix: $(cat out)"
expect "no fix on standard output" 1 2 -- --fix - short.dat
[ -s out ] && fail "no fix on standard output: $(cat out)"
expect "fix without a file" 2 1 -- --fix
expect "fix and JSON on standard output" 2 1 -- --json --fix - warned.dat
expect "fix of a missing picture" 1 0 -- --fix nofix.dat missing.dat
[ -e nofix.dat ] && fail "fix of a missing picture: a file was written"
# A SUB and a tab from an editor, mended together, and the fix offered for its result.
printf '\x1a2 5 \r\n\t##  #    #' >two.dat
expect "two mistakes mended at once" 0 0 -- --fix - two.dat
[ "$(cat out)" = "$(printf '2 5 \r\n##  #    #')" ] || fail "two mistakes mended at once: $(od -c out)"

# - is standard input, a pipe or a file.
"${explain[@]}" - <clean.dat >out 2>err
[ $? = 0 ] && grep -q 'Picture file: standard input (16 bytes)' out &&
    grep -q 'test.res: "2" SP "1" CR LF' out || fail "standard input from a file: $(head -1 out)"
cat clean.dat | "${explain[@]}" - >out 2>err
[ $? = 0 ] && grep -q '^Picture file: standard input$' out &&
    grep -q 'test.res: "2" SP "1" CR LF' out || fail "standard input from a pipe: $(head -1 out)"

# The text shows 12 steps of a figure, or as many as asked for.
printf '1 20 \r\n####################' >long.dat
expect "twelve steps" 0 0 -- long.dat
grep -q '^    12\. ' out && ! grep -q '^    13\. ' out &&
    grep -q '^    \.\.\. and 8 steps more (--steps all shows every step)$' out ||
    fail "twelve steps: $(grep -c '^    [0-9]' out) shown"
expect "every step" 0 0 -- --steps all long.dat
grep -q '^    20\. ' out && ! grep -q 'steps more' out || fail "every step: $(grep -c '^    [0-9]' out) shown"
expect "three steps" 0 0 -- --steps=3 long.dat
grep -q '^    3\. ' out && ! grep -q '^    4\. ' out || fail "three steps: $(grep -c '^    [0-9]' out) shown"
expect "no step" 0 0 -- --steps 0 long.dat
! grep -q '^    1\. ' out && grep -q '^    \.\.\. and 20 steps more' out || fail "no step: $(grep -c '^    [0-9]' out) shown"
# A count beyond any figure's steps is every step, also beyond 64 bits.
expect "steps beyond 64 bits" 0 0 -- --steps 18446744073709551617 long.dat
grep -q '^    20\. ' out && ! grep -q 'steps more' out || fail "steps beyond 64 bits: $(grep -c '^    [0-9]' out) shown"

# Options given twice, or that change each other's output, in both orders: the last count of
# steps and the last colour count; JSON takes neither.
expect "steps, then all" 0 0 -- --steps 3 --steps all long.dat
grep -q '^    20\. ' out || fail "steps, then all: $(grep -c '^    [0-9]' out) shown"
expect "all, then steps" 0 0 -- --steps all --steps 3 long.dat
grep -q '^    3\. ' out && ! grep -q '^    4\. ' out || fail "all, then steps: $(grep -c '^    [0-9]' out) shown"
expect "JSON" 0 0 -- --json long.dat
cp out json.out
for words in '--json --steps 3' '--steps 3 --json' '--json --color=always' '--color --json'; do
    read -r -a arguments <<<"$words"
    expect "$words" 0 0 -- "${arguments[@]}" long.dat
    cmp -s out json.out || fail "$words: not the JSON of --json alone"
done

# A standard input that the caller closed is no picture, even with the null device in its place.
# (Wine's launcher hands a closed one the null device before the program starts.)
if [[ "${2:-}" != *wine_run* ]]; then
    "${explain[@]}" - <&- >out 2>err
    [ $? = 1 ] && grep -q 'Runtime error 006 at 0001:0003.' out ||
        fail "closed standard input: $(grep -A2 Outcome out)"
fi

# The interrupt key while the picture still arrives ends it as it ends figures: 255, no report.
if [[ "${2:-}" != *wine_run* ]]; then
    mkfifo arriving.dat
    "${explain[@]}" arriving.dat >out 2>err &
    pid=$!
    exec 7>arriving.dat
    printf '2 5 ' >&7
    sleep 0.5
    kill -INT "$pid"
    wait "$pid"
    status=$?
    exec 7>&-
    [ "$status" = 255 ] && [ ! -s out ] || fail "interrupt: status $status, $(head -c 200 out)"
    rm -f arriving.dat
fi

# A folder named - beside the picture on standard input is no concern of the picture's.
mkdir ./-
"${explain[@]}" --json - <clean.dat >out 2>err
[ $? = 0 ] && ! grep -q 'picture-is-folder' out || fail "standard input beside a folder -: $(cat out)"
rmdir ./-

# The default picture is test.dat here, and test.res is never created or touched.
cp clean.dat test.dat
expect "default picture" 0 0 --
grep -q 'Picture file: test.dat' out || fail "default picture: not test.dat"
[ -e test.res ] && fail "test.res was created"
printf 'old' >test.res
expect "old result" 0 0 --
[ "$(cat test.res)" = old ] || fail "test.res was changed"

# Colour: only on request, on a terminal, and never under NO_COLOR unless asked for.
esc=$(printf '\033')
expect "colour always" 0 0 -- --color=always clean.dat
grep -q "$esc" out || fail "colour always: no colour"
expect "colour alone" 0 0 -- --color clean.dat
grep -q "$esc" out || fail "colour alone: no colour"
expect "colour never" 0 0 -- --color=never clean.dat
grep -q "$esc" out && fail "colour never: colour"
expect "colour never, then always" 0 0 -- --color=never --color clean.dat
grep -q "$esc" out || fail "colour never, then always: no colour"
expect "colour always, then never" 0 0 -- --color --color=never clean.dat
grep -q "$esc" out && fail "colour always, then never: colour"
# --color takes its value only after "=": a word after it is the picture.
expect "colour and a picture named never" 1 0 -- --color never
grep -q "Picture file$esc\[0m: never" out || fail "colour and a picture named never: $(head -1 out)"
expect "colour auto into a file" 0 0 -- clean.dat
grep -q "$esc" out && fail "colour auto: colour into a file"
# On a terminal the colours' own sequences are looked for: Wine's console, which a Windows build
# gets there, moves the cursor with sequences of its own, and passes the colours on only when
# the program has turned on the console's virtual-terminal mode.
colour="$esc\[[0-9;]*m"
if command -v script >/dev/null; then
    # onTerminal NAME [VARIABLE=VALUE...]: the report of clean.dat on a terminal, into tty.out;
    # script gives back the program's status.
    onTerminal() {
        local name=$1
        shift
        env "$@" script -qec "${explain[*]} clean.dat" /dev/null >tty.out </dev/null
        local got=$?
        [ "$got" = 0 ] || fail "$name: status $got on a terminal, expected 0"
    }
    onTerminal "colour auto"
    grep -q "$colour" tty.out || fail "colour auto: no colour on a terminal"
    onTerminal NO_COLOR NO_COLOR=1
    grep -q "$colour" tty.out && fail "NO_COLOR: colour on a terminal"
    onTerminal "an empty NO_COLOR" NO_COLOR=
    grep -q "$colour" tty.out || fail "an empty NO_COLOR: no colour on a terminal"
fi

[ "$failures" = 0 ] && echo "all command-line cases passed"
[ "$failures" = 0 ]
