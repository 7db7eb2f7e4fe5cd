#!/usr/bin/env python3
"""Odd bytes through every output form. A name of every byte 1 to 255 but '/' (under Windows
every printable byte a Windows name may hold) as figures-explain's picture, as a folder in its
place and as figures-batch's folder, named on the command line, in a tree, and through a list
that also carries '/' and NUL: checked byte by byte in the text report, the JSON, the drawing's
title and warnings, and the batch's text and JSON lines. And degenerate pictures (nothing but
NUL bytes, line ends of each kind, end-of-file bytes) through figures, every form of
figures-explain and figures-batch (its text, JSON and warnings), which must all tell the run's
outcome.

    odd_bytes.py FIGURES EXPLAIN BATCH EMULATOR_WORDS
"""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outputs import (Programs, as_bytes, batch_reports, drawing, expected_status,  # noqa: E402
                     json_warnings, shown, text_warnings)

programs = Programs(sys.argv[1:])
problems = []

if programs.windows:
    NAME = bytes(b for b in range(32, 127) if chr(b) not in '\\/:*?"<>|') + b"x"
else:
    NAME = bytes(b for b in range(1, 256) if b != ord("/"))
# Every byte a path may hold, '/' as its one separator: the bytes below '/', then the rest
# (under Windows, which drops a name's last dot, before the letters).
SPLIT = NAME.index(b"A" if programs.windows else b"0")
PATH = NAME[:SPLIT] + b"/" + NAME[SPLIT:]
PICTURE = b"1 1 \r\n#"


def titled(name):
    """A name as the drawing's title gives it: as the text report shows it."""
    return shown(name).decode("ascii")


def check_explained(folder, name, what):
    """figures-explain's three forms for the picture called name in folder: the name in each,
    and the warning that tells of a folder in its place."""
    drawn = os.fsdecode(os.path.join(folder, b"..", b"walk.svg"))
    text = programs.run(programs.explain + ["--color=never", os.fsdecode(name)], folder)
    report = programs.run(programs.explain + ["--json", os.fsdecode(name)], folder)
    svg = programs.run(programs.explain + ["--svg", drawn, os.fsdecode(name)], folder)
    explained = json.loads(report.stdout)
    want = expected_status(explained)
    statuses = [text.returncode, report.returncode, svg.returncode]
    if statuses != [want] * 3:
        problems.append(f"{what}: statuses {statuses}, expected {want}")
    first = text.stdout.splitlines()[0] if text.stdout else b""
    heading = b"Picture file: " + shown(name)
    # A file's size follows its name; a folder has none.
    if first != heading and not first.startswith(heading + b" ("):
        problems.append(f"{what}, text: {first!r}")
    if as_bytes(explained["picture"]) != name:
        problems.append(f"{what}, JSON: the picture is {explained['picture']!r}")
    with open(drawn, "rb") as file:
        title, drawn_warnings = drawing(file.read()) or (None, {})
    if title is None or not title.startswith(titled(name) + ": "):
        problems.append(f"{what}, drawing: the title is {title!r}")
    return text_warnings(text.stdout), json_warnings(explained), drawn_warnings


