#!/usr/bin/env python3
"""Runs figures once in each folder and figures-batch over a copy of the same folders, and
compares per folder: the bytes and mode of test.res (or its absence), every other name in the
folder, and the status and stop message the batch reports against those of the run.

    compare_with_figures.py [--part K/N] [--at-once M] FIGURES BATCH EMULATOR_WORDS RANDOM_COUNT
                            CASE_FOLDER...

--part K/N takes part K (from 0) of N of the folders, for tests that run at once; --at-once M
runs figures in M folders at a time (2 unless given).

The folders: every case folder given (its test.dat and before.res), and RANDOM_COUNT random
ones: pictures of every shape, headers that are no number, old test.res files, missing
pictures, folders in place of either file, test.res a link to test.dat or to the null device,
names with odd bytes (under Wine only those a Windows name may hold), and (run as an
unprivileged user when the tests run as root) an unreadable picture, a read-only test.res, a
folder that cannot be written and one that cannot be entered. Under Wine the permission cases are left out: its files have no POSIX modes.
"""
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile

NOBODY = 65534


def random_picture(rng):
    """Bytes of a random test.dat, most of them well formed, some of them not."""
    rows = rng.choice([rng.randint(0, 12)] * 6 + [0, 1, 58, 59, 60, 61, -1, 65537])
    columns = rng.choice([rng.randint(0, 12)] * 6 + [0, 1, 58, 59, 60, 61, -1, 65537])
    header = rng.choice([
        f"{rows} {columns} \r\n", f"{rows} {columns} \r\n", f"{rows} {columns} \r\n",
        f"{rows} {columns}\r\n", f"{rows} {columns}\n", f"{rows}x {columns}", f"{rows}",
        f"${rows & 0xFFFF:X} {columns} \r\n", "", f"  {rows}\t{columns} \r",
    ])
    cells = max(0, min(rows, 60)) * max(0, min(columns, 60))
    filled = rng.random()
    body = bytearray()
    for _ in range(cells):
        body.append(ord("#") if rng.random() < filled else ord(" "))
    if rng.random() < 0.2:
        body = body[: rng.randint(0, len(body))]
    if rng.random() < 0.1:
        body += bytes(rng.randint(0, 255) for _ in range(rng.randint(1, 40)))
    return header.encode() + bytes(body)


def make_folders(root, cases, count, posix, rng, part=(0, 1)):
    """Lays the folders out under root; gives back (name, kind) for each, kind telling the
    folders that the run cannot be started in. Part (K, N) lays out folders K, K + N, K + 2N
    and so on of the whole set, each drawn as in the whole, so that the N parts are the whole."""
    folders = []
    position = -1

    def folder(name):
        nonlocal position
        position += 1
        if position % part[1] != part[0]:
            return None
        path = os.path.join(root, name)
        os.mkdir(path)
        os.chmod(path, 0o777)
        folders.append([name, "run"])
        return path

    def write(path, data, mode):
        with open(path, "wb") as out:
            out.write(data)
        os.chmod(path, mode)

    for case in cases:
        path = folder(b"case-" + os.path.basename(case).encode())
        if path is None:
            continue
        for source, target in (("test.dat", b"test.dat"), ("before.res", b"test.res")):
            if os.path.exists(os.path.join(case, source)):
                write(os.path.join(path, target), open(os.path.join(case, source), "rb").read(),
                      0o666)
    odd = [b"with space", b"-starts-with-dash", b"semi;colon & per%cent", b"brackets [1] (2)"]
    # Windows names hold no control byte, backslash or quote, and other bytes than ASCII
    # depend on its code page.
    if posix:
        odd += [b"new\nline", b"tab\there", b"back\\slash", b"control\x01\x7f",
                b"\xc3\xbcml\xc3\xa4ut", b"quote\"d", b"latin1\xe9"]
    kinds = ["plain"] * 60 + ["old result"] * 10 + ["missing picture"] * 4 + \
            ["missing picture old result"] * 3 + ["picture folder", "result folder",
             "symbolic link", "hard link", "null device", "empty picture"]
    if posix:
        kinds += ["unreadable picture", "read-only result", "unwritable folder",
                  "unsearchable folder"]
    for number in range(count):
        name = odd[number] if number < len(odd) else b"r%05d" % number
        kind = rng.choice(kinds)
        # Drawn for every folder, laid out or not, so that each part draws as the whole does.
        picture_data = None
        if "missing picture" not in kind and kind != "picture folder":
            picture_data = b"" if kind == "empty picture" else random_picture(rng)
        result_data = None
        if "old result" in kind or kind == "read-only result":
            # Never a result line, so that a run's own test.res tells itself from it.
            result_data = b"old " + bytes(rng.randint(0, 255) for _ in range(rng.randint(0, 20)))
        path = folder(name)
        if path is None:
            continue
        picture = os.path.join(path, b"test.dat")
        result = os.path.join(path, b"test.res")
        if picture_data is not None:
            write(picture, picture_data, 0o644)
        if result_data is not None:
            write(result, result_data, 0o444 if kind == "read-only result" else 0o666)
        if kind == "picture folder":
            os.mkdir(picture)
        elif kind == "result folder":
            os.mkdir(result)
        elif kind == "symbolic link":
            os.symlink(b"test.dat", result)
        elif kind == "hard link":
            os.link(picture, result)
        elif kind == "null device":
            os.symlink(b"/dev/null", result)
        elif kind == "unreadable picture":
            os.chmod(picture, 0)
        elif kind == "unwritable folder":
            os.chmod(path, 0o555)
        elif kind == "unsearchable folder":
            os.chmod(path, 0o666)
            folders[-1][1] = "not entered"
    return folders


