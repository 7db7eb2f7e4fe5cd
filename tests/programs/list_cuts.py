#!/usr/bin/env python3
"""Lists that are cut at a bound, each with exactly the bound's count and with one more, in every
form that shows them: a warning's named control cells (3), its rows short of bytes (3) and its
bytes (24) in figures-explain's text, JSON and drawing; the steps shown of a figure (12) and the
figures whose sizes are recorded (127) in the text, against the JSON's whole lists; the line
skip's bytes the JSON lists (256); and figures-batch's bytes of a test.res on disk (64) in its
text and JSON.

    list_cuts.py FIGURES EXPLAIN BATCH EMULATOR_WORDS
"""
import json
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outputs import (Programs, drawing, expected_status, json_warnings,  # noqa: E402
                     text_warnings)

programs = Programs(sys.argv[1:])
problems = []


def isolated_cells(count):
    """A picture of count figures of one cell each, 30 to a row with an empty row between."""
    rows = []
    while count > 0:
        taken = min(30, count)
        rows += [(b"# " * taken).ljust(60), b" " * 60]
        count -= taken
    return b"%d 60 \r\n" % len(rows) + b"".join(rows)


# A warning's words at a cut: the picture, the warning and what its text must match and must not
# (regular expressions), in the text report, the JSON and the drawing alike.
WARNING_CUTS = [
    ("3 control cells", b"1 3 \r\n\x01\x02\x03", "control-cell",
     r"\(0x01 at row 1, column 1, 0x02 at row 1, column 2, 0x03 at row 1, column 3\)", r"\.\.\."),
    ("4 control cells", b"1 4 \r\n\x01\x02\x03\x04", "control-cell",
     r"\(0x01 at row 1, column 1, 0x02 at row 1, column 2, 0x03 at row 1, column 3, \.\.\.\)",
     r"0x04"),
    ("3 short rows", b"3 3 \r\n#\r\n#\r\n#", "line-end-in-picture",
     r"; row 3 \(offset 12\) has 1, so add 2 spaces at its end$", r"more"),
    ("4 short rows", b"4 3 \r\n#\r\n#\r\n#\r\n#", "line-end-in-picture",
     r"; row 3 \(offset 12\) has 1, so add 2 spaces at its end; and 1 row more$",
     r"row 4 \("),
    ("24 bytes left over", b"1 1 \r\n#" + b"x" * 24, "data-left-over",
     r'\("x{24}" at offsets 7 to 30\)', r"more\)"),
    ("25 bytes left over", b"1 1 \r\n#" + b"x" * 25, "data-left-over",
     r'\("x{24}" \.\.\. \(1 more\) at offsets 7 to 31\)', r"x{25}"),
]


def explained(folder, picture):
    """figures-explain's text, JSON and drawing of the picture, each run's status checked."""
    path = os.path.join(folder, "test.dat")
    with open(path, "wb") as out:
        out.write(picture)
    drawn = os.path.join(folder, "walk.svg")
    runs = [programs.run(programs.explain + arguments, folder)
            for arguments in (["--color=never"], ["--json"], ["--svg", drawn, "--json"])]
    report = json.loads(runs[1].stdout)
    want = expected_status(report)
    statuses = [run.returncode for run in runs]
    with open(drawn, "rb") as svg:
        drawn = drawing(svg.read())
    return runs[0].stdout, report, drawn, statuses, want