with tempfile.TemporaryDirectory() as scratch:
    scratch = os.fsencode(scratch)

    # figures-explain: the picture by that name, and a folder by that name in its place, whose
    # warning names it.
    pictures = os.path.join(scratch, b"pictures")
    os.makedirs(os.path.join(pictures, b"folder", NAME))
    with open(os.path.join(pictures, NAME), "wb") as out:
        out.write(PICTURE)
    check_explained(pictures, NAME, "the picture's name")
    folder_name = os.path.join(b"folder", NAME)
    forms = check_explained(pictures, folder_name, "a folder's name")
    for form, warnings in zip(("text", "JSON", "drawing"), forms):
        words = warnings.get("picture-is-folder", "").encode("latin-1")
        if not words.startswith(shown(folder_name) + b" is a folder"):
            problems.append(f"a folder's name, {form}: the warning is {words!r}")

    # figures-batch: the folder on the command line, in a tree, and a path of every byte and
    # one with NUL through lists.
    batch = os.path.join(scratch, b"batch")
    for folder in (os.path.join(batch, NAME), os.path.join(batch, b"tree", NAME),
                   os.path.join(batch, PATH)):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, b"test.dat"), "wb") as out:
            out.write(PICTURE)
    with open(os.path.join(batch, b"with-nul.list"), "wb") as out:
        out.write(b"a\0" + NAME.replace(b"\n", b"") + b"\n")
    with open(os.path.join(batch, b"path.list"), "wb") as out:
        out.write(PATH + b"\0")
    bad = b"a\0" + NAME.replace(b"\n", b"")
    cases = [
        ("the command line", [os.fsdecode(NAME)], NAME, True),
        ("a tree", ["--tree", "tree"], b"tree/" + NAME, True),
        ("a list of every byte", ["-0", "--from", "path.list"], PATH, True),
        ("a NUL through a list", ["--from", "with-nul.list"], bad, False),
    ]
    for what, arguments, name, runs in cases:
        text = programs.run(programs.batch + ["--all"] + arguments, batch)
        report = programs.run(programs.batch + ["--json"] + arguments, batch)
        line = (shown(name) + b": 1 1" if runs else
                shown(name) + b": not entered: a bad name: it holds a NUL byte")
        if text.returncode != (0 if runs else 1) or text.stdout.replace(b"\r", b"") != line + b"\n":
            problems.append(f"figures-batch, {what}, text: status {text.returncode}, "
                            f"{text.stdout!r}")
        reports = batch_reports(report.stdout)
        if report.returncode != text.returncode or list(reports) != [name] or \
                reports[name]["status"] != (0 if runs else None):
            problems.append(f"figures-batch, {what}, JSON: status {report.returncode}, "
                            f"{report.stdout!r}")

    # Degenerate pictures, each through every program and form: the result figures writes (the
    # counts skip every byte up to the space, so that none is read), and the warnings.
    degenerate = {
        b"zeros": (b"\0" * 300, b"0 0\r\n", ["zero-count"]),
        b"line-feeds": (b"\n" * 60, b"0 0\r\n", ["zero-count"]),
        b"cr-lf": (b"\r\n" * 30, b"0 0\r\n", ["zero-count"]),
        b"carriage-returns": (b"\r" * 60, b"0 0\r\n", ["zero-count"]),
        b"end-of-file-bytes": (b"\x1a" * 30, b"0 0\r\n", ["sub-in-header"]),
        b"zero-cells": (b"2 2 \r\n\0\0\0\0", b"1 1\r\n", ["control-cell"]),
    }
    data = os.path.join(scratch, b"data")
    runs = {}
    for name, (picture, wanted, kinds) in degenerate.items():
        folder = os.path.join(data, name)
        os.makedirs(folder)
        with open(os.path.join(folder, b"test.dat"), "wb") as out:
            out.write(picture)
        run = programs.run(programs.figures, folder)
        result_path = os.path.join(folder, b"test.res")
        result = None
        if os.path.exists(result_path):
            with open(result_path, "rb") as file:
                result = file.read()
            os.remove(result_path)
        runs[name] = (run, result)
        what = name.decode()
        if (run.returncode, run.stdout, result) != (0, b"", wanted):
            problems.append(f"{what}: figures ended with {run.returncode}, printed "
                            f"{run.stdout!r} and wrote {result!r}, not {wanted!r}")
        text = programs.run(programs.explain + ["--color=never"], folder)
        report = programs.run(programs.explain + ["--json"], folder)
        svg = programs.run(programs.explain + ["--svg", "walk.svg"], folder)
        explained = json.loads(report.stdout)
        want = expected_status(explained)
        if [text.returncode, report.returncode, svg.returncode] != [want] * 3:
            problems.append(f"{what}: statuses {text.returncode}, {report.returncode}, "
                            f"{svg.returncode}, expected {want}")
        if (explained["status"], as_bytes(explained["message"]) or b"",
                as_bytes(explained["result"])) != (run.returncode, run.stdout, result):
            problems.append(f"{what}: the JSON tells {explained['status']}, "
                            f"{explained['message']!r}, {explained['result']!r}; the run "
                            f"{run.returncode}, {run.stdout!r}, {result!r}")
        if b"exit status %d\n" % run.returncode not in text.stdout:
            problems.append(f"{what}: the text does not tell exit status {run.returncode}")
        with open(os.path.join(folder, b"walk.svg"), "rb") as file:
            title, _ = drawing(file.read()) or (None, {})
        ending = (run.stdout.decode().rstrip("\r\n") if run.returncode else
                  "result " + (result or b"").decode().rstrip("\r\n"))
        if title is None or not title.endswith(ending):
            problems.append(f"{what}: the drawing's title is {title!r}, not ending {ending!r}")
        os.remove(os.path.join(folder, b"walk.svg"))
        runs[name] += (explained,)
        if [warning["kind"] for warning in explained["warnings"]] != kinds:
            problems.append(f"{what}: warnings {explained['warnings']}, not {kinds}")
        if os.path.exists(result_path):
            problems.append(f"{what}: figures-explain created a test.res")

    # figures-batch over a copy of them all, its text, JSON and warnings.
    together = os.path.join(scratch, b"together")
    shutil.copytree(data, together)
    names = [os.fsdecode(name) for name in degenerate]
    failed = any(run.returncode != 0 for run, _, _ in runs.values())
    for style in (["--all"], ["--json"], ["--json", "--warnings", "--compare"]):
        done = programs.run(programs.batch + ["--jobs", "1"] + style + names, together)
        if done.returncode != (1 if failed else 0):
            problems.append(f"figures-batch {' '.join(style)}: status {done.returncode}")
        if style == ["--all"]:
            for line, (name, (run, result, _)) in zip(done.stdout.splitlines(), runs.items()):
                told = name + b": " + (result or b"").rstrip(b"\r\n")
                if run.returncode == 0 and line.rstrip(b"\r") != told:
                    problems.append(f"figures-batch --all: {line!r}, not {told!r}")
            continue
        reports = batch_reports(done.stdout)
        for name, (run, result, explained) in runs.items():
            report = reports.get(name)
            if report is None or (report["status"], as_bytes(report["message"]) or b"",
                                  as_bytes(report["result"])) != (run.returncode, run.stdout,
                                                                  result):
                problems.append(f"figures-batch {' '.join(style)}, {name.decode()}: {report}")
            elif "--warnings" in style and report["warnings"] != [
                    warning["kind"] for warning in explained["warnings"]]:
                problems.append(f"figures-batch --warnings, {name.decode()}: "
                                f"{report['warnings']}")

for problem in problems:
    print(problem)
print(f"{len(problems)} problems with odd bytes")
sys.exit(1 if problems else 0)
