#!/usr/bin/env python3
"""What snapshots.py says of a kept copy that differs: each row changes examples/bars's current
output in one place, as a stale or edited copy would, and the report must name that place with
both sides; the current output itself must pass.

    snapshots_test.py EXPLAIN [EMULATOR_WORDS]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snapshots  # noqa: E402

# (output, the kept form's text, what the copy holds instead, words the report must hold)
ROWS = [
    ("explain.json", '"offset": 2,', '"offset": 3,',
     ["at header.columns.offset:", "kept: 3", "now:  2"]),
    ("explain.json", '"bytes": "2",', '"bytes": "\\u0032",',
     ["at header.rows.bytes:", 'kept: "\\u0032"', 'now:  "2"']),
    ("explain.json", '      "restarts": 1,\n', "",
     ["at figures[0].restarts: only now: 1"]),
    ("explain.json", '"upSteps": 0,', '"upSteps": 0,\n      "more": [1,2],',
     ["at figures[0].more: only kept: [1,2]"]),
    ("explain.json", "[1,1],\n        [1,2]\n", "[1,1]\n",
     ["at figures[0].cells[1]: only now (kept 1 items, now 2): [1,2]"]),
    ("explain.json", '"rows": 2,\n  "columns": 5,', '"columns": 5,\n  "rows": 2,',
     ["the keys in another order", '"rows"', '"columns"']),
    ("explain.json", '\n  "status"', '\n "status"', ["laid out otherwise", "--renew"]),
    ("explain.svg", 'x="68.0"', 'x="68.5"',
     ["svg/text[2] (line 12 kept, 12 now): attribute x: kept '68.5', now '68.0'"]),
    ("explain.svg", ' font-size="13"', ' font-size="13" opacity="1"',
     ["svg/text[2]", "attribute opacity: kept '1', now (none)"]),
    ("explain.svg", "result 2 1<", "result 2 2<",
     ["svg/text (line 11 kept, 11 now): its text:", "result 2 2'", "result 2 1'"]),
    ("explain.svg", '<rect width="100%" height="100%" fill="white"/>\n', "",
     ["kept <text> at svg/text where now <rect> at svg/rect"]),
    ("explain.svg", 'fill="white" stroke', "fill='white' stroke",
     ["the same elements, written otherwise", "-<marker id=\"first\"", "+<marker id=\"first\""]),
    ("explain.svg", "</svg>\n", "", ["not XML", "+</svg>"]),
    ("explain.txt", "  column count:", "X column count:",
     ["--- kept", "+++ now", "-X column count:", "+  column count:"]),
]


def main():
    explain = os.path.abspath(sys.argv[1])
    emulator = sys.argv[2].split() if len(sys.argv) > 2 else []
    now_of, _ = snapshots.outputs(explain, emulator,
                                  os.path.join(snapshots.PROJECT, "examples", "bars"))
    failures = 0
    for name, now in now_of.items():
        found = snapshots.compared(name, snapshots.kept_form(name, now), now)
        if found:
            failures += 1
            print(f"{name}: the current output itself is reported:\n{found}")
    for name, old, new, words in ROWS:
        kept = snapshots.kept_form(name, now_of[name]).decode("latin-1")
        if kept.count(old) < 1:
            failures += 1
            print(f"{name}: {old!r} is not in the output any more; choose another place")
            continue
        changed = kept.replace(old, new, 1).encode("latin-1")
        found = snapshots.compared(name, changed, now_of[name]) or ""
        missing = [word for word in words if word not in found]
        if missing:
            failures += 1
            print(f"{name} with {old!r} as {new!r}: the report lacks {missing}:\n{found}\n")
    print(f"{len(ROWS)} changed copies reported" if not failures else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
