#!/usr/bin/env python3
"""figures-explain's whole output on every golden case and example, compared byte for byte with
the copies kept beside the case: explain.txt (the text report), explain.json (also compared by
value, parsed) and explain.svg (the drawing). With --renew it writes the copies afresh instead,
for when the output changes on purpose; review the difference (git diff) before committing.

    snapshots.py [--renew] EXPLAIN [EMULATOR_WORDS]
"""
import concurrent.futures
import difflib
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from explain_status import expected_status  # noqa: E402

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def case_folders():
    for parent in ("tests/golden", "examples"):
        root = os.path.join(PROJECT, parent)
        for name in sorted(os.listdir(root)):
            if os.path.isdir(os.path.join(root, name)):
                yield os.path.join(root, name)


def outputs(explain, emulator, case):
    """The three outputs for the case's test.dat, run in its folder as a user would, and the
    statuses of the three runs."""
    statuses = []

    def run(*arguments):
        done = subprocess.run(emulator + [explain, *arguments], cwd=case, capture_output=True,
                              stdin=subprocess.DEVNULL, check=False)
        statuses.append(done.returncode)
        return done.stdout
    with tempfile.TemporaryDirectory() as scratch:
        drawing = os.path.join(scratch, "walk.svg")
        run("--svg", drawing, "--color=never")
        with open(drawing, "rb") as svg:
            drawn = svg.read()
    return {"explain.txt": run("--color=never"), "explain.json": run("--json"),
            "explain.svg": drawn}, statuses


def status_problem(outputs_now, statuses):
    """What is wrong with the runs' statuses: each must be what the JSON's outcome and warnings
    give."""
    try:
        want = expected_status(json.loads(outputs_now["explain.json"]))
    except ValueError as error:
        return f"not JSON: {error}"
    if any(status != want for status in statuses):
        return f"the drawing, the text and the JSON ended with {statuses}, not {want}"
    return None


def difference(name, kept, now):
    if name == "explain.json":
        try:
            if json.loads(kept) != json.loads(now):
                return "the parsed values differ"
        except ValueError as error:
            return f"not JSON: {error}"
    lines = difflib.unified_diff(kept.decode("latin-1").splitlines(),
                                 now.decode("latin-1").splitlines(), "kept", "now", lineterm="", n=1)
    return "\n".join(list(lines)[:30])


def main():
    arguments = sys.argv[1:]
    renew = "--renew" in arguments
    arguments = [a for a in arguments if a != "--renew"]
    explain = os.path.abspath(arguments[0])
    emulator = arguments[1].split() if len(arguments) > 1 else []
    failed = 0
    # The cases' runs a few at a time, their outputs taken in the cases' order.
    cases = list(case_folders())
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        made = list(pool.map(lambda case: outputs(explain, emulator, case), cases))
    for case, (now_of, statuses) in zip(cases, made):
        label = os.path.relpath(case, PROJECT)
        problem = status_problem(now_of, statuses)
        if problem:
            failed += 1
            print(f"{label}: {problem}")
        for name, now in now_of.items():
            path = os.path.join(case, name)
            if renew:
                with open(path, "wb") as kept:
                    kept.write(now)
                continue
            kept = open(path, "rb").read() if os.path.exists(path) else None
            if kept is None:
                failed += 1
                print(f"{label}/{name}: missing (renew the copies, see HACKING.md)")
            elif kept != now:
                failed += 1
                print(f"{label}/{name}: not what figures-explain gives now\n"
                      f"{difference(name, kept, now)}")
    if renew:
        print("copies renewed; review them with git diff")
        return 0
    print("every kept output is the current one" if not failed else
          f"{failed} kept outputs differ; if on purpose, renew them: "
          "tests/explain/snapshots.py --renew build/dev/figures-explain")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
