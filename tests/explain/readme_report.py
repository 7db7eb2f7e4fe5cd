#!/usr/bin/env python3
"""The README's report of examples/bars is the whole of what figures-explain prints now, line
for line, trailing spaces aside.

    readme_report.py EXPLAIN EMULATOR_WORDS PROJECT
"""
import os
import re
import subprocess
import sys

explain, emulator_words, project = sys.argv[1:]
readme = open(os.path.join(project, "README.md"), encoding="utf-8").read()
block = re.search(r"```\n(Picture file: .*?)```", readme, re.S)
if not block:
    sys.exit("README.md has no report of examples/bars")
shown = [line.rstrip() for line in block.group(1).splitlines()]
report = subprocess.run(emulator_words.split() + [explain, "--color=never"],
                        cwd=os.path.join(project, "examples", "bars"), capture_output=True,
                        text=True, check=False).stdout
lines = [line.rstrip() for line in report.splitlines()]
if lines != shown:
    print("README.md shows:", *shown, sep="\n  ")
    print("figures-explain prints:", *lines, sep="\n  ")
    sys.exit(1)
print(f"the README's {len(shown)} lines are the whole current report")
