#!/usr/bin/env bash
# figures-explain --svg makes a well-formed SVG that rsvg-convert renders, for every shipped
# example; and the drawing of examples/bars in doc/ is the current one.
#   svg_renders.sh EXPLAIN [EMULATOR] PROJECT
set -u
read -r -a emulator <<<"${2:-}"
explain=("${emulator[@]}" "$1")
project=$3
work=$(mktemp -d /tmp/figures-explain-svg-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# drawn NAME STATUS FOLDER ARGUMENTS...: figures-explain run in FOLDER, its report left out,
# and its status checked; every picture drawn here is clean, so that is 0 where it can be read.
drawn() {
    local name=$1 want=$2 folder=$3 status
    shift 3
    (cd "$folder" && "${explain[@]}" "$@" >/dev/null)
    status=$?
    [ "$status" = "$want" ] || fail "$name: status $status, expected $want"
}

# The drawings are made first and parsed by one interpreter at the end; each line of checks
# names a drawing, what must hold of it (svg: an SVG root; title: the title starts with the
# name; parses: well-formed only), the name and how to show it in a failure.
checks=()
for example in "$project"/examples/*/; do
    name=$(basename "$example")
    drawn "$name" 0 "$example" --svg "$work/$name.svg"
    checks+=("$work/$name.svg" svg "" "$name")
done
# A name with the bytes XML gives a meaning comes out in the title as itself. Windows allows no
# < > or " in a name: there the picture cannot be opened (a stop, status 1), and the title
# still names it.
odd='a&b<c>"d'"'"'e.dat'
cp "$project/examples/bars/test.dat" "$work/$odd"
oddStatus=0
[[ "${emulator[*]}" == *wine* ]] && oddStatus=1
drawn "a name with & < > \" '" "$oddStatus" "$work" --svg "$work/odd-name.svg" "$odd"
checks+=("$work/odd-name.svg" title "$odd" "a name with & < > \" '")
# Names with control bytes, DEL and bytes that are not UTF-8 (where the system allows them)
# still give a well-formed drawing, rendered below with the rest.
if [[ "${emulator[*]}" != *wine* ]]; then
    for bytes in $'ctl\x01\x1b[2J' $'del\x7f' $'high\xff\x80\x9b' $'half\xc3'; do
        number=$((${number:-0} + 1))
        cp "$project/examples/bars/test.dat" "$work/$bytes.dat"
        drawn "$(printf %q "$bytes")" 0 "$work" --svg "$work/bytes-$number.svg" "$bytes.dat"
        checks+=("$work/bytes-$number.svg" parses "" "$(printf %q "$bytes")")
    done
fi
problems=$(python3 -c '
import sys, xml.etree.ElementTree as tree
SVG = "{http://www.w3.org/2000/svg}"
words = sys.argv[1:]
for at in range(0, len(words), 4):
    path, want, name, shown = words[at:at + 4]
    try:
        root = tree.parse(path).getroot()
    except (OSError, tree.ParseError):
        print(f"{shown}: not a well-formed SVG")
        continue
    if want == "svg" and root.tag != SVG + "svg":
        print(f"{shown}: not a well-formed SVG")
    elif want == "title":
        title = root.find(SVG + "text")
        if title is None or not "".join(title.itertext()).startswith(name + ":"):
            print(f"{shown} is not given back in the title")
' "${checks[@]}") || fail "the drawings could not be checked"
while IFS= read -r problem; do [ -z "$problem" ] || fail "$problem"; done <<<"$problems"
drawn doc/bars.svg 0 "$project/examples/bars" --svg "$work/bars-now.svg"
cmp -s "$work/bars-now.svg" "$project/doc/bars.svg" ||
    fail "doc/bars.svg is not what figures-explain draws now (regenerate it, see HACKING.md)"

if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert (Debian's librsvg2-bin) is not installed: rendering not checked"
    [ "$failures" = 0 ] && exit 77
    exit 1
fi
for svg in "$work"/*.svg; do
    rsvg-convert -o "${svg%.svg}.png" "$svg" 2>"$work/err" || fail "$(basename "$svg"): $(cat "$work/err")"
    [ "$(head -c 8 "${svg%.svg}.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$(basename "$svg"): no PNG rendered"
done
[ "$failures" = 0 ] && echo "every drawing is well formed and renders"
[ "$failures" = 0 ]
