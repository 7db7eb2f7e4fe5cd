#!/usr/bin/env bash
# figures-explain's output can be trusted: names and arguments reach the terminal with their
# control bytes escaped, a drawing never destroys the picture or an old drawing and keeps the
# old drawing's permissions, and a report or drawing that cannot be written has a status and a
# message of its own. The cases come in three parts, each a test of its own that can run beside
# the others.
#   output_safety.sh PART EXPLAIN [EMULATOR]      PART: names, drawings, unwritable or all
set -u
part=$1
shift
read -r -a emulator <<<"${2:-}"
explain=("${emulator[@]}" "$1")
# Under Wine four cases are Linux's alone: Windows moves a drawing over the link's own name and
# has no permission bits, Wine's server opens files outside the test's mount namespace, and the
# launcher hands a closed output the null device.
wine=0
[[ "${2:-}" == *wine_run* ]] && wine=1
work=$(mktemp -d /tmp/figures-explain-output-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '2 5 \r\n##  #    #' >test.dat
cp test.dat picture.bak

# Names and arguments, whatever bytes they hold.
names() {
    # Clean output: whatever the names and arguments hold, no control byte but LF is written, with
    # colour off. Each hostile byte string goes in as a picture name, an unknown option, a --color
    # value and a --svg name (in a missing folder, so that the failure names it).
    # tr leaves what is neither LF nor printable ASCII; no interpreter starts for each output.
    only_line_feeds() {
        [ "$(LC_ALL=C tr -d '\n -~' <"$1" | wc -c)" = 0 ]
    }
    hostile=(
        $'\e[2J'                    # clears the screen
        $'\e]52;c;aGVsbG8=\a'       # sets the clipboard
        $'bell\a'                   # BEL
        $'line\nfeed'               # LF
        $'csi\x9b2J'                # the one-byte CSI
        $'del\x7f'                  # DEL
        $'high\xff\xa0\x80'          # bytes above 0x7F that are not UTF-8
        $'utf8\xc3\xa9'              # UTF-8, shown by its bytes as well
    )
    # Each with its status: a missing picture, a folder in its place (which a warning names),
    # three usage errors and a drawing not written.
    for name in "${hostile[@]}"; do
        shown=$(printf '%q' "$name")
        mkdir -p -- "folder/$name"
        for arguments in "1 --color=never PICTURE" "1 --color=never folder/PICTURE" \
            "2 --color=never --unknown-PICTURE test.dat" \
            "2 --color=PICTURE test.dat" "3 --color=never --svg missing/PICTURE.svg test.dat" \
            "2 --color=never test.dat PICTURE"; do
            read -r want arguments <<<"$arguments"
            read -r -a words <<<"$arguments"
            words=("${words[@]//PICTURE/$name}")
            "${explain[@]}" "${words[@]}" >out 2>err </dev/null
            status=$?
            [ "$status" = "$want" ] || fail "$shown in '$arguments': status $status, expected $want"
            only_line_feeds out || fail "$shown in '$arguments': a control byte on standard output"
            only_line_feeds err || fail "$shown in '$arguments': a control byte on standard error"
            [ -s out ] || [ -s err ] || fail "$shown in '$arguments': nothing written at all"
        done
    done
    # Cells of every byte from DEL up: the report shows them, never writes them.
    python3 -c 'import sys; sys.stdout.buffer.write(b"8 16 \r\n" + bytes(range(127, 255)))' >high.dat
    "${explain[@]}" --color=never high.dat >out 2>err </dev/null
    status=$?
    [ "$status" = 1 ] || fail "cells 0x7F to 0xFE: status $status, expected 1 (control cells)"
    only_line_feeds out || fail "cells 0x7F to 0xFE: a byte above 0x7E on standard output"
    # A plain name stays as it is.
    "${explain[@]}" --color=never test.dat >out 2>&1
    status=$?
    [ "$status" = 0 ] || fail "plain name: status $status, expected 0"
    grep -q '^Picture file: test.dat (16 bytes)$' out || fail "plain name: $(head -1 out)"
    "${explain[@]}" --color=never $'a\e[2Jb.dat' >out 2>&1
    status=$?
    [ "$status" = 1 ] || fail "escaped name: status $status, expected 1 (no such picture)"
    grep -qF 'Picture file: "a" 0x1B "[2Jb.dat"' out || fail "escaped name: $(head -1 out)"
}

# Drawings that must not destroy what is there.
drawings() {
    # --svg targets that name the picture itself are refused, and the picture is left as it was.
    ln test.dat hard.dat
    ln -s test.dat link.dat
    mkdir sub
    for target in test.dat ./test.dat sub/../test.dat hard.dat link.dat; do
        "${explain[@]}" --svg "$target" test.dat >out 2>err
        status=$?
        [ "$status" = 2 ] || fail "--svg $target: status $status, expected 2"
        grep -q 'would replace the picture' err || fail "--svg $target: $(cat err)"
        [ -s out ] && fail "--svg $target: a report was printed all the same"
        cmp -s test.dat picture.bak || fail "--svg $target: the picture was changed"
    done
    "${explain[@]}" --svg test.dat - <test.dat >out 2>err
    [ $? = 2 ] || fail "--svg onto the picture as standard input: not refused"
    cmp -s test.dat picture.bak || fail "--svg onto standard input's file: the picture was changed"

    # A drawing through a link replaces the file the link leads to, and the link stays.
    if [ "$wine" = 0 ]; then
        printf 'old' >real.svg
        ln -s real.svg drawing.svg
        "${explain[@]}" --svg drawing.svg test.dat >/dev/null 2>err || fail "--svg through a link: $(cat err)"
        [ -L drawing.svg ] || fail "--svg through a link: the link is gone"
        grep -q '^<svg ' real.svg || fail "--svg through a link: the linked file holds no drawing"
        ls -a | grep -q '^\.real\.svg\.' && fail "--svg through a link: a temporary file is left"

        # The drawing is made anew beside the old one: it takes the old file's permissions, whatever
        # the umask, and a new drawing takes 0666 less the umask.
        for case in "022 new 644" "077 new 600" "022 600 600" "077 644 644"; do
            read -r mask before want <<<"$case"
            rm -f mode.svg
            if [ "$before" != new ]; then
                printf 'old' >mode.svg
                chmod "$before" mode.svg
            fi
            (umask "$mask" && "${explain[@]}" --svg mode.svg test.dat >/dev/null 2>err) ||
                fail "--svg over $before, umask $mask: $(cat err)"
            grep -q '^<svg ' mode.svg || fail "--svg over $before, umask $mask: no drawing"
            got=$(stat -c %a mode.svg)
            [ "$got" = "$want" ] || fail "--svg over $before, umask $mask: mode $got, expected $want"
        done

        # A file with another name is written in place, so that both names give the new one.
        printf 'old drawing, longer than nothing' >twin.svg
        ln twin.svg twin2.svg
        before=$(stat -c %i twin.svg)
        "${explain[@]}" --svg twin.svg test.dat >/dev/null 2>err || fail "--svg over a file of two names: $(cat err)"
        [ "$(stat -c %i twin.svg)" = "$before" ] || fail "--svg over a file of two names: replaced, not written in place"
        grep -q '^<svg ' twin2.svg || fail "--svg over a file of two names: the other name has no drawing"
        [ "$(tail -c 7 twin2.svg)" = '</svg>' ] || fail "--svg over a file of two names: old bytes left after the drawing"

        # Written by root, a file of another owner keeps its owner, group and mode.
        if [ "$(id -u)" = 0 ]; then
            printf 'old' >owned.svg
            chown 65534:65534 owned.svg
            chmod 640 owned.svg
            "${explain[@]}" --svg owned.svg test.dat >/dev/null 2>err || fail "--svg over nobody's file: $(cat err)"
            got=$(stat -c '%u:%g %a' owned.svg)
            [ "$got" = "65534:65534 640" ] || fail "--svg over nobody's file, as root: $got, expected 65534:65534 640"
            grep -q '^<svg ' owned.svg || fail "--svg over nobody's file, as root: no drawing"
        fi

        # A file of one's own that may be written, in a folder that may not, is told so in words,
        # and is left as it was (root, who may write any folder, runs it as nobody).
        mkdir locked
        printf 'old' >locked/walk.svg
        chmod 644 locked/walk.svg
        as_user=()
        if [ "$(id -u)" = 0 ]; then
            as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
            chown 65534:65534 locked/walk.svg
            chmod 755 "$work"
        fi
        chmod 555 locked
        "${as_user[@]}" "${explain[@]}" --svg locked/walk.svg test.dat >out 2>err
        status=$?
        [ "$status" = 3 ] || fail "--svg in a folder that may not be written: status $status, expected 3"
        grep -q "^figures-explain: cannot write the drawing 'locked/walk.svg': the file may be written but its folder may not, and the new file that takes its place is made there (Permission denied)$" err ||
            fail "--svg in a folder that may not be written: $(cat err)"
        [ "$(cat locked/walk.svg)" = old ] || fail "--svg in a folder that may not be written: the file was changed"
        chmod 755 locked

        # The fix: written as the drawing is, over the picture only when named as it.
        printf '2 5\r\n##  #    #' >mistaken.dat
        cp mistaken.dat mistaken.bak
        ln mistaken.dat mistaken-hard.dat
        ln -s mistaken.dat mistaken-link.dat
        for target in ./mistaken.dat sub/../mistaken.dat mistaken-hard.dat mistaken-link.dat; do
            "${explain[@]}" --fix "$target" mistaken.dat >out 2>err
            status=$?
            [ "$status" = 2 ] || fail "--fix $target: status $status, expected 2"
            grep -q 'would replace the picture; name the picture itself' err || fail "--fix $target: $(cat err)"
            cmp -s mistaken.dat mistaken.bak || fail "--fix $target: the picture was changed"
        done
        rm mistaken-hard.dat
        chmod 640 mistaken.dat
        "${explain[@]}" --fix mistaken.dat mistaken.dat >out 2>err
        status=$?
        [ "$status" = 0 ] || fail "--fix over the picture named: status $status, expected 0: $(cat err)"
        [ "$(cat mistaken.dat)" = "$(printf '2 5 \r\n##  #    #')" ] || fail "--fix over the picture named: $(od -c mistaken.dat)"
        [ "$(stat -c %a mistaken.dat)" = 640 ] || fail "--fix over the picture named: mode $(stat -c %a mistaken.dat)"
        "${explain[@]}" --fix - mistaken.bak >fixed.out 2>err || fail "--fix -: $(cat err)"
        cmp -s fixed.out mistaken.dat || fail "--fix -: $(od -c fixed.out)"
    fi

    # An old drawing on a full file system stays as it was; the failure is status 3 with its cause.
    full_disk() {
        mkdir full
        mount -t tmpfs -o size=64k tmpfs full || return 1
        printf 'old drawing' >full/walk.svg
        head -c 1M /dev/zero >full/filler 2>/dev/null
        "${explain[@]}" --svg full/walk.svg test.dat >out 2>err
        echo "status $?" >>err
        cp full/walk.svg walk.after
        ls -a full >listing
        umount full
    }
    export -f full_disk
    # A drawing onto a file of another file system with the picture's inode number replaces no
    # picture: it is written. Two fresh tmpfs mounts number their files alike.
    other_file_system() {
        mkdir picture drawing
        mount -t tmpfs -o size=64k tmpfs picture && mount -t tmpfs -o size=64k tmpfs drawing || return 1
        cp test.dat picture/test.dat
        local number twin
        number=$(stat -c %i picture/test.dat)
        for twin in $(seq 100); do
            printf 'old' >"drawing/$twin.svg"
            [ "$(stat -c %i "drawing/$twin.svg")" = "$number" ] && break
        done
        if [ "$(stat -c %i "drawing/$twin.svg")" = "$number" ]; then
            "${explain[@]}" --svg "drawing/$twin.svg" picture/test.dat >out 2>err
            echo "status $?" >>err
        else
            echo "no file of inode number $number" >err
        fi
        cp "drawing/$twin.svg" twin.after
        cp picture/test.dat picture.after
        umount picture drawing
    }
    export -f other_file_system
    export explain_words="${explain[*]}"
    if [ "$(id -u)" = 0 ]; then mount_as=(unshare -m); else mount_as=(unshare -rm); fi
    if [ "$wine" = 1 ]; then
        :
    elif "${mount_as[@]}" true 2>/dev/null; then
        "${mount_as[@]}" bash -c "explain=(\$explain_words); full_disk" ||
            fail "a full tmpfs: could not be made"
        grep -q '^status 3$' err || fail "a full tmpfs: $(cat err)"
        grep -q "^figures-explain: cannot write the drawing 'full/walk.svg': No space left on device$" err ||
            fail "a full tmpfs: message $(head -1 err)"
        [ "$(cat walk.after)" = 'old drawing' ] || fail "a full tmpfs: the old drawing was changed"
        grep -q '^\.walk\.svg\.' listing && fail "a full tmpfs: a temporary file is left"
        [ -s out ] && fail "a full tmpfs: a report was printed all the same"
        cmp -s test.dat picture.bak || fail "a full tmpfs: the picture was changed"
        rm -f err
        "${mount_as[@]}" bash -c "explain=(\$explain_words); other_file_system" ||
            fail "another file system: two tmpfs mounts could not be made"
        grep -q '^status 0$' err || fail "--svg onto another file system's file of the picture's number: $(cat err)"
        grep -q '^<svg ' twin.after || fail "--svg onto another file system's file of the picture's number: no drawing"
        cmp -s picture.after picture.bak || fail "--svg onto another file system: the picture was changed"
    else
        fail "a full tmpfs: no mount namespace for one (unshare -m as root or unshare -rm)"
    fi
}

# Outputs that cannot be written.
unwritable_outputs() {
    # A report, help or version that cannot be written: status 3 and the cause, no usage hint.
    # A pipe whose reader has gone is a failure to tell too, never a signal (141).
    # unwritable NAME MESSAGE full|closed|pipe ARGUMENTS...
    unwritable() {
        local name=$1 message=$2 output=$3
        shift 3
        [ "$output" != full ] && [ "$wine" = 1 ] && return
        if [ "$output" = full ]; then
            "${explain[@]}" "$@" >/dev/full 2>err
        elif [ "$output" = pipe ]; then
            python3 -c 'import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
status = subprocess.call(sys.argv[1:], stdout=writer)
sys.exit(status if status >= 0 else 128 - status)' "${explain[@]}" "$@" 2>err
        else
            "${explain[@]}" "$@" >&- 2>err
        fi
        local status=$?
        [ "$status" = 3 ] || fail "$name: status $status, expected 3"
        grep -qx "figures-explain: cannot write $message" err || fail "$name: $(cat err)"
    }
    # The cause is in the system's own words: Windows (Wine) has its own for a full disk.
    full="No space left on device"
    [ "$wine" = 1 ] && full="Disk full"
    unwritable "report to a full device" "the report: $full" full test.dat
    unwritable "JSON to a closed output" "the report: Bad file descriptor" closed --json test.dat
    unwritable "help to a full device" "the help: $full" full --help
    unwritable "help to a closed output" "the help: Bad file descriptor" closed -h
    unwritable "report into a closed pipe" "the report: Broken pipe" pipe test.dat
    unwritable "help into a closed pipe" "the help: Broken pipe" pipe --help
    unwritable "version to a full device" "the version: $full" full --version
    unwritable "version to a closed output" "the version: Bad file descriptor" closed --version
}

case $part in
    names | drawings) "$part" ;;
    unwritable) unwritable_outputs ;;
    all) names; drawings; unwritable_outputs ;;
    *)
        echo "no part '$part' of the output cases (names, drawings, unwritable or all)"
        exit 2
        ;;
esac

[ "$failures" = 0 ] && echo "every output case of '$part' passed"
[ "$failures" = 0 ]
