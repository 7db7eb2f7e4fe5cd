"""Shared by the Python scripts of tests/programs: the programs and how to run them, and what
each output form shows, read back: the text report's warnings, the JSON, the drawing's title and
warnings, figures-batch's lines, and the byte names every echoed name is shown in."""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as tree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "explain"))
from explain_status import expected_status  # noqa: E402,F401

SVG = "{http://www.w3.org/2000/svg}"


class Programs:
    """FIGURES EXPLAIN BATCH EMULATOR_WORDS from the command line."""

    def __init__(self, arguments):
        figures, explain, batch, emulator_words = arguments
        self.emulator = emulator_words.split()
        self.wine = any("wine" in word for word in self.emulator)
        self.windows = explain.endswith(".exe")
        self.figures = self.emulator + [os.path.abspath(figures)]
        self.explain = self.emulator + [os.path.abspath(explain)]
        self.batch = self.emulator + [os.path.abspath(batch)]

    def run(self, command, cwd, input=b""):
        """Runs the command; under load Wine now and then ends a process at its start with
        status 1 and nothing written, which none of the programs ever does: that start is made
        again."""
        for _ in range(3):
            done = subprocess.run(command, cwd=cwd, input=input, capture_output=True,
                                  check=False)
            if not (self.wine and done.returncode == 1 and not done.stdout and not done.stderr):
                break
        return done


BYTE_NAMES = {32: b"SP", 13: b"CR", 10: b"LF", 9: b"TAB", 0: b"NUL", 26: b"SUB"}


def shown(name):
    """A name as a person is shown it: as it is when every byte is printable ASCII, else each
    byte by its name and each run of printable ones but the space as one quoted string."""
    if all(32 <= byte < 127 for byte in name):
        return name
    words = []
    at = 0
    while at < len(name):
        if 32 < name[at] < 127:
            end = at
            while end < len(name) and 32 < name[end] < 127:
                end += 1
            words.append(b'"' + name[at:end] + b'"')
            at = end
        else:
            words.append(BYTE_NAMES.get(name[at], b"0x%02X" % name[at]))
            at += 1
    return b" ".join(words)


def as_bytes(text):
    """A JSON string of raw bytes, one character per byte, as its bytes."""
    return None if text is None else text.encode("latin-1")


def text_warnings(report):
    """The text report's warnings: kind, and the text after "kind (severity): "."""
    found = {}
    lines = report.decode("latin-1").splitlines()
    if "Warnings" not in lines:
        return found
    for line in lines[lines.index("Warnings") + 1:]:
        if not line.startswith("  "):
            break
        kind, _, rest = line.strip().partition(" (")
        found[kind] = rest.partition("): ")[2]
    return found


def json_warnings(explained):
    return {warning["kind"]: warning["text"] for warning in explained["warnings"]}


def drawing(svg):
    """The drawing's title and its warnings (kind: text, its lines joined again), or None for
    one that is no well-formed SVG."""
    try:
        root = tree.fromstring(svg)
    except tree.ParseError:
        return None
    texts = root.findall(SVG + "text")
    title = "".join(texts[0].itertext()) if texts else ""
    warnings = {}
    kind = None
    for text in texts[1:]:
        if text.get("fill") not in ("#8a4b00", "#555"):
            continue
        line = "".join(text.itertext())
        if text.get("x") == "8":
            kind, _, rest = line.partition(" (")
            warnings[kind] = rest.partition("): ")[2]
        elif kind is not None:
            warnings[kind] += " " + line
    return title, warnings


def batch_reports(stdout):
    """figures-batch's JSON lines, by folder name as bytes; the summary record that ends them is
    the list's, not a folder's."""
    reports = {}
    lines = stdout.splitlines()
    if not lines or "summary" not in json.loads(lines[-1]):
        raise ValueError("figures-batch's JSON report does not end with its summary record")
    for line in lines[:-1]:
        report = json.loads(line)
        reports[as_bytes(report["folder"])] = report
    return reports
