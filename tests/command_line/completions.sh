#!/usr/bin/env bash
# The bash completions of figures-explain and figures-batch, loaded into bash and run on a table
# of command lines being written: the options, each option's value and the operands offered.
#   completions.sh COMPLETIONS_FOLDER
set -u
completions=$(realpath "$1")
scratch=$(mktemp -d /tmp/figures-completions-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir pics pics2 ./-dash
: >list.txt
: >walk.svg
: >p.dat
failures=0

for program in figures-explain figures-batch; do
    # shellcheck source=/dev/null
    source "$completions/$program"
    registered=$(complete -p "$program" 2>&1)
    if [ "$registered" != "complete -F _${program//-/_} $program" ]; then
        echo "$program: registered as [$registered]"
        failures=1
    fi
done

# offered LINE EXPECTED: what completing the end of LINE offers (sorted, one space apart).
# The line is split into words as bash splits it by default: at spaces, with "=" a word of its
# own (so that "--color=" ends in the word "=", and "--color " in an empty one).
offered() {
    local line=$1 expected=$2 words=()
    read -r -a words <<<"${line//=/ = }"
    [[ $line == *" " ]] && words+=("")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    "_${words[0]//-/_}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
    if [ "$got" != "$expected" ]; then
        echo "[$line]: offered [$got], expected [$expected]"
        failures=1
    fi
}

everything='-dash list.txt p.dat pics pics2 walk.svg'
offered 'figures-batch --j' '--jobs --json'
offered 'figures-batch -' '--all --collect --compare --folder-time --from --help --jobs --json --null --quiet --shard --tree --version --warnings -0 -h -j -q'
offered 'figures-batch p' 'pics pics2'
offered 'figures-batch ' '-dash pics pics2'
offered 'figures-batch pics --q' '--quiet'
offered 'figures-batch --tree ' '-dash pics pics2'
offered 'figures-batch --tree=pics' 'pics pics2'
offered 'figures-batch --from ' "$everything"
offered 'figures-batch --from=' "$everything"
offered 'figures-batch --from=l' 'list.txt'
offered 'figures-batch -j ' ''
offered 'figures-batch --jobs=' ''
offered 'figures-batch --shard ' ''
offered 'figures-batch --folder-time=' ''
offered 'figures-batch --collect 6 ' "$everything"
offered 'figures-batch --collect=6 l' 'list.txt'
offered 'figures-batch --collect 6 -- -' '-dash'
offered 'figures-batch -j 4 ' '-dash pics pics2'
offered 'figures-batch --from=list.txt p' 'pics pics2'
# "--" ends the options, but not as the value of one.
offered 'figures-batch -- -' '-dash'
offered 'figures-batch --from -- --a' '--all'
offered 'figures-batch --all=' ''

offered 'figures-explain --co' '--color --color='
offered 'figures-explain --color=' 'always auto never'
offered 'figures-explain --color=a' 'always auto'
# --color takes its value only after "=": the next word is the picture.
offered 'figures-explain --color ' "$everything"
offered 'figures-explain --steps ' 'all'
offered 'figures-explain --steps=a' 'all'
offered 'figures-explain --svg w' 'walk.svg'
offered 'figures-explain --svg --js' ''
offered 'figures-explain --json p' 'p.dat pics pics2'
offered 'figures-explain -' '--color --color= --help --json --steps --svg --version -h'
offered 'figures-explain -- -' '-dash'

[ "$failures" = 0 ] && echo "completions.sh: all cases passed"
exit "$failures"
