# Shared by the end-to-end scripts: a scratch folder with a copy of the program, and a check of
# one run's message, exit status and test.res. Usage: source common.bash PROGRAM [EMULATOR]
#
# With an EMULATOR (a command such as Wine or qemu-user with its options, for a program built for
# another system), "figures" in the scratch folder is a script that runs the copy through it.
set -u
program=$1
scratch=$(mktemp -d /tmp/figures-e2e-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# Reachable by the unprivileged user that permission cases run as.
chmod 755 "$scratch"
emulator=${2:-}
if [ -n "$emulator" ]; then
    copy=$scratch/figures-program${program##*/figures}
    cp "$program" "$copy"
    # An emulator that is a script of the project's comes along too, so that the unprivileged
    # user of the permission cases reaches it wherever the project lies.
    read -r launcher options <<<"$emulator"
    if [ -f "$launcher" ]; then
        cp "$launcher" "$scratch/emulator"
        chmod 755 "$scratch/emulator"
        launcher=$scratch/emulator
    fi
    printf '#!/bin/sh\nexec %s %s "%s" "$@"\n' "$launcher" "${options:-}" "$copy" >"$scratch/figures"
    chmod 755 "$scratch/figures"
else
    cp "$program" "$scratch/figures"
fi

# native: true when the program runs directly on this system, so that the system calls strace
# shows are its own and not an emulator's.
native() { [ -z "$emulator" ]; }
failures=0
runner=()  # a command that runs the program, such as setpriv with its options
args=()    # the program's arguments

# prepare CASE: a fresh folder for the case, writable by anyone.
prepare() {
    mkdir "$scratch/$1"
    chmod 777 "$scratch/$1"
}

# check CASE MESSAGE STATUS RESULT: runs the program in the case's folder with standard input
# from /dev/null and compares the message (a printf format), the exit status and what test.res
# holds afterwards ('<missing>' when there is none, '<link>' for a symbolic link, which is not
# read, since it may lead to an endless device). Standard error must stay empty.
check() {
    local folder=$scratch/$1
    (cd "$folder" && "${runner[@]}" ../figures "${args[@]}" >"$scratch/out" 2>"$scratch/err" </dev/null)
    compare "$@" $?
}

# compare CASE MESSAGE STATUS RESULT ACTUAL_STATUS: the comparison part of check, for runs
# started in other ways.
compare() {
    local folder=$scratch/$1
    printf "$2" >"$scratch/want"
    if ! cmp -s "$scratch/out" "$scratch/want"; then
        echo "$1: printed $(od -An -c "$scratch/out"), expected $(od -An -c "$scratch/want")"
        failures=1
    fi
    if [ "$5" != "$3" ]; then echo "$1: status $5, expected $3"; failures=1; fi
    if [ -s "$scratch/err" ]; then echo "$1: wrote to standard error: $(cat "$scratch/err")"; failures=1; fi
    local result
    if [ -L "$folder/test.res" ]; then
        result='<link>'
    elif [ -f "$folder/test.res" ]; then
        result=$(cat "$folder/test.res")
    else
        result='<missing>'
    fi
    if [ "$result" != "$4" ]; then echo "$1: test.res holds [$result], expected [$4]"; failures=1; fi
}

# interruptWhileArriving CASE: runs the program ("${runner[@]}" ../figures) on a FIFO test.dat
# that delivers an incomplete header and then waits, presses the interrupt key once test.res
# exists, and compares: status 255, no message, test.res empty. A program deaf to the key is
# ended after two seconds, which fails the case.
interruptWhileArriving() {
    local folder=$scratch/$1
    mkfifo "$folder/test.dat"
    (cd "$folder" && exec "${runner[@]}" ../figures >"$scratch/out" 2>"$scratch/err" </dev/null) &
    local pid=$!
    exec 3>"$folder/test.dat"
    printf '3 ' >&3
    for _ in $(seq 100); do [ -e "$folder/test.res" ] && break; sleep 0.05; done
    sleep 0.1
    kill -INT "$pid"
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    local status=$?
    exec 3>&-
    compare "$1" '' 255 '' "$status"
}

# missingDevice CASE MESSAGE STATUS: a test.dat that links to a device the system does not have
# (a device number that no driver takes), checked as the case expects; said to be skipped where
# no device node can be made.
missingDevice() {
    prepare "$1"
    if mknod "$scratch/$1.node" c 4000 0 2>/dev/null; then
        ln -s "../$1.node" "$scratch/$1/test.dat"
        check "$1" "$2" "$3" '<missing>'
    else
        echo "$1: skipped, no device node can be made here"
    fi
}

finish() {
    [ "$failures" = 0 ] && echo "$(basename "$0"): all cases passed"
    exit "$failures"
}
