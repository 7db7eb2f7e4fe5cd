#!/usr/bin/env python3
"""figures-explain --json gives every byte back as itself: a picture whose name holds the bytes
1 to 255 (but '/') and whose header holds all 256, parsed as JSON, yields those very bytes.
A Windows build gets a name of the printable bytes a Windows name may hold.

    json_bytes.py EXPLAIN EMULATOR_WORDS
"""
import json
import os
import subprocess
import sys
import tempfile

explain, emulator_words = sys.argv[1:]
if explain.endswith(".exe"):
    name = bytes(b for b in range(32, 127) if chr(b) not in '\\/:*?"<>|') + b"x"
else:
    name = bytes(b for b in range(1, 256) if b != ord("/"))
# "1 1", the byte 26 as the byte discarded after the counts, then a line skip over every other
# byte up to its CR, then the one cell.
skipped = bytes(b for b in range(256) if b not in (13, 26)) + b"\r"
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(os.fsencode(folder), name)
    with open(path, "wb") as picture:
        picture.write(b"1 1\x1a" + skipped + b"#")
    shown = subprocess.run(emulator_words.split() + [explain, "--json", path],
                           capture_output=True, stdin=subprocess.DEVNULL, check=False)
explained = json.loads(shown.stdout)  # strict: a raw control byte in a string fails here
# The line skip's bare LF is a mistake to warn of.
if shown.returncode != 1:
    print(f"status {shown.returncode}, expected 1: {shown.stderr!r}")
    sys.exit(1)


def as_bytes(text):
    return text.encode("latin-1")


problems = []
header = explained["header"]
for field, got, expected in [
    ("picture", as_bytes(explained["picture"]), path),
    ("discarded", as_bytes(header["discarded"]["bytes"]), b"\x1a"),
    ("skip", as_bytes(header["skip"]["bytes"]), skipped),
    ("result", as_bytes(explained["result"]), b"1 1\r\n"),
]:
    if got != expected:
        wrong = [i for i, (a, b) in enumerate(zip(got, expected)) if a != b][:5]
        problems.append(f"{field}: {len(got)} bytes, {len(expected)} expected, differing at {wrong}")
if problems:
    print(*problems, sep="\n")
    sys.exit(1)
print("every byte came back as itself")
