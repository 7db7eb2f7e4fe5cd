# Shared by the scripts that run every program over one fixture: a scratch folder, the programs
# (each a command, through the emulator where there is one) and the failures counted.
#   source common.bash FIGURES EXPLAIN BATCH [EMULATOR]
set -u
read -r -a emulator <<<"${4:-}"
figures=("${emulator[@]}" "$(realpath "$1")")
explain=("${emulator[@]}" "$(realpath "$2")")
batch=("${emulator[@]}" "$(realpath "$3")")
scratch=$(mktemp -d /tmp/figures-programs-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# picture FOLDER...: folders holding a picture that completes with "3 2".
picture() {
    local folder
    for folder; do
        mkdir -p "$folder" && printf '3 3 \r\n # ### # ' >"$folder/test.dat"
    done
}

# expectStatus NAME WANT GOT: the status a run ended with.
expectStatus() { [ "$3" = "$2" ] || fail "$1: status $3, expected $2"; }

finish() {
    [ "$failures" = 0 ] && echo "$(basename "$0"): all cases passed"
    exit $((failures > 0))
}
