#!/usr/bin/env bash
# Permission refusals on the real system. Root passes every permission check, so as root the
# program runs as the unprivileged user nobody, from a copy in a folder that user can reach.
set -u
program=$1
scratch=$(mktemp -d /tmp/figures-perm-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$program" "$scratch/figures"
failures=0

# check CASE MESSAGE STATUS RESULT: runs the program in $scratch/CASE and compares the stop
# message (printf format), the exit status and what test.res holds afterwards.
check() {
    local folder=$scratch/$1
    local -a runner=()
    [ "$(id -u)" = 0 ] && runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    (cd "$folder" && "${runner[@]}" ../figures >"$scratch/out" 2>"$scratch/err" </dev/null)
    local status=$?
    printf "$2" >"$scratch/want"
    if ! cmp -s "$scratch/out" "$scratch/want"; then
        echo "$1: printed $(od -An -c "$scratch/out"), expected $(od -An -c "$scratch/want")"
        failures=1
    fi
    if [ "$status" != "$3" ]; then echo "$1: status $status, expected $3"; failures=1; fi
    if [ -s "$scratch/err" ]; then echo "$1: wrote to standard error"; failures=1; fi
    local result
    result=$(cat "$folder/test.res" 2>/dev/null || echo '<missing>')
    if [ "$result" != "$4" ]; then echo "$1: test.res holds [$result], expected [$4]"; failures=1; fi
}

# A folder the user may write in, with files it may not touch.
prepare() {
    mkdir "$scratch/$1"
    chmod 777 "$scratch/$1"
}

prepare readOnlyResult
printf '1 1 \r\n#' >"$scratch/readOnlyResult/test.dat"
printf 'old' >"$scratch/readOnlyResult/test.res"
chmod 444 "$scratch/readOnlyResult/test.res"
check readOnlyResult 'Runtime error 005 at 0001:0004.\r\n' 5 old

prepare unreadablePicture
printf '1 1 \r\n#' >"$scratch/unreadablePicture/test.dat"
chmod 000 "$scratch/unreadablePicture/test.dat"
printf 'old' >"$scratch/unreadablePicture/test.res"
chmod 666 "$scratch/unreadablePicture/test.res"
check unreadablePicture 'Runtime error 005 at 0001:0003.\r\n' 5 old

prepare folderNotWritable
printf '0 0' >"$scratch/folderNotWritable/test.dat"
chmod 555 "$scratch/folderNotWritable"
check folderNotWritable 'Runtime error 005 at 0001:0004.\r\n' 5 '<missing>'

[ "$failures" = 0 ] && echo "permission cases passed"
exit "$failures"