with tempfile.TemporaryDirectory() as scratch:
    for number, (name, picture, kind, present, absent) in enumerate(WARNING_CUTS):
        folder = os.path.join(scratch, f"warning{number}")
        os.mkdir(folder)
        text, report, drawn, statuses, want = explained(folder, picture)
        if statuses != [want] * 3:
            problems.append(f"{name}: statuses {statuses}, expected {want}")
        if drawn is None:
            problems.append(f"{name}: the drawing is no well-formed SVG")
            continue
        for form, warnings in (("text", text_warnings(text)), ("JSON", json_warnings(report)),
                               ("drawing", drawn[1])):
            words = warnings.get(kind)
            if words is None:
                problems.append(f"{name}: no {kind} in the {form}")
            elif not re.search(present, words) or re.search(absent, words):
                problems.append(f"{name}, {form}: {words!r}")

    # The steps the text shows of a figure, against the JSON's list of them all.
    for count in (12, 13):
        folder = os.path.join(scratch, f"steps{count}")
        os.mkdir(folder)
        text, report, _, _, _ = explained(folder, b"1 %d \r\n" % count + b"#" * count)
        shown = re.findall(rb"^    (\d+)\. ", text, re.M)
        more = re.findall(rb"^    \.\.\. and (\d+) steps? more \(--steps all shows every step\)$",
                          text, re.M)
        steps = len(report["figures"][0]["steps"])
        if steps != count or len(shown) != 12 or more != ([] if count == 12 else [b"1"]):
            problems.append(f"{count} steps: the JSON lists {steps}, the text shows {len(shown)} "
                            f"and then {more}")

    # The figures whose sizes are recorded: 127; the text tells of one more.
    for count in (127, 128):
        folder = os.path.join(scratch, f"figures{count}")
        os.mkdir(folder)
        text, report, _, statuses, want = explained(folder, isolated_cells(count))
        told = b"\n  the sizes of figures numbered above 127 are not recorded\n" in text
        if report["figureCount"] != count or len(report["figures"]) != count or \
                told != (count > 127) or statuses != [want] * 3:
            problems.append(f"{count} figures: the JSON counts {report['figureCount']}, the text "
                            f"{'tells' if told else 'does not tell'} of the unrecorded sizes, "
                            f"statuses {statuses}")

    # The line skip's bytes that the JSON lists: 256, and a count of those left out.
    for skipped in (256, 257):
        folder = os.path.join(scratch, f"skip{skipped}")
        os.mkdir(folder)
        # The byte after the counts is discarded; the skip takes the rest of the line, CR LF too.
        _, report, _, _, _ = explained(folder, b"1 1 " + b"a" * (skipped - 2) + b"\r\n#")
        skip = report["header"]["skip"]
        if len(skip["bytes"]) != 256 or skip.get("bytesLeftOut") != (None if skipped == 256
                                                                     else 1):
            problems.append(f"a skip of {skipped}: {len(skip['bytes'])} bytes listed, "
                            f"{skip.get('bytesLeftOut')} left out")

    # The bytes of a test.res on disk figures-batch shows in a check: 64, and that there are more.
    names = []
    for length in (64, 65):
        name = f"disk{length}"
        os.mkdir(os.path.join(scratch, name))
        with open(os.path.join(scratch, name, "test.dat"), "wb") as out:
            out.write(b"1 1 \r\n#")
        with open(os.path.join(scratch, name, "test.res"), "wb") as out:
            out.write(b"z" * length)
        names.append(name)
    text = programs.run(programs.batch + ["--compare", "--jobs", "1"] + names, scratch)
    lines = text.stdout.replace(b"\r", b"").splitlines()
    wanted = [b'disk64: 1 1; differs: run "1" SP "1" CR LF, on disk "' + b"z" * 64 + b'"',
              b'disk65: 1 1; differs: run "1" SP "1" CR LF, on disk "' + b"z" * 64 +
              b'" and more']
    if text.returncode != 1 or lines != wanted:
        problems.append(f"the check's text: status {text.returncode}, {lines}")
    shown = programs.run(programs.batch + ["--compare", "--json", "--jobs", "1"] + names, scratch)
    reports = [json.loads(line) for line in shown.stdout.splitlines()]
    # The last record is the list's summary, not a folder's.
    folders = [r for r in reports if "summary" not in r]
    if shown.returncode != 1 or not reports or "summary" not in reports[-1] or \
            [(r.get("onDisk"), r.get("onDiskLonger")) for r in folders] != \
            [("z" * 64, None), ("z" * 64, True)]:
        problems.append(f"the check's JSON: status {shown.returncode}, {reports}")

for problem in problems:
    print(problem)
print(f"{len(problems)} problems with lists at their cuts")
sys.exit(1 if problems else 0)
