#!/usr/bin/env python3
"""figures-batch as a checker. Lays out the folders of compare_with_figures.py (every case
given and RANDOM_COUNT random ones, or part K of N of them: stopped runs, links, folders in
place of the files, and as the unprivileged user unreadable pictures, read-only results and
folders that cannot be written or entered), has figures leave its result in each (through one
plain figures-batch run), changes some of those results by a byte, and then:

- --compare over the folders: nothing in any of them changes (names, bytes, modes,
  modification and status-change times, the folders' own included); each folder's status and
  message are the run's; a folder is reported as differing exactly when figures, run in it
  afterwards, changes its test.res; the text report has a line for exactly the folders that
  differ or did not complete; the exit status says whether any did;
- --compare --warnings: each folder's warnings, and its fix in the JSON, are those of
  figures-explain run in it alone.

    checking_run.py [--part K/N] [--at-once M] FIGURES BATCH EXPLAIN EMULATOR_WORDS RANDOM_COUNT
                    CASE_FOLDER...

--part and --at-once as for compare_with_figures.py.
"""
import concurrent.futures
import json
import os
import random
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "explain"))
from compare_with_figures import (NOBODY, make_folders, options, remove_scratch,  # noqa: E402
                                  reports_by_folder, run_started)
from explain_status import expected_status  # noqa: E402


def snapshot(tree):
    """Everything about the tree a write could change but the access times (a tree named as
    bytes or as text)."""
    state = {}
    for top, names, files in os.walk(tree):
        for name in [b"." if isinstance(top, bytes) else "."] + sorted(names) + sorted(files):
            path = os.path.join(top, name)
            info = os.lstat(path)
            entry = [stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_uid,
                     info.st_gid, info.st_size, info.st_mtime_ns, info.st_ctime_ns,
                     info.st_nlink]
            if stat.S_ISLNK(info.st_mode):
                entry.append(os.readlink(path))
            elif stat.S_ISREG(info.st_mode):
                entry.append(open(path, "rb").read())
            state[path] = entry
    return state


def result_state(folder):
    """What test.res is in the folder: its bytes, None when missing, or what else it is."""
    path = os.path.join(folder, b"test.res")
    try:
        info = os.stat(path)
    except FileNotFoundError:
        return None
    if not stat.S_ISREG(info.st_mode):
        return ("not a file", stat.S_IFMT(info.st_mode))
    return open(path, "rb").read()


def change_by_a_byte(folder, rng):
    """Changes the folder's test.res by one byte (flipped, added or taken away), or writes
    one of a byte where there is none; a link or a file with other names is left alone."""
    path = os.path.join(folder, b"test.res")
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        with open(path, "wb") as out:
            out.write(b"0")
        os.chmod(path, 0o666)
        return True
    if not stat.S_ISREG(info.st_mode) or info.st_nlink > 1:
        return False
    data = bytearray(open(path, "rb").read())
    how = rng.choice(["flip", "add", "drop"] if data else ["add"])
    if how == "flip":
        at = rng.randrange(len(data))
        data[at] ^= 1 << rng.randrange(8)
    elif how == "add":
        data.insert(rng.randint(0, len(data)), rng.randint(0, 255))
    else:
        del data[rng.randrange(len(data))]
    mode = stat.S_IMODE(info.st_mode)
    os.chmod(path, 0o666)
    with open(path, "wb") as out:
        out.write(bytes(data))
    os.chmod(path, mode)
    return True