def folder_state(path):
    """Every name in the folder with what it is; test.res with its bytes and mode."""
    state = {}
    for name in sorted(os.listdir(path)):
        full = os.path.join(path, name)
        info = os.lstat(full)
        if stat.S_ISLNK(info.st_mode):
            state[name] = ("link", os.readlink(full))
        elif stat.S_ISDIR(info.st_mode):
            state[name] = ("folder",)
        elif name == b"test.res":
            state[name] = ("file", open(full, "rb").read(), stat.S_IMODE(info.st_mode))
        else:
            state[name] = ("file", stat.S_IMODE(info.st_mode))
    return state


def run_started(command, cwd, wine, input=b""):
    """Runs the command; under load Wine now and then ends a process at its start with status 1
    and nothing written, which none of the programs ever does: that start is made again."""
    for _ in range(3):
        done = subprocess.run(command, cwd=cwd, capture_output=True, input=input)
        if not (wine and done.returncode == 1 and not done.stdout and not done.stderr):
            break
    return done


def options(arguments):
    """The part (K, N) and the runs at a time that the leading options give, and the arguments
    after them."""
    part, at_once = (0, 1), 2
    while arguments and arguments[0] in ("--part", "--at-once"):
        option, value, *arguments = arguments
        if option == "--part":
            part = tuple(int(number) for number in value.split("/"))
            if len(part) != 2 or not 0 <= part[0] < part[1]:
                sys.exit(f"--part {value}: not K/N with 0 <= K < N")
        else:
            at_once = int(value)
    return part, at_once, arguments


def reports_by_folder(json_lines):
    """The JSON report's objects, a line each, by their folder's name as bytes, once its last
    line, the summary, is found to tell the folders and their ends: the SHA-256 of the sorted
    names each followed by NUL, their number and the counts by outcome."""
    *lines, last = json_lines.splitlines()
    reports = {}
    names = []
    counts = {"complete": 0, "stopped": {}, "notEntered": 0, "namedAgain": 0, "interrupted": 0,
              "timedOut": 0, "notStarted": 0}
    differ = untold = 0
    for line in lines:
        report = json.loads(line)
        name = report["folder"].encode("latin-1")
        names.append(name)
        reports[name] = report
        if "sameAs" in report:
            counts["namedAgain"] += 1
        elif "error" in report:
            counts["notEntered"] += 1
        elif report["code"] is not None:
            code = str(report["code"]["number"])
            counts["stopped"][code] = counts["stopped"].get(code, 0) + 1
        elif report["status"] == 255:
            counts["interrupted"] += 1
        else:
            counts["complete"] += 1
        differ += report.get("same") is False
        untold += report.get("untold") is not None
    digest = hashlib.sha256(b"".join(name + b"\0" for name in sorted(names))).hexdigest()
    summary = json.loads(last)["summary"]
    told = {key: summary[key] for key in counts}
    if (summary["shard"], summary["list"], summary["part"], summary["folders"], told) != (
            "0/1", digest, digest, len(names), counts) or \
            (summary.get("differ", differ), summary.get("untold", untold)) != (differ, untold):
        raise AssertionError(f"the summary {summary} is not that of the records: {len(names)} "
                             f"folders of the names' digest {digest}, {counts}, {differ} differ, "
                             f"{untold} cannot be told")
    return reports


def remove_scratch(scratch):
    """Removes the scratch folder, whatever modes the cases left on its folders."""
    for top, names, _ in os.walk(scratch):
        for name in names:
            os.chmod(os.path.join(top, name), 0o777)
    shutil.rmtree(scratch)


