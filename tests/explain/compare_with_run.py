#!/usr/bin/env python3
"""Runs figures and figures-explain --json on each case folder and compares: the exit status,
the stop message and test.res must be the run's, the explanation must create no test.res, and
the figures it lists must sum up to the result line by the summary's rule.

    compare_with_run.py FIGURES EXPLAIN EMULATOR_WORDS CASE_FOLDER...
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from explain_status import expected_status  # noqa: E402


def summary_line(explained):
    """The result line from the listed figures: positive sizes in slots 1 to rows, and the
    last slot whose size recurs in a later slot up to columns."""
    rows, columns = explained["rows"], explained["columns"]
    slots = {f["number"]: f["size"] for f in explained["figures"] if f["number"] <= 127}
    positive = base = 0
    for slot in range(1, rows + 1):
        size = slots.get(slot, 0)
        if size <= 0:
            continue
        positive += 1
        if any(slots.get(later, 0) == size for later in range(slot + 1, columns + 1)):
            base = positive - 1
    return f"{positive} {(positive - base) & 0xFFFF}\r\n"


def check_case(figures, explain, emulator, case):
    problems = []
    with tempfile.TemporaryDirectory() as run_dir, tempfile.TemporaryDirectory() as elsewhere:
        picture = os.path.join(case, "test.dat")
        if os.path.exists(picture):
            shutil.copyfile(picture, os.path.join(run_dir, "test.dat"))
        run = subprocess.run(emulator + [figures], cwd=run_dir, capture_output=True,
                             stdin=subprocess.DEVNULL)
        result_path = os.path.join(run_dir, "test.res")
        result = open(result_path, "rb").read() if os.path.exists(result_path) else None
        if result is not None:
            os.remove(result_path)

        shown = subprocess.run(emulator + [explain, "--json", os.path.join(run_dir, "test.dat")],
                               cwd=elsewhere, capture_output=True, stdin=subprocess.DEVNULL)
        if shown.returncode not in (0, 1):
            return [f"figures-explain ended with {shown.returncode}: {shown.stderr!r}"]
        explained = json.loads(shown.stdout)

        def as_bytes(text):
            return None if text is None else text.encode("latin-1")

        if explained["status"] != run.returncode:
            problems.append(f"status {explained['status']}, the run's {run.returncode}")
        if (as_bytes(explained["message"]) or b"") != run.stdout:
            problems.append(f"message {explained['message']!r}, the run's {run.stdout!r}")
        if as_bytes(explained["result"]) != result:
            problems.append(f"result {explained['result']!r}, the run's {result!r}")
        if shown.returncode != expected_status(explained):
            problems.append(f"explain's own status {shown.returncode}, not "
                            f"{expected_status(explained)}")
        if os.path.exists(result_path) or os.path.exists(os.path.join(elsewhere, "test.res")):
            problems.append("the explanation created a test.res")
        if explained["status"] == 0:
            line = summary_line(explained)
            if line.encode() != result:
                problems.append(f"the figures sum up to {line!r}, the run wrote {result!r}")
            header = explained["header"]
            if (explained["rows"], explained["columns"]) != (header["rows"]["kept"],
                                                             header["columns"]["kept"]):
                problems.append("rows and columns are not the header's counts")
            for figure in explained["figures"]:
                for row, column in figure["cells"]:
                    if not (1 <= row <= explained["rows"] and 1 <= column <= explained["columns"]):
                        problems.append(f"figure {figure['number']} took ({row}, {column})")
    return problems


def main():
    figures, explain, emulator_words, *cases = sys.argv[1:]
    emulator = emulator_words.split()
    failed = 0
    # A few cases at a time, each in folders of its own; told in the order given.
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        checked = list(pool.map(lambda case: check_case(figures, explain, emulator, case), cases))
    for case, problems in zip(cases, checked):
        name = os.path.basename(case)
        if problems:
            failed += 1
            print(f"{name}: " + "; ".join(problems))
        else:
            print(f"{name}: same outcome")
    print(f"{len(cases) - failed} of {len(cases)} cases agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
