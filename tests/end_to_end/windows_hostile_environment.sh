#!/usr/bin/env bash
# What a caller can leave a Windows run: closed standard handles, and a test.dat that leads round
# a loop of links or to a device that is not there.
source "$(dirname "$0")/common.bash" "$@"

# closedRun CASE CLOSED MESSAGE STATUS RESULT: runs the program with standard input closed, and
# standard output too when CLOSED is inputAndOutput, and compares. The status is the code all
# the same, and the message is on standard output wherever that is open.
closedRun() {
    : >"$scratch/out"
    if [ "$2" = input ]; then
        (cd "$scratch/$1" && exec ../figures <&- >"$scratch/out" 2>"$scratch/err")
    else
        (cd "$scratch/$1" && exec ../figures <&- >&- 2>"$scratch/err")
    fi
    compare "$1" "$3" "$4" "$5" $?
}

for closed in input inputAndOutput; do
    message() { [ "$closed" = input ] && printf '%s' "$1"; }

    prepare "${closed}ClosedMissingPicture"
    closedRun "${closed}ClosedMissingPicture" "$closed" \
        "$(message 'Runtime error 002 at 0001:0003.\r\n')" 2 '<missing>'

    prepare "${closed}ClosedMalformedHeader"
    printf '3x 3' >"$scratch/${closed}ClosedMalformedHeader/test.dat"
    closedRun "${closed}ClosedMalformedHeader" "$closed" \
        "$(message 'Runtime error 106 at 0001:0005.\r\n')" 106 ''
done

# A name that cannot be resolved, here a link to itself, is a path not found, as on Linux.
prepare pictureLinkLoop
ln -s test.dat "$scratch/pictureLinkLoop/test.dat"
check pictureLinkLoop 'Runtime error 003 at 0001:0003.\r\n' 3 '<missing>'

# A link to a device that the system does not have: the system's error number (433) would show
# as 177, a device code, so it is a general failure.
missingDevice pictureMissingDevice 'Runtime error 162 at 0001:0003.\r\n' 162

finish