def main():
    part, at_once, arguments = options(sys.argv[1:])
    figures, batch, emulator_words, count, *cases = arguments
    emulator = emulator_words.split()
    wine = any("wine" in word for word in emulator)
    rng = random.Random(int(os.environ.get("FIGURES_SEED", "20261223")))
    root = os.geteuid() == 0
    runner = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] \
        if root and not wine else []
    scratch = tempfile.mkdtemp(prefix="figures-batch-compare-")
    os.chmod(scratch, 0o755)
    os.umask(0o022)
    try:
        # The programs where the unprivileged user reaches them.
        programs = []
        for program in (figures, batch):
            copy = os.path.join(scratch, os.path.basename(program))
            shutil.copyfile(program, copy)
            os.chmod(copy, 0o755)
            programs.append(copy)
        figures, batch = programs
        single = os.path.join(scratch, "single").encode()
        together = os.path.join(scratch, "batch").encode()
        for tree in (single, together):
            os.mkdir(tree)
            os.chmod(tree, 0o755)
        # The same seed lays out the same folders twice.
        seed = rng.random()
        folders = make_folders(single, cases, int(count), not wine, random.Random(seed), part)
        make_folders(together, cases, int(count), not wine, random.Random(seed), part)

        # figures alone in each folder, a few folders at a time.
        runnable = [name for name, kind in folders if kind == "run"]
        before = {name: folder_state(os.path.join(single, name)).get(b"test.res")
                  for name in runnable}
        with concurrent.futures.ThreadPoolExecutor(max_workers=at_once) as pool:
            runs = dict(zip(runnable, pool.map(
                lambda name: run_started(runner + emulator + [figures],
                                         os.path.join(single, name), wine), runnable)))

        listing = b"".join(name + b"\0" for name, _ in folders)
        batch_run = subprocess.run(runner + emulator + [batch, "--json", "--from", "-", "-0"],
                                   cwd=together, input=listing, capture_output=True)
        reports = reports_by_folder(batch_run.stdout)

        problems = []
        for name, kind in folders:
            shown = name.decode("latin-1").encode("unicode_escape").decode()
            report = reports.get(name)
            if report is None:
                problems.append(f"{shown}: no report")
                continue
            if kind == "not entered":
                if report["status"] is not None or "error" not in report:
                    problems.append(f"{shown}: reported {report}, not as not entered")
            else:
                run = runs[name]
                if report["status"] != run.returncode:
                    problems.append(f"{shown}: status {report['status']}, the run's {run.returncode}")
                message = (report["message"] or "").encode("latin-1")
                if message != run.stdout:
                    problems.append(f"{shown}: message {message!r}, the run's {run.stdout!r}")
                if run.stderr:
                    problems.append(f"{shown}: the run wrote {run.stderr!r} to standard error")
            for path in (os.path.join(single, name), os.path.join(together, name)):
                os.chmod(path, 0o777)
            alone, batched = (folder_state(os.path.join(tree, name)) for tree in (single, together))
            if alone != batched:
                problems.append(f"{shown}: the folder holds {batched} after the batch, "
                                f"{alone} after the run")
            # The result is null exactly when the run created no test.res, whatever the folder
            # before it in the same worker left; otherwise it is the bytes the run wrote.
            kept = alone.get(b"test.res")
            if kind == "run" and (kept is None or kept[0] != "link"):
                created = kept is not None and kept[0] == "file" and kept != before[name]
                if (report["result"] is not None) != created:
                    problems.append(f"{shown}: reported result {report['result']!r}, while the "
                                    f"run {'created' if created else 'created no'} test.res")
                elif created and report["result"].encode("latin-1") != kept[1]:
                    problems.append(f"{shown}: reported result {report['result']!r}, test.res "
                                    f"{kept[1]!r}")
            if report.get("result") is not None and kind == "run" and report["status"] == 0:
                written = report["result"].encode("latin-1")
                kept = alone.get(b"test.res")
                if kept and kept[0] == "file" and kept[1] != written:
                    problems.append(f"{shown}: reported result {written!r}, test.res {kept[1]!r}")
        if len(reports) != len(folders):
            problems.append(f"{len(reports)} reports for {len(folders)} folders")
        failures = sum(1 for report in reports.values() if report["status"] != 0)
        expected_status = 1 if failures else 0
        if batch_run.returncode != expected_status:
            problems.append(f"figures-batch ended with {batch_run.returncode}, not {expected_status}")
        for problem in problems[:50]:
            print(problem)
        print(f"part {part[0]} of {part[1]}: {len(folders)} folders, {len(problems)} "
              f"differences; the batch said: {batch_run.stderr.decode(errors='replace').strip()}")
        return 1 if problems else 0
    finally:
        remove_scratch(scratch)


if __name__ == "__main__":
    sys.exit(main())
