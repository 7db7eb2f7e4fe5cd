#!/usr/bin/env python3
"""What the README shows of figures-explain is what it does now: the report of examples/bars,
line for line (trailing spaces aside); the quick start's own picture, run as written, completes
as the README says and figures-explain finds nothing to warn of; and each row of the table of
mistakes, written with its printf, gives the result shown with exit status 0 from figures, the
warning shown, with exit status 1, from figures-explain, and from figures-explain --fix the
picture shown (which figures runs to the bars' own 2 1, exit status 0) or, where the row says
nothing is written, no file, exit status 1 and the words shown.

    readme_report.py FIGURES EXPLAIN EMULATOR_WORDS PROJECT
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

figures, explain, emulator_words, project = sys.argv[1:]
emulator = emulator_words.split()
readme = open(os.path.join(project, "README.md"), encoding="utf-8").read()
failures = []

block = re.search(r"```\n(Picture file: .*?)```", readme, re.S)
if not block:
    sys.exit("README.md has no report of examples/bars")
shown = [line.rstrip() for line in block.group(1).splitlines()]
reported = subprocess.run(emulator + [explain, "--color=never"],
                          cwd=os.path.join(project, "examples", "bars"), capture_output=True,
                          text=True, check=False)
if reported.returncode != 0:
    failures.append(f"figures-explain on examples/bars: status {reported.returncode}, not 0")
lines = [line.rstrip() for line in reported.stdout.splitlines()]
if lines != shown:
    print("README.md shows:", *shown, sep="\n  ")
    print("figures-explain prints:", *lines, sep="\n  ")
    failures.append("the report of examples/bars")
else:
    print(f"the README's {len(shown)} lines are the whole current report")


def printed_bytes(command):
    """The bytes a README's `printf '...'` writes, by the system's printf."""
    words = shlex.split(command)
    if len(words) != 2 or words[0] != "printf":
        sys.exit(f"README.md: not a printf of one argument: {command}")
    return subprocess.run(words, capture_output=True, check=True).stdout


with tempfile.TemporaryDirectory() as scratch:
    # The quick start's own picture: its commands run in a folder where build/ holds this
    # build's programs.
    os.mkdir(os.path.join(scratch, "build"))
    for name, program in (("figures", figures), ("figures-explain", explain)):
        wrapper = os.path.join(scratch, "build", name)
        with open(wrapper, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\nexec " + shlex.join(emulator + [program]) + ' "$@"\n')
        os.chmod(wrapper, 0o755)
    block = re.search(r"```sh\n(mkdir -p mine .*?)```", readme, re.S)
    if not block:
        sys.exit("README.md's quick start has no picture of one's own")
    commands = block.group(1).splitlines()
    if len(commands) != 3:
        sys.exit(f"README.md: the own picture takes {len(commands)} lines, not 3")
    write, run, check = commands
    claim = re.search(r"# prints: (.*)$", run)
    if not claim:
        sys.exit("README.md: the run of the own picture does not say what it prints")
    env = dict(os.environ, LC_ALL="C")
    subprocess.run(["sh", "-c", write], cwd=scratch, check=True)
    ran = subprocess.run(["sh", "-c", run], cwd=scratch, capture_output=True, text=True,
                         env=env, check=False)
    if ran.returncode != 0:
        failures.append(f"the own picture's commands end with {ran.returncode}: {ran.stderr}")
    printed = [line.rstrip("\r") for line in ran.stdout.splitlines()]
    wanted = claim.group(1).split(", ")
    if printed != wanted:
        failures.append(f"the own picture prints {printed}, the README says {wanted}")
    checked = subprocess.run(["sh", "-c", check + " --color=never"], cwd=scratch,
                             capture_output=True, text=True, env=env, check=False)
    if checked.returncode != 0 or "\nWarnings\n  none\n" not in checked.stdout:
        failures.append(f"figures-explain on the own picture: status {checked.returncode}\n"
                        + checked.stdout)
    print("the quick start's own picture ran as shown")

    # The table of mistakes: each row's picture through both programs.
    table = re.search(r"<!-- mistakes:.*?-->\n(.*?)<!-- /mistakes -->", readme, re.S)
    if not table:
        sys.exit("README.md has no table of mistakes")
    rows = [row for row in table.group(1).splitlines() if row.startswith("|")][2:]
    for row in rows:
        cells = [cell.strip() for cell in row.strip("|").split("|")]
        codes = [re.findall(r"`([^`]*)`", cell) for cell in cells]
        mistake, data, result, warning = cells[0], codes[1][0], codes[2][0], codes[3][0]
        fix = codes[4][0]
        folder = tempfile.mkdtemp(dir=scratch)
        with open(os.path.join(folder, "test.dat"), "wb") as file:
            file.write(printed_bytes(data))
        ran = subprocess.run(emulator + [figures], cwd=folder, capture_output=True,
                             check=False)
        with open(os.path.join(folder, "test.res"), "rb") as file:
            written = file.read()
        if ran.returncode != 0 or ran.stdout or written != result.encode() + b"\r\n":
            failures.append(f"{mistake}: figures exits with {ran.returncode}, prints "
                            f"{ran.stdout!r} and writes {written!r}, the README says {result}")
        told = subprocess.run(emulator + [explain, "--color=never"], cwd=folder,
                              capture_output=True, text=True, check=False)
        if told.returncode != 1 or f"\n  {warning}" not in told.stdout:
            failures.append(f"{mistake}: figures-explain exits with {told.returncode} and "
                            f"has no warning starting {warning!r}:\n{told.stdout}")
        fixed = os.path.join(folder, "fixed.dat")
        mended = subprocess.run(emulator + [explain, "--color=never", "--fix", "fixed.dat"],
                                cwd=folder, capture_output=True, text=True, check=False)
        if cells[4].startswith("nothing"):
            if mended.returncode != 1 or os.path.exists(fixed) or fix not in mended.stdout:
                failures.append(f"{mistake}: --fix exits with {mended.returncode}, writes "
                                f"{os.path.exists(fixed) and 'a fix' or 'nothing'} and does not "
                                f"say {fix!r}:\n{mended.stdout}")
            continue
        wanted = printed_bytes(fix)
        written = open(fixed, "rb").read() if os.path.exists(fixed) else None
        if mended.returncode != 0 or written != wanted:
            failures.append(f"{mistake}: --fix exits with {mended.returncode} and writes "
                            f"{written!r}, the README shows {wanted!r}")
            continue
        again = os.path.join(folder, "again")
        os.mkdir(again)
        os.replace(fixed, os.path.join(again, "test.dat"))
        ran = subprocess.run(emulator + [figures], cwd=again, capture_output=True, check=False)
        with open(os.path.join(again, "test.res"), "rb") as file:
            written = file.read()
        if ran.returncode != 0 or written != b"2 1\r\n":
            failures.append(f"{mistake}: the fix gives {written!r} (status {ran.returncode}), "
                            "not the bars' 2 1")
    print(f"{len(rows)} mistakes of the table checked")

if failures:
    print("FAIL:", *failures, sep="\n")
    sys.exit(1)