def main():
    part, at_once, arguments = options(sys.argv[1:])
    figures, batch, explain, emulator_words, count, *cases = arguments
    emulator = emulator_words.split()
    wine = any("wine" in word for word in emulator)
    seed = int(os.environ.get("FIGURES_SEED", "20261224"))
    runner = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] \
        if os.geteuid() == 0 and not wine else []
    scratch = tempfile.mkdtemp(prefix="figures-batch-check-")
    os.chmod(scratch, 0o755)
    os.umask(0o022)
    problems = []

    def run(program, folder, *arguments, input=b""):
        return run_started(runner + emulator + [program, *arguments], folder, wine, input)

    # The runs of one program in many folders, each alone, a few at a time: in the order given.
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=at_once)

    def run_each(program, folders, *arguments):
        return list(pool.map(lambda folder: run(program, folder, *arguments), folders))

    try:
        programs = []
        for program in (figures, batch, explain):
            copy = os.path.join(scratch, os.path.basename(program))
            shutil.copyfile(program, copy)
            os.chmod(copy, 0o755)
            programs.append(copy)
        figures, batch, explain = programs
        checked = os.path.join(scratch, "checked").encode()
        os.mkdir(checked)
        os.chmod(checked, 0o755)
        rng = random.Random(seed)
        folders = make_folders(checked, cases, int(count), not wine, rng, part)
        runnable = [name for name, kind in folders if kind == "run"]
        for name in runnable:
            folder = os.path.join(checked, name)
            picture = os.path.join(folder, b"test.dat")
            # Some pictures drawn with "." for the empty cells.
            if rng.random() < 0.05 and os.path.isfile(picture) and \
                    not os.path.islink(os.path.join(folder, b"test.res")):
                data = open(picture, "rb").read()
                end = data.find(b"\n") + 1
                mode = stat.S_IMODE(os.stat(picture).st_mode)
                with open(picture, "wb") as out:
                    out.write(data[:end] + data[end:].replace(b" ", b"."))
                os.chmod(picture, mode)
        # figures leaves its result in each (the batch is figures in every folder, as
        # batch.matches_figures shows); then some of them are changed by a byte.
        plain = run(batch, checked, "--quiet", "--from", "-", "-0",
                    input=b"".join(name + b"\0" for name in runnable))
        # A line for each folder that did not complete, and the status says whether any did not.
        if plain.returncode != (1 if plain.stdout.strip() else 0):
            problems.append(f"the plain batch ended with {plain.returncode} after "
                            f"{len(plain.stdout.splitlines())} lines")
        changed = set()
        for name in runnable:
            folder = os.path.join(checked, name)
            if rng.random() < 0.1:
                mode = stat.S_IMODE(os.stat(folder).st_mode)
                os.chmod(folder, 0o777)
                if change_by_a_byte(folder, rng):
                    changed.add(name)
                os.chmod(folder, mode)

        # The checks, which change nothing in the tree, and figures-explain in each folder.
        listing = b"".join(name + b"\0" for name, _ in folders)
        before = snapshot(checked)
        checks = {}
        for style in (["--json"], [], ["--all"], ["--warnings", "--json"]):
            checks[" ".join(style)] = run(batch, checked, "--compare", *style, "--from", "-",
                                          "-0", input=listing)
        after = snapshot(checked)
        for path in sorted(set(before) | set(after)):
            if before.get(path) != after.get(path):
                problems.append(f"{path!r}: {before.get(path)} before the check, "
                                f"{after.get(path)} after")
        alone_runs = dict(zip(runnable, run_each(explain, [os.path.join(checked, name)
                                                           for name in runnable], "--json")))
        after = snapshot(checked)
        for path in sorted(set(before) | set(after)):
            if before.get(path) != after.get(path):
                problems.append(f"{path!r}: {before.get(path)} before figures-explain, "
                                f"{after.get(path)} after")

        # The model, last, since it changes the tree: figures itself in each folder, and
        # whether it changes test.res.
        model_runs, model_differs = {}, set()
        model_folders = [os.path.join(checked, name) for name in runnable]
        states = {name: result_state(folder) for name, folder in zip(runnable, model_folders)}
        for name, folder, done in zip(runnable, model_folders, run_each(figures, model_folders)):
            model_runs[name] = done
            if result_state(folder) != states[name]:
                model_differs.add(name)

        reports = reports_by_folder(checks["--json"].stdout)
        if len(reports) != len(folders):
            problems.append(f"{len(reports)} reports for {len(folders)} folders")
        differing = set()
        untold = set()
        for name, kind in folders:
            shown = name.decode("latin-1").encode("unicode_escape").decode()
            report = reports.get(name)
            if report is None:
                problems.append(f"{shown}: no report")
                continue
            if kind != "run":
                if report["same"] is not None:
                    problems.append(f"{shown}: not entered, but compared: {report}")
                continue
            if report["same"] is False:
                differing.add(name)
            # A folder that only writing could tell says so, and is neither same nor differing.
            if report["untold"] is not None:
                untold.add(name)
                if report["same"] is not None:
                    problems.append(f"{shown}: cannot be told, but same is {report['same']}")
                continue
            alone = model_runs[name]
            if report["status"] != alone.returncode:
                problems.append(f"{shown}: status {report['status']}, the run's "
                                f"{alone.returncode}")
            message = (report["message"] or "").encode("latin-1")
            if message != alone.stdout:
                problems.append(f"{shown}: message {message!r}, the run's {alone.stdout!r}")
            on_disk = states[name]
            shown_on_disk = None if report["onDisk"] is None else report["onDisk"].encode("latin-1")
            # A long file is shown by its first 64 bytes.
            if report.get("onDiskLonger"):
                on_disk = on_disk[:64] if isinstance(on_disk, bytes) and len(on_disk) > 64 else 0
            if isinstance(on_disk, bytes) and shown_on_disk != on_disk:
                problems.append(f"{shown}: on disk {on_disk!r}, reported {shown_on_disk!r}")
        for name in sorted((differing ^ model_differs) - untold):
            problems.append(f"{name!r}: reported as {'differing' if name in differing else 'same'}"
                            f", but the run {'changes' if name in model_differs else 'keeps'} "
                            f"its test.res")
        if not changed & model_differs:
            problems.append("no changed result that the run would put right")

        stopped = sum(1 for report in reports.values() if report["status"] != 0)
        expected = 1 if stopped or differing or untold else 0
        for style, done in checks.items():
            if done.returncode != expected:
                problems.append(f"--compare {style} ended with {done.returncode}, not {expected}")
        lines = len(checks[""].stdout.splitlines())
        not_right = sum(1 for report in reports.values()
                        if report["same"] is False or report["status"] not in (0, None)
                        or "error" in report or report["untold"] is not None)
        if lines != not_right:
            problems.append(f"{lines} report lines, {not_right} folders differ or did not "
                            f"complete")
        if len(checks["--all"].stdout.splitlines()) != len(folders):
            problems.append("--all: not a line for every folder")

        # --warnings: figures-explain's own warnings, run in each folder alone.
        warned = reports_by_folder(checks["--warnings --json"].stdout)
        for name, kind in folders:
            report = warned.get(name)
            if report is None:
                problems.append(f"{name!r}: no report with --warnings")
                continue
            if kind != "run":
                if report["warnings"] is not None:
                    problems.append(f"{name!r}: not entered, but warnings {report['warnings']}")
                continue
            alone = alone_runs[name]
            explained = json.loads(alone.stdout)
            if alone.returncode != expected_status(explained):
                problems.append(f"{name!r}: figures-explain ended with {alone.returncode}, not "
                                f"{expected_status(explained)}")
            expected = [warning["kind"] for warning in explained["warnings"]]
            if report["warnings"] != expected:
                problems.append(f"{name!r}: warnings {report['warnings']}, figures-explain's "
                                f"{expected}")
            fix = explained["fix"] and explained["fix"]["bytes"]
            if fix is not None and len(fix) > 4096:
                if report["fix"] is not None or report.get("fixLeftOut") != len(fix):
                    problems.append(f"{name!r}: a fix of {len(fix)} bytes given as "
                                    f"{report['fix']!r}, {report.get('fixLeftOut')!r}")
            elif report["fix"] != fix or "fixLeftOut" in report:
                problems.append(f"{name!r}: fix {report['fix']!r}, figures-explain's {fix!r}")
            for key in ("status", "result", "message", "onDisk", "same", "untold"):
                if report[key] != reports[name][key]:
                    problems.append(f"{name!r}: {key} {report[key]!r} with --warnings, "
                                    f"{reports[name][key]!r} without")
        kinds = {kind for report in warned.values() for kind in report["warnings"] or []}
        if len(kinds) < 5:
            problems.append(f"only the warnings {sorted(kinds)} among all the pictures")

        for problem in problems[:50]:
            print(problem)
        print(f"part {part[0]} of {part[1]}: {len(folders)} folders, {len(changed)} results "
              f"changed by a byte, "
              f"{len(model_differs)} the run would change, {len(differing)} reported, "
              f"{len(untold)} that cannot be told; "
              f"{len(problems)} problems; the check said: "
              f"{checks['--warnings --json'].stderr.decode(errors='replace').strip()}")
        return 1 if problems else 0
    finally:
        pool.shutdown()
        remove_scratch(scratch)


if __name__ == "__main__":
    sys.exit(main())
