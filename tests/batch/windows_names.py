#!/usr/bin/env python3
"""Names on Windows handed to the system as they are: folders called "a", "a.", "a..", "b",
"b ", CON, COM1 and nul.txt are eight folders, each run as its own, named on the command line,
through a list and in a tree, and checked afterwards with --compare. (figures itself cannot be
run in "a.": Windows takes a current folder's last dot away, so each result is known by its
picture.)

    windows_names.py BATCH EMULATOR_WORDS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

batch, emulator_words = sys.argv[1:]
command = emulator_words.split() + [os.path.abspath(batch)]
# Each folder's picture and the result figures gives it: those that Windows would take for one
# folder differ.
FOLDERS = {
    "a": (b"1 1 \r\n#", b"1 1\r\n"),
    "a.": (b"3 3 \r\n # ### # ", b"3 2\r\n"),
    "a..": (b"2 5 \r\n##  #    #", b"2 1\r\n"),
    "b": (b"0 0", b"0 0\r\n"),
    "b ": (b"3 3 \r\n###  # ##", b"2 2\r\n"),
    "CON": (b"4 4 \r\n#  #    #  #    ", b"4 2\r\n"),
    "COM1": (b"1 1 \r\n#", b"1 1\r\n"),
    "nul.txt": (b"3 3 \r\n # ### # ", b"3 2\r\n"),
}


def run(*arguments, input=b"", cwd):
    # Under load Wine now and then ends a process at its start with nothing written.
    for _ in range(3):
        done = subprocess.run(command + list(arguments), cwd=cwd, input=input,
                              capture_output=True)
        if done.returncode != 1 or done.stdout or done.stderr:
            return done
    return done


problems = []
scratch = tempfile.mkdtemp(prefix="figures-windows-names-")
try:
    tree = os.path.join(scratch, "t")
    for name, (picture, _) in FOLDERS.items():
        os.makedirs(os.path.join(tree, name))
        with open(os.path.join(tree, name, "test.dat"), "wb") as out:
            out.write(picture)
    names = [f"t/{name}" for name in FOLDERS]
    forms = {
        "the command line": (names, b""),
        "a list": (["--from", "-"], "".join(name + "\n" for name in names).encode()),
        "a tree": (["--tree", "t"], b""),
    }
    for form, (arguments, listing) in forms.items():
        for name in FOLDERS:
            result = os.path.join(tree, name, "test.res")
            if os.path.exists(result):
                os.remove(result)
        done = run("--json", *arguments, input=listing, cwd=scratch)
        records = [json.loads(line) for line in done.stdout.splitlines()]
        reports = {record["folder"]: record for record in records if "folder" in record}
        if done.returncode != 0 or sorted(reports) != sorted(names):
            problems.append(f"{form}: status {done.returncode}, {done.stdout!r} {done.stderr!r}")
        for name, (_, want) in FOLDERS.items():
            held = open(os.path.join(tree, name, "test.res"), "rb").read() \
                if os.path.exists(os.path.join(tree, name, "test.res")) else None
            report = reports.get(f"t/{name}", {})
            if held != want or report.get("result", "").encode("latin-1") != want:
                problems.append(f"{form}, {name!r}: test.res {held!r}, reported "
                                f"{report.get('result')!r}, not {want!r}")
        checked = run("--compare", "--all", *arguments, input=listing, cwd=scratch)
        lines = checked.stdout.decode(errors="replace").splitlines()
        if checked.returncode != 0 or len(lines) != len(FOLDERS) or \
                not all(line.endswith("; same") for line in lines):
            problems.append(f"{form}, --compare: status {checked.returncode}, {lines}")
finally:
    shutil.rmtree(scratch)
for problem in problems:
    print(problem)
print(f"windows_names.py: {len(FOLDERS)} folders, {len(problems)} problems")
sys.exit(1 if problems else 0)
