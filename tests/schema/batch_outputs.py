#!/usr/bin/env python3
"""figures-batch --json against doc/figures-batch.schema.json: every line of its reports over
the case folders given and random folders (stopped runs, old results, missing pictures,
folders in place of either file, links), a folder named twice and one that is gone, a test.res
longer than --compare reads and one that cannot be read, and (POSIX) a picture that never ends
under --folder-time: with --compare and --warnings, without, and both, whole and in shards, and
what --collect joins from the shards. Every key the schema names must come up. Then the schema
must refuse the faults a writer could make, each planted in one of those lines.

    batch_outputs.py BATCH EMULATOR_WORDS RANDOM_COUNT CASE_FOLDER...
"""
import json
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "batch"))
from compare_with_figures import make_folders, remove_scratch, run_started  # noqa: E402
from schemas import emulated, validators  # noqa: E402
import strictness  # noqa: E402

SEED = int(os.environ.get("FIGURES_SEED", "11"))
SHARDS = 3
# The runs, each its options; a sharded one runs each shard and then --collect over them. The
# first alone names the picture that never ends, which waits for its time.
RUNS = [
    ("--compare --warnings", ["--compare", "--warnings", "--folder-time", "1"], False),
    ("--compare, in shards", ["--compare"], True),
    ("--warnings, in shards", ["--warnings"], True),
    ("plain", [], False),
    ("plain, in shards", [], True),
]


def lay_out(root, cases, count, posix):
    """The folders, and the names of all of them but the endless one."""
    folders = make_folders(root, cases, count, posix, random.Random(SEED))
    names = [name for name, _ in folders]
    longer = os.path.join(root, b"longer")
    os.mkdir(longer)
    with open(os.path.join(longer, b"test.dat"), "wb") as file:
        file.write(b"1 1 \r\n#")
    with open(os.path.join(longer, b"test.res"), "wb") as file:
        file.write(b"1 1\r\n" * 30)
    names += [b"longer", names[0], b"gone"]
    if posix:
        looped = os.path.join(root, b"looped")
        os.mkdir(looped)
        with open(os.path.join(looped, b"test.dat"), "wb") as file:
            file.write(b"1 1 \r\n#")
        os.symlink(b"loop", os.path.join(looped, b"test.res"))
        os.symlink(b"test.res", os.path.join(looped, b"loop"))
        endless = os.path.join(root, b"endless")
        os.mkdir(endless)
        os.mkfifo(os.path.join(endless, b"test.dat"))
        names.append(b"looped")
    return names


def report(command, root, names, options, wine):
    """The report over the folders named."""
    listed = b"".join(name + b"\0" for name in names)
    done = run_started(command + ["--json", "--quiet", "--from", "-", "-0", *options], root, wine,
                       listed)
    if done.returncode not in (0, 1):
        raise AssertionError(f"figures-batch {' '.join(options)} ended with {done.returncode}: "
                             f"{done.stderr!r}")
    return done.stdout


def collected(command, folder, reports, wine):
    """What --collect joins from the shards' reports, kept in the folder for it."""
    paths = []
    for shard, text in enumerate(reports):
        paths.append(f"shard-{shard}.out")
        with open(os.path.join(folder, paths[-1]), "wb") as file:
            file.write(text)
    done = run_started(command + ["--collect", str(len(reports)), *paths], folder, wine)
    for path in paths:
        os.remove(os.path.join(folder, path))
    if done.returncode != 0:
        raise AssertionError(f"--collect ended with {done.returncode}: {done.stderr!r}")
    return done.stdout


def main():
    batch, emulator_words, count, *cases = sys.argv[1:]
    checking = validators()
    command = emulated(emulator_words, batch)
    wine = "wine" in emulator_words
    problems = []
    seen = set()
    lines = {}  # a line of each kind, for the faults planted below
    scratch = tempfile.mkdtemp()
    try:
        root = os.path.join(scratch, "tree")
        os.mkdir(root)
        names = lay_out(root.encode(), cases, int(count), not wine)
        for label, options, sharded in RUNS:
            if sharded:
                reports = [report(command, root, names, options + ["--shard", f"{k}/{SHARDS}"],
                                  wine) for k in range(SHARDS)]
                outputs = [(f"{label}, shard {k}", text) for k, text in enumerate(reports)]
                outputs.append((f"{label}, collected", collected(command, scratch, reports, wine)))
            else:
                listed = names + [b"endless"] if "--folder-time" in options and not wine else names
                outputs = [(label, report(command, root, listed, options, wine))]
            for where, text in outputs:
                for number, line in enumerate(text.splitlines(), 1):
                    value = json.loads(line)
                    seen.update(value)
                    seen.update(value.get("summary", {}))
                    problems += [f"{where}, line {number}: {problem}"
                                 for problem in checking.batch_problems(value)]
                    kind = ("summary" if "summary" in value else "compared" if "same" in value
                            else "stopped" if value["message"] else "folder")
                    lines.setdefault(kind, value)
    finally:
        remove_scratch(scratch)

    named = strictness.schema_keys(checking.schemas["figures-batch.schema.json"])
    if wine:
        named.discard("onDiskError")  # no test.res that cannot be read is made there
    problems += [f"the schema's key {key} came up in no report: add a folder that gives it"
                 for key in sorted(named - seen)]
    problems += strictness.unrefused(checking.batch_problems, strictness.BATCH_FAULTS, lines)
    if problems:
        print(*problems[:60], sep="\n")
        print(f"{len(problems)} problems")
        return 1
    print(f"every line of {len(RUNS)} runs' reports fits the schema, which refuses "
          f"{len(strictness.BATCH_FAULTS)} faults planted in them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
