#!/usr/bin/env python3
"""The README's --compare example, run as written from a fresh folder: its commands in order
through sh, with figures-batch on the PATH, and what they print against the lines it shows
(the report, then the summary; the summary's time and rate aside).

    readme_compare.py BATCH EMULATOR_WORDS README
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

batch, emulator_words, readme = sys.argv[1:]
text = open(readme, encoding="utf-8").read()
found = re.search(r"<!-- compare example -->\n```\n(.*?)```\n<!-- /compare example -->", text,
                  re.S)
if not found:
    sys.exit(f"no compare example in {readme}")
lines = found.group(1).splitlines()
commands = [line[2:] for line in lines if line.startswith("$ ")]
shown = [line for line in lines if not line.startswith("$ ")]


def untimed(line):
    """A summary line without its time and rate, which differ from run to run."""
    return re.sub(r"; [0-9.]+ s, [0-9]+ folders per second$", "", line)


problems = []
with tempfile.TemporaryDirectory() as scratch:
    tools = os.path.join(scratch, "tools")
    os.mkdir(tools)
    launcher = os.path.join(tools, "figures-batch")
    with open(launcher, "w", encoding="utf-8") as out:
        words = emulator_words.split() + [os.path.abspath(batch)]
        out.write("#!/bin/sh\nexec " + " ".join(shlex.quote(word) for word in words) +
                  ' "$@"\n')
    os.chmod(launcher, 0o755)
    fresh = os.path.join(scratch, "fresh")
    os.mkdir(fresh)
    environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    printed = []
    for command in commands:
        done = subprocess.run(["sh", "-c", command], cwd=fresh, env=environment,
                              capture_output=True)
        printed += done.stdout.decode().splitlines() + done.stderr.decode().splitlines()
        if command.startswith("figures-batch") and done.returncode != 1:
            problems.append(f"{command}: status {done.returncode}, not 1 (one folder differs)")
    if [untimed(line) for line in printed] != [untimed(line) for line in shown]:
        problems.append("printed:\n" + "\n".join(printed) + "\nthe README shows:\n" +
                        "\n".join(shown))
for problem in problems:
    print(problem)
print(f"readme_compare.py: {len(commands)} commands, {len(problems)} problems")
sys.exit(1 if problems else 0)
