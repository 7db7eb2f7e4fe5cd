#!/usr/bin/env bash
# The README's recipe for GNU parallel, as the README writes it but on this machine alone
# (`-S :`, parallel's own local login: a remote one needs an ssh server): the list made once,
# the shards run, one of them lost in the first round (its report cut short, as a machine lost
# leaves it), the collect step naming it, the next round running it alone, and the one report
# and the tree ending as one plain run over a copy leaves them.
# Usage: posix_parallel_recipe.sh FIGURES_BATCH README [EMULATOR]; 77 when parallel is missing.
set -u
program=$(realpath "$1")
readme=$(realpath "$2")
emulator=${3:-}
tools=$(realpath "$(dirname "$0")/../../tools")
checkerboard=$tools/checkerboard.sh
command -v parallel >/dev/null || { echo "no GNU parallel"; exit 77; }
scratch=$(mktemp -d /tmp/figures-batch-parallel-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() { echo "$*"; failures=1; }

# The README's fenced block that holds the text given.
block() { "$tools/readme_block.sh" "$readme" "$1"; }
listing=$(block ">pictures.list")
recipe=$(block "parallel -S server1,server2")
if [ -z "$listing" ] || [ -z "$recipe" ]; then echo "no parallel recipe in $readme"; exit 1; fi
recipe=${recipe//-S server1,server2/-S :}

# figures-batch as the recipe finds it on the PATH: the first run of shard 2 is lost after its
# first line.
mkdir bin
read -r -a words <<<"$emulator"
{
    echo '#!/usr/bin/env bash'
    printf 'real=(%s)\n' "$(printf '%q ' "${words[@]}" "$program")"
    # shellcheck disable=SC2016 # the wrapper's own expansions
    echo 'if [[ " $* " == *" --shard 2/"* ]] && mkdir "'"$scratch"'/lost" 2>/dev/null; then
    "${real[@]}" "$@" | head -n 1
    exit 137
fi
exec "${real[@]}" "$@"'
} >bin/figures-batch
chmod +x bin/figures-batch

mkdir -p run/pictures
for i in $(seq -w 1 40); do
    folder=run/pictures/group$((10#$i % 3))/p$i
    mkdir -p "$folder"
    case $((10#$i % 8)) in
        0) printf '3x 3' >"$folder/test.dat" ;;
        1) echo old >"$folder/test.res" && ln -s missing "$folder/test.dat" ;;
        *) "$checkerboard" $((10#$i % 7)) $((10#$i % 5 + 1)) >"$folder/test.dat" ;;
    esac
done
cp -a run plain
(cd plain && eval "$listing" && "${words[@]}" "$program" --json --quiet --from pictures.list -0 --shard 0/1 >figures.jsonl 2>/dev/null)

# The recipe, with parallel's files in the scratch folder.
(cd run && eval "$listing" && HOME=$scratch PATH=$scratch/bin:$PATH bash -c "$recipe") >recipe.out 2>&1 ||
    fail "the recipe failed: $(tail -n 5 recipe.out)"
[ -d lost ] || fail "no shard was lost: the wrapper was not run"
cmp -s run/figures.jsonl plain/figures.jsonl ||
    fail "the report is not the plain run's: $(diff plain/figures.jsonl run/figures.jsonl 2>&1 | head -5)"
diff -r --no-dereference -x 'figures*' -x collected -x shards plain run >tree.diff 2>&1 ||
    fail "the trees differ: $(head -5 tree.diff)"
again=$(cd run && echo figures-2-*.out)
[ "$again" = figures-2-2.out ] || fail "the second round ran [$again], not shard 2 alone"
grep -q 'figures-1-2.out: no summary at its end' recipe.out ||
    fail "the lost report is not told: $(cat recipe.out)"

[ "$failures" = 0 ] && echo "posix_parallel_recipe.sh: the recipe ends as one plain run"
exit "$failures"
