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

for example in "$project"/examples/*/; do
    name=$(basename "$example")
    (cd "$example" && "${explain[@]}" --svg "$work/$name.svg" >/dev/null)
    python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot(); sys.exit(r.tag != "{http://www.w3.org/2000/svg}svg")' \
        "$work/$name.svg" || fail "$name: not a well-formed SVG"
done
# A name with the bytes XML gives a meaning comes out in the title as itself.
odd='a&b<c>"d'"'"'e.dat'
cp "$project/examples/bars/test.dat" "$work/$odd"
(cd "$work" && "${explain[@]}" --svg "$work/odd-name.svg" "$odd" >/dev/null)
python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot(); title = "".join(r.find("{http://www.w3.org/2000/svg}text").itertext()); sys.exit(not title.startswith(sys.argv[2] + ":"))' \
    "$work/odd-name.svg" "$odd" || fail "a name with & < > \" ' is not given back in the title"
# Names with control bytes, DEL and bytes that are not UTF-8 (where the system allows them)
# still give a well-formed drawing, rendered below with the rest.
if [[ "${emulator[*]}" != *wine* ]]; then
    for bytes in $'ctl\x01\x1b[2J' $'del\x7f' $'high\xff\x80\x9b' $'half\xc3'; do
        number=$((${number:-0} + 1))
        cp "$project/examples/bars/test.dat" "$work/$bytes.dat"
        (cd "$work" && "${explain[@]}" --svg "$work/bytes-$number.svg" "$bytes.dat" >/dev/null)
        python3 -c 'import sys, xml.etree.ElementTree as t; t.parse(sys.argv[1])' \
            "$work/bytes-$number.svg" 2>/dev/null || fail "$(printf %q "$bytes"): not a well-formed SVG"
    done
fi
(cd "$project/examples/bars" && "${explain[@]}" --svg "$work/bars-now.svg" >/dev/null)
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
