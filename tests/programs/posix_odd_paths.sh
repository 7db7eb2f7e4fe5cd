#!/usr/bin/env bash
# Paths at their edges: one that runs through a regular file (ENOTDIR) in every place a program
# takes a path, a tree walked from the root of its file system (figures-batch in a chroot of a
# small tree), and more lists and trees than the limit of open files allows at once.
#   posix_odd_paths.sh FIGURES EXPLAIN BATCH [EMULATOR]
source "$(dirname "$0")/common.bash" "$@"

# expect CASE STATUS OUT_PATTERN ERR_PATTERN -- COMMAND...: the status, and extended regular
# expressions that standard output and standard error must each hold somewhere ('' for
# anything).
expect() {
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    "$@" >out 2>err </dev/null
    expectStatus "$name" "$status" $?
    [ -z "$out" ] || grep -qE -- "$out" out || fail "$name: printed [$(head -c 300 out)], expected /$out/"
    [ -z "$err" ] || grep -qE -- "$err" err || fail "$name: said [$(head -c 300 err)], expected /$err/"
}

# A path through a regular file: each program tells the system's refusal where it takes one.
: >file
picture good
printf 'file/x\n' >throughFile.list
mkdir linkedPicture linkedResult
ln -s ../file/x linkedPicture/test.dat
picture linkedResult && ln -s ../file/x linkedResult/test.res
notDir='Not a directory'
expect figuresPictureLink 3 '^Runtime error 003 at 0001:0003\.' '' -- \
    sh -c 'cd linkedPicture && exec "$@"' figures "${figures[@]}"
expect figuresResultLink 3 '^Runtime error 003 at 0001:0004\.' '' -- \
    sh -c 'cd linkedResult && exec "$@"' figures "${figures[@]}"
expect batchFolder 1 "^file/x: not entered: $notDir$" '' -- "${batch[@]}" file/x
expect batchFolderSlash 1 "^file/: not entered: $notDir$" '' -- "${batch[@]}" file/
expect batchListedFolder 1 "^file/x: not entered: $notDir$" '' -- "${batch[@]}" --from throughFile.list
expect batchJson 1 "^\\{\"formatVersion\":1,\"folder\":\"file/x\",.*\"error\":\"$notDir\"\\}$" '' -- "${batch[@]}" --json file/x
expect batchList 2 '' "^figures-batch: cannot read 'file/list': $notDir \\(see figures-batch --help\\)$" -- "${batch[@]}" --from file/list
expect batchTree 1 "^file/x: not entered: $notDir$" '' -- "${batch[@]}" --tree file/x
expect batchTreeFile 1 "^file: not entered: $notDir$" '' -- "${batch[@]}" --tree file
expect batchPictureLink 1 '^linkedPicture: Runtime error 003 at 0001:0003\. .*\(status 3\)$' '' -- \
    "${batch[@]}" linkedPicture
expect explainPicture 1 'figures stops: "Runtime error 003 at 0001:0003\."' '' -- \
    "${explain[@]}" --color=never file/x
expect explainPictureJson 1 '"status":3,' '' -- "${explain[@]}" --json file/x
# The picture cannot be read, but the drawing of its stop can be made.
expect explainDrawsAStop 1 '' '' -- "${explain[@]}" --svg stop.svg file/x
grep -q '^<text [^>]*>file/x: Runtime error 003 at 0001:0003\.</text>$' stop.svg ||
    fail "explainDrawsAStop: no drawing of the stop: $(head -c 300 stop.svg)"
for target in file/x.svg file/; do
    expect "explainDrawing $target" 3 '' \
        "^figures-explain: cannot write the drawing '$target': $notDir$" -- \
        "${explain[@]}" --svg "$target" good/test.dat
    [ -s out ] && fail "explainDrawing $target: a report was printed all the same"
done

# More lists and trees than open files allowed at once: each is read and let go before the
# next, so that all of them count.
lists=()
trees=()
for n in $(seq 40); do
    picture "tree$n/below"
    printf 'good\n' >"list$n"
    lists+=(--from "list$n")
    trees+=(--tree "tree$n")
done
expect manyLists 0 '' '^figures-batch: 40 folders: 1 complete, 0 stopped, 0 not entered, 39 named again;' -- \
    sh -c 'ulimit -n 16 && exec "$@"' batch "${batch[@]}" --jobs 1 "${lists[@]}"
expect manyTrees 0 '' '^figures-batch: 40 folders: 40 complete, 0 stopped, 0 not entered;' -- \
    sh -c 'ulimit -n 16 && exec "$@"' batch "${batch[@]}" --jobs 1 "${trees[@]}"
expect manyListsParted 0 '' '^figures-batch: 40 folders: 1 complete, 0 stopped, 0 not entered, 39 named again;' -- \
    sh -c 'ulimit -n 16 && exec "$@"' batch "${batch[@]}" --jobs 1 --shard 0/1 "${lists[@]}"

# A tree walked from the root: figures-batch in a chroot of a small tree holding it and the
# libraries it loads. The root's folders are named from "/", never "//", the root's own
# picture included.
if [ ${#emulator[@]} -gt 0 ]; then
    echo "rootTree: skipped, the emulator cannot be run inside the small tree"
elif ldd "${batch[0]}" | grep -q 'lib[a-z]*san\.'; then
    echo "rootTree: skipped, a sanitizer's runtime needs /proc, which the small tree has not"
else
    mkdir -p root/bin root/a/b root/empty root/stop
    printf '1 1 \r\n#' >root/test.dat
    printf '1 1 \r\n#' >root/a/test.dat
    printf '1 1 \r\n#' >root/a/b/test.dat
    printf 'x 1 \r\n#' >root/stop/test.dat
    program=${batch[0]}
    cp "$program" root/bin/figures-batch
    for library in $(ldd "$program" | grep -o '/[^ ]*'); do
        mkdir -p "root$(dirname "$library")" && cp "$library" "root$library"
    done
    if [ "$(id -u)" = 0 ]; then inRoot=(chroot root); else inRoot=(unshare -r chroot root); fi
    if "${inRoot[@]}" /bin/figures-batch --help >/dev/null 2>&1; then
        expect rootTree 1 '' '^figures-batch: 4 folders: 3 complete, 1 stopped' -- \
            "${inRoot[@]}" /bin/figures-batch --all --tree /
        [ "$(tr -d '\r' <out)" = "/: 1 1
/a: 1 1
/a/b: 1 1
/stop: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number (status 106)" ] ||
            fail "rootTree: printed [$(cat out)]"
        expect rootTreeSlashes 1 '' '' -- "${inRoot[@]}" /bin/figures-batch --json --tree //
        [ "$(grep -o '"folder":"[^"]*"' out | tr '\n' ' ')" = '"folder":"/" "folder":"/a" "folder":"/a/b" "folder":"/stop" ' ] ||
            fail "rootTreeSlashes: printed [$(cat out)]"
        expect rootFolders 0 '' '' -- "${inRoot[@]}" /bin/figures-batch --all / // /a/..
        [ "$(tr -d '\r' <out)" = "/: 1 1
//: the same folder as /
/a/..: the same folder as /" ] || fail "rootFolders: printed [$(cat out)]"
    else
        fail "rootTree: no chroot of the small tree here (chroot as root, or unshare -r chroot)"
    fi
fi

finish
