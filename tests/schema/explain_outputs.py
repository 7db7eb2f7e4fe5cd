#!/usr/bin/env python3
"""figures-explain --json against doc/figures-explain.schema.json. kept: every kept
explain.json fits it, it refuses the faults a writer could make, each planted in one of them,
the README's command that checks a report against it does so, and every key of each schema
of doc/ is described. cases: a run on every case folder given and on pictures that give the rarer keys fits
it, and every key it names comes up in them. random: so do runs on COUNT random pictures.

    explain_outputs.py kept
    explain_outputs.py cases EXPLAIN EMULATOR_WORDS CASE_FOLDER...
    explain_outputs.py random EXPLAIN EMULATOR_WORDS COUNT
"""
import concurrent.futures
import glob
import json
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "batch"))
from compare_with_figures import random_picture  # noqa: E402
from schemas import PROJECT, emulated, validators  # noqa: E402
import strictness  # noqa: E402

SEED = int(os.environ.get("FIGURES_SEED", "7"))


def checkerboard(side):
    cells = "".join("#" if (row + column) % 2 == 0 else " "
                    for row in range(side) for column in range(side))
    return f"{side} {side} \r\n{cells}".encode()


# Pictures whose JSON holds what random ones seldom give: a span of bytes too long to list, a
# picture that is a folder or standard input, every byte, the most figures, a missing picture, a
# test.res that only writing could tell.
SPECIAL = [
    ("a long line skip", b"2 2 " + b"x" * 300 + b"\r\n## #"),
    ("a long count", b"1" * 300 + b" 1 \r\n#"),
    ("every byte", b"2 3 \r\n" + bytes(range(256))),
    ("a checkerboard of 60", checkerboard(60)),
    ("a SUB in the line skip", b"1 1 ab\x1a#"),
    ("a byte-order mark", b"\xef\xbb\xbf1 1 \r\n#"),
    ("no picture", None),
    ("standard input", "-"),
    ("a folder", "folder"),
    ("test.res on the full device, which only writing could tell", "full device"),
]


def explained(command, folder, data=None, picture=None):
    """figures-explain --json's object in the folder, of its test.dat or of picture."""
    arguments = command + ["--json"] + ([picture] if picture else [])
    done = subprocess.run(arguments, cwd=folder, capture_output=True, check=False,
                          input=data if data is not None else b"")
    if done.returncode not in (0, 1):
        raise AssertionError(f"figures-explain ended with {done.returncode}: {done.stderr!r}")
    return json.loads(done.stdout)


def run_special(command, name, data):
    with tempfile.TemporaryDirectory() as folder:
        if data == "-":
            return explained(command, folder, b"3 3 \r\n # ### # ", "-")
        if data == "folder":
            os.mkdir(os.path.join(folder, "picture"))
            return explained(command, folder, picture="picture")
        if data == "full device":
            with open(os.path.join(folder, "test.dat"), "wb") as file:
                file.write(b"1 1 \r\n#")
            os.symlink("/dev/full", os.path.join(folder, "test.res"))
            return explained(command, folder)
        if data is not None:
            with open(os.path.join(folder, "test.dat"), "wb") as file:
                file.write(data)
        return explained(command, folder)


def run_picture(command, data):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "test.dat"), "wb") as file:
            file.write(data)
        return explained(command, folder)


def readme_check_problems(report):
    """The README's command that checks a report against the schema, run as it stands (with
    this interpreter) on the report: it must take it, and refuse it without its version."""
    with open(os.path.join(PROJECT, "README.md"), encoding="utf-8") as file:
        found = re.search(r"`(python3 -m\s+jsonschema -i report\.json \S+)`", file.read())
    if not found:
        return ["the README gives no command that checks a report against the schema"]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for value, fits in ((report, True), ({k: v for k, v in report.items()
                                              if k != "formatVersion"}, False)):
            with open(os.path.join(folder, "report.json"), "w", encoding="ascii") as file:
                json.dump(value, file)
            command = found.group(1).split()
            command = [sys.executable] + command[1:-1] + [os.path.join(PROJECT, command[-1])]
            done = subprocess.run(command, cwd=folder, capture_output=True, check=False)
            if done.returncode != (0 if fits else 1):
                problems.append(f"the README's {' '.join(command)} on a report "
                                f"{'of' if fits else 'without'} its version ended with "
                                f"{done.returncode}: {(done.stdout + done.stderr)[:300]!r}")
    return problems


def keys_in(value, into):
    """Every key of every object in the value."""
    if isinstance(value, dict):
        into.update(value)
        for item in value.values():
            keys_in(item, into)
    elif isinstance(value, list):
        for item in value:
            keys_in(item, into)


def main():
    mode, *arguments = sys.argv[1:]
    checking = validators()
    problems = []
    seen = set()

    def check(label, value):
        keys_in(value, seen)
        problems.extend(f"{label}: {problem}" for problem in checking.explain_problems(value))

    if mode == "kept":
        kept = sorted(glob.glob(os.path.join(PROJECT, "tests", "golden", "*", "explain.json")) +
                      glob.glob(os.path.join(PROJECT, "examples", "*", "explain.json")))
        outputs = {}
        for path in kept:
            with open(path, encoding="ascii") as file:
                outputs[os.path.basename(os.path.dirname(path))] = json.load(file)
        for name, value in outputs.items():
            check(f"kept {name}/explain.json", value)
        bases = {"bars": outputs["bars"], "stopped": outputs["missing_picture_creates_nothing"]}
        problems += strictness.unrefused(checking.explain_problems, strictness.EXPLAIN_FAULTS,
                                         bases)
        problems += readme_check_problems(outputs["bars"])
        problems += [f"doc/{name}: the key {path} has no description"
                     for name, schema in checking.schemas.items()
                     for path in strictness.undescribed(schema)]
        done = (f"{len(kept)} kept outputs fit the schema, which refuses "
                f"{len(strictness.EXPLAIN_FAULTS)} faults planted in them")
    else:
        explain, emulator_words, *rest = arguments
        command = emulated(emulator_words, explain)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            if mode == "cases":
                runs = [(f"run on {os.path.basename(case)}", pool.submit(explained, command, case))
                        for case in rest]
                runs += [(f"run on {name}", pool.submit(run_special, command, name, data))
                         for name, data in SPECIAL]
            else:
                rng = random.Random(SEED)
                pictures = [random_picture(rng) for _ in range(int(rest[0]))]
                runs = [(f"run on random picture {number} {data[:40]!r}",
                         pool.submit(run_picture, command, data))
                        for number, data in enumerate(pictures)]
            for label, future in runs:
                check(label, future.result())
        if mode == "cases":
            named = strictness.schema_keys(checking.schemas["figures-explain.schema.json"])
            problems += [f"the schema's key {key} came up in no run: add a picture that gives it"
                         for key in sorted(named - seen)]
        done = f"{len(runs)} runs fit the schema"
    if problems:
        print(*problems[:60], sep="\n")
        print(f"{len(problems)} problems")
        return 1
    print(done)
    return 0


if __name__ == "__main__":
    sys.exit(main())
