#!/usr/bin/env python3
"""Plants the usual faults, one at a time, in the C++ lines a change touched, and lists those the
tests do not catch. A developer's tool, run before a change is called done; nothing requires a
figure of it.

    tools/plant_faults.py [--base REV] [--label REGEX] [--tests REGEX] [FILE[:LINE[-LINE]] ...]

Without files, the lines are those the working tree changed since it left REV (default main:
`git diff $(git merge-base main HEAD)`), in the sources of src/. A file alone means all its lines.
The faults: a comparison flipped or loosened, an integer constant off by one, a condition
inverted or one of its parts dropped, a call's result ignored (the check of it never firing, or
the assignment of it left out), a case of a switch left out. Each is written into the source in
place, built in a build folder of its own (build/plant, incremental), and the tests that cover
its folder run (their CTest labels; --label and --tests choose others). A fault some test
catches is killed; one that does not compile counts as neither; the survivors are listed with
file:line and the planted text. The file is restored after each fault, also on Ctrl-C or
SIGTERM, and a file left planted by a run that was killed outright is restored at the next
start. While it runs, another build of this tree would compile the planted fault.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The tests that cover a source folder, by CTest label. figures-explain's gathering and views are
# also the page's, and some of them (the walk's frames) only the page reads; the JSON of both
# companions is also checked against its schema.
LABELS = {
    "src/analysis": "unit|golden|end_to_end",
    "src/run": "unit|golden|end_to_end|lean",
    "src/textio": "unit|golden|end_to_end|lean",
    "src/platform": "unit|golden|end_to_end|lean",
    "src/main.cpp": "golden|end_to_end|lean",
    "src/explain": "explain|page|schema",
    "src/batch": "batch|schema",
    "src/json": "explain|batch|page|schema",
    "src/text": "explain|batch|page",
    "src/web": "page",
}
TARGETS = ["figures", "figures-explain", "figures-batch", "figures_tests"]
PAGE_TARGET = "figures_test_page"


def labels_for(path):
    for folder, labels in sorted(LABELS.items(), key=lambda item: -len(item[0])):
        if path == folder or path.startswith(folder + "/"):
            return labels
    return None


# ---------------------------------------------------------------------------------------------
# Where the code is: comments, string and character literals and preprocessor lines are left
# alone.

def code_masks(text):
    """For each line of the file, a string of its characters with every one that is not code
    (a comment, a literal's inside) replaced by a space, so that patterns see code alone."""
    masked = []
    at = 0
    in_comment = False
    out = []
    length = len(text)
    while at < length:
        char = text[at]
        if in_comment:
            if text.startswith("*/", at):
                out.append("  ")
                at += 2
                in_comment = False
            else:
                out.append(char if char == "\n" else " ")
                at += 1
            continue
        if text.startswith("//", at):
            end = text.find("\n", at)
            end = length if end < 0 else end
            out.append(" " * (end - at))
            at = end
            continue
        if text.startswith("/*", at):
            out.append("  ")
            at += 2
            in_comment = True
            continue
        raw = re.match(r'(?:u8|[uUL])?R"([^()\\ ]{0,16})\(', text[at:at + 20])
        if raw and (at == 0 or not (text[at - 1].isalnum() or text[at - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', at + raw.end())
            end = length if end < 0 else end + len(raw.group(1)) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[at + 1:end - 1]) + '"')
            at = end
            continue
        if char in "\"'" and not (char == "'" and at > 0 and text[at - 1].isalnum()):
            end = at + 1
            while end < length and text[end] != char and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, length)
            out.append(char + " " * (end - at - 2) + (text[end - 1] if end - at > 1 else ""))
            at = end
            continue
        out.append(char)
        at += 1
    for line in "".join(out).split("\n"):
        masked.append(line)
    return masked


# ---------------------------------------------------------------------------------------------
# The faults of one line: (kind, the line with the fault).

COMPARISONS = {
    " < ": [("comparison flipped", " >= "), ("comparison loosened", " <= ")],
    " > ": [("comparison flipped", " <= "), ("comparison loosened", " >= ")],
    " <= ": [("comparison flipped", " > "), ("comparison tightened", " < ")],
    " >= ": [("comparison flipped", " < "), ("comparison tightened", " > ")],
    " == ": [("comparison flipped", " != ")],
    " != ": [("comparison flipped", " == ")],
}
COMPARISON = re.compile(r" (?:<=|>=|==|!=|<|>) ")
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.'])")
CONDITION = re.compile(r"\b(if|while) \(")
CASE = re.compile(r"^\s*case\b.*:")
ASSIGNED = re.compile(
    r"^(\s*)([\w.]+(?:->\w+|\[\w+\])?) (?:=|\+=|-=|\|=|&=) ([\w:.]+(?:->\w+)?\(.*\));\s*$")
DECLARED = re.compile(
    r"^(\s*)((?:const )?[\w:]+(?:<[\w:, *&]*>)?[ *&]+)(\w+) = ([\w:.]+(?:->\w+)?\(.*\));\s*$")
CALL = re.compile(r"[\w>.:]\(")


def closing(code, start):
    """Where the parenthesis opened at start closes on the line, or -1."""
    depth = 0
    for at in range(start, len(code)):
        if code[at] == "(":
            depth += 1
        elif code[at] == ")":
            depth -= 1
            if depth == 0:
                return at
    return -1


def top_level_parts(code, begin, end):
    """The parts of code[begin:end] at its top level split by && or ||, with the operator, if all
    its operators are the same one; else None."""
    depth = 0
    cuts = []
    operator = None
    at = begin
    while at < end:
        char = code[at]
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        elif depth == 0 and code.startswith((" && ", " || "), at):
            found = code[at + 1:at + 3]
            if operator not in (None, found):
                return None
            operator = found
            cuts.append(at)
            at += 4
            continue
        elif depth == 0 and char == "?":
            return None
        at += 1
    if not cuts:
        return None
    bounds = [begin] + [cut + 4 for cut in cuts]
    ends = cuts + [end]
    return operator, list(zip(bounds, ends))


def line_faults(line, code):
    """The faults to plant in one line, given the line and its code mask."""
    stripped = code.strip()
    if not stripped or stripped.startswith("#") or "static_assert" in code:
        return []
    faults = []
    for found in COMPARISON.finditer(code):
        for kind, replacement in COMPARISONS[found.group(0)]:
            faults.append((kind, line[:found.start()] + replacement + line[found.end():]))
    for found in INTEGER.finditer(code):
        digits, suffix = found.group(1), found.group(2)
        number = int(digits, 16) if digits[:2].lower() == "0x" else int(digits)
        written = (lambda value: f"0x{value:X}" if digits[:2].lower() == "0x" else str(value))
        for value in (number + 1, number - 1):
            if value >= 0:
                faults.append(("constant off by one",
                               line[:found.start()] + written(value) + suffix + line[found.end():]))
    for found in CONDITION.finditer(code):
        if code[found.start():].startswith("if constexpr"):
            continue
        opened = found.end() - 1
        closed = closing(code, opened)
        if closed < 0:
            continue
        inside = line[opened + 1:closed]
        faults.append(("condition inverted",
                       line[:opened + 1] + "!(" + inside + ")" + line[closed:]))
        parts = top_level_parts(code, opened + 1, closed)
        if parts:
            operator, spans = parts
            for index in range(len(spans)):
                kept = [line[a:b] for number, (a, b) in enumerate(spans) if number != index]
                faults.append(("condition part dropped",
                               line[:opened + 1] + f" {operator} ".join(kept) + line[closed:]))
        if CALL.search(code[opened + 1:closed]):
            faults.append(("call's result ignored",
                           line[:opened + 1] + "((void)(" + inside + "), false)" + line[closed:]))
    if CASE.match(code) and code.count("{") == code.count("}"):
        faults.append(("switch case left out", None))
    assigned = ASSIGNED.match(code)
    if assigned and not assigned.group(2).startswith("return"):
        start = assigned.start(3)
        faults.append(("call's result ignored",
                       assigned.group(1) + "(void)(" + line[start:assigned.end(3)] + ");"))
    declared = DECLARED.match(code)
    if declared and declared.group(2).strip() not in ("return", "else"):
        start = declared.start(4)
        faults.append(("call's result ignored",
                       line[:declared.end(3)] + "{}; (void)(" + line[start:declared.end(4)] + ");"))
    return faults


# ---------------------------------------------------------------------------------------------
# Which lines

def run(command, **options):
    return subprocess.run(command, cwd=ROOT, text=True, capture_output=True, **options)


def changed_lines(base):
    """{path: set of line numbers} the working tree added or changed since it left base."""
    merge_base = run(["git", "merge-base", base, "HEAD"])
    if merge_base.returncode != 0:
        sys.exit(f"plant_faults: no common commit of {base} and HEAD: {merge_base.stderr.strip()}")
    diff = run(["git", "diff", "-U0", "--no-color", "--no-ext-diff", merge_base.stdout.strip(),
                "--", "src/*.cpp", "src/*.h"])
    lines = {}
    path = None
    for entry in diff.stdout.splitlines():
        if entry.startswith("+++ "):
            path = entry[6:] if entry.startswith("+++ b/") else None
        elif entry.startswith("@@") and path:
            found = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", entry)
            first, count = int(found.group(1)), int(found.group(2) or "1")
            lines.setdefault(path, set()).update(range(first, first + count))
    return lines


def named_lines(names):
    lines = {}
    for name in names:
        found = re.fullmatch(r"(.+?)(?::(\d+)(?:-(\d+))?)?", name)
        path = os.path.relpath(os.path.abspath(found.group(1)), ROOT)
        if not os.path.isfile(os.path.join(ROOT, path)):
            sys.exit(f"plant_faults: no file {path}")
        if found.group(2):
            first = int(found.group(2))
            lines.setdefault(path, set()).update(range(first, int(found.group(3) or first) + 1))
        else:
            count = len(open(os.path.join(ROOT, path), encoding="latin-1").read().split("\n"))
            lines.setdefault(path, set()).update(range(1, count + 1))
    return lines


# ---------------------------------------------------------------------------------------------
# Planting, building, testing

class Planting:
    """A file written with a fault, kept also on disk beside the build until it is restored, so
    that a run killed outright is mended by the next one."""

    def __init__(self, build):
        self.kept = os.path.join(build, "planted")
        self.path = None
        self.original = None

    def restore_left_over(self):
        if not os.path.isdir(self.kept):
            return
        for folder, _, names in os.walk(self.kept):
            for name in names:
                copy = os.path.join(folder, name)
                path = os.path.join(ROOT, os.path.relpath(copy, self.kept))
                shutil.copyfile(copy, path)
                print(f"restored {os.path.relpath(path, ROOT)}, left planted by an earlier run")
        shutil.rmtree(self.kept)

    def plant(self, path, text):
        full = os.path.join(ROOT, path)
        with open(full, "rb") as source:
            self.original = source.read()
        copy = os.path.join(self.kept, path)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        with open(copy, "wb") as kept:
            kept.write(self.original)
        self.path = full
        with open(full, "wb") as source:
            source.write(text.encode("latin-1"))

    def restore(self):
        if self.path is None:
            return
        with open(self.path, "wb") as source:
            source.write(self.original)
        shutil.rmtree(self.kept, ignore_errors=True)
        self.path = None


def configure(build, jobs):
    if os.path.exists(os.path.join(build, "CMakeCache.txt")):
        return
    print(f"configuring {os.path.relpath(build, ROOT)}")
    made = run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Debug", "-DBUILD_TESTING=ON",
                "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                f"-DFIGURES_PAGE_BUILD={os.path.join(build, 'page')}"])
    if made.returncode != 0:
        sys.exit(f"plant_faults: configuring failed:\n{made.stdout}{made.stderr}")


def targets_of(build, with_page):
    listed = run(["cmake", "--build", build, "--target", "help"]).stdout
    names = set(re.findall(r"^\.\.\. (\S+)", listed, re.M)) | set(
        re.findall(r"^(\S+): phony", listed, re.M))
    wanted = TARGETS + ([PAGE_TARGET] if with_page else [])
    return [name for name in wanted if name in names]


def build_now(build, targets, jobs):
    made = run(["cmake", "--build", build, "--parallel", str(jobs), "--target", *targets])
    return made.returncode == 0, made.stdout + made.stderr


def test_now(build, labels, tests, jobs, timeout):
    command = ["ctest", "--test-dir", build, "--no-tests=error", "-j", str(jobs),
               "--timeout", str(timeout), "--stop-on-failure"]
    if labels:
        command += ["-L", f"^({labels})$"]
    if tests:
        command += ["-R", tests]
    done = run(command)
    failed = re.findall(r"^\s*\d+ - (\S+) "
                        r"\((?:Failed|Timeout|SEGFAULT|Subprocess|Exception|Not Run)",
                        done.stdout, re.M)
    skipped = re.findall(r"^\s*\d+ - (\S+) \(Skipped\)", done.stdout, re.M)
    return done.returncode == 0, failed, skipped, done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("places", nargs="*", metavar="FILE[:LINE[-LINE]]")
    parser.add_argument("--base", default="main", help="plant in the lines changed since REV")
    parser.add_argument("--label", help="the CTest labels to run, a regular expression "
                        "(default: those covering each file's folder)")
    parser.add_argument("--tests", help="only the tests whose names match (ctest -R)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "plant"))
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--timeout", type=int, default=120, help="seconds for a test")
    parser.add_argument("--list", action="store_true", help="list the faults, plant none")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    planting = Planting(build)
    # A listing plants nothing, and may run beside a planting run whose file is planted now.
    if not options.list:
        planting.restore_left_over()

    places = named_lines(options.places) if options.places else changed_lines(options.base)
    faults = []
    for path in sorted(places):
        labels = options.label or labels_for(path)
        if labels is None and not options.tests:
            print(f"{path}: no tests cover its folder by default; "
                  "name them with --label or --tests")
            continue
        text = open(os.path.join(ROOT, path), encoding="latin-1").read()
        lines = text.split("\n")
        masks = code_masks(text)
        for number in sorted(places[path]):
            if number > len(lines):
                continue
            for kind, planted in line_faults(lines[number - 1], masks[number - 1]):
                replacement = [planted] if planted is not None else []
                changed = lines[:number - 1] + replacement + lines[number:]
                faults.append({"path": path, "line": number, "kind": kind, "labels": labels,
                               "original": lines[number - 1].strip(),
                               "planted": ("(removed) " + lines[number - 1].strip()
                                           if planted is None else planted.strip()),
                               "text": "\n".join(changed)})
    print(f"{len(faults)} faults in {len(places)} files")
    if options.list:
        for fault in faults:
            print(f"{fault['path']}:{fault['line']}: {fault['kind']}: {fault['planted']}")
        return 0
    if not faults:
        return 0

    configure(build, options.jobs)
    with_page = any("page" in (fault["labels"] or "") for fault in faults)
    targets = targets_of(build, with_page)
    compiled = {os.path.relpath(entry["file"], ROOT) for entry in
                json.load(open(os.path.join(build, "compile_commands.json")))}
    outside = sorted({fault["path"] for fault in faults
                      if fault["path"].endswith(".cpp") and fault["path"] not in compiled})
    for path in outside:
        print(f"{path}: not compiled in this build (another system's?); its faults are left out")
    faults = [fault for fault in faults if fault["path"] not in outside]

    # The tests must pass unplanted, or no survivor means anything.
    print("building and testing without a fault first")
    made, log = build_now(build, targets, options.jobs)
    if not made:
        sys.exit(f"plant_faults: the build fails without a fault:\n{log[-3000:]}")
    for labels in sorted({fault["labels"] for fault in faults}, key=str):
        passed, failed, skipped, log = test_now(build, labels, options.tests, options.jobs,
                                                options.timeout)
        if not passed:
            sys.exit(f"plant_faults: tests fail without a fault ({', '.join(failed)}):\n"
                     f"{log[-3000:]}")
        for name in skipped:
            print(f"warning: {name} is skipped here, so what only it would catch survives")

    def stop(number, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    outcomes = {"killed": [], "survived": [], "not compiled": []}
    if os.path.exists(os.path.join(build, "not_compiled.log")):
        os.remove(os.path.join(build, "not_compiled.log"))
    try:
        for index, fault in enumerate(faults, 1):
            where = f"{fault['path']}:{fault['line']}"
            print(f"[{index}/{len(faults)}] {where}: {fault['kind']}: {fault['planted']}",
                  end=" ... ",
                  flush=True)
            started = time.monotonic()
            planting.plant(fault["path"], fault["text"])
            try:
                made, log = build_now(build, targets, options.jobs)
                if made:
                    passed, failed, _, _ = test_now(build, fault["labels"], options.tests,
                                                    options.jobs, options.timeout)
            finally:
                planting.restore()
            seconds = round(time.monotonic() - started)
            if not made:
                outcomes["not compiled"].append(fault)
                with open(os.path.join(build, "not_compiled.log"), "a", encoding="utf-8",
                          errors="replace") as kept:
                    kept.write(f"== {where}: {fault['kind']}: {fault['planted']}\n{log}\n")
                print(f"does not compile ({seconds} s)")
            elif passed:
                outcomes["survived"].append(fault)
                print(f"SURVIVED ({seconds} s)")
            else:
                fault["caught by"] = failed[0] if failed else "the tests"
                outcomes["killed"].append(fault)
                print(f"killed by {fault['caught by']} ({seconds} s)")
    except KeyboardInterrupt:
        planting.restore()
        print("\ninterrupted; every file is restored")
        return 130
    # The next build of this tree compiles the restored file again; so does this one, now.
    build_now(build, targets, options.jobs)
    print(f"\n{len(outcomes['killed'])} killed, {len(outcomes['survived'])} survived, "
          f"{len(outcomes['not compiled'])} did not compile"
          + (f" (the compiler's words in {os.path.relpath(build, ROOT)}/not_compiled.log)"
             if outcomes["not compiled"] else ""))
    for fault in outcomes["survived"]:
        print(f"  {fault['path']}:{fault['line']}: {fault['kind']}\n"
              f"      was:     {fault['original']}\n      planted: {fault['planted']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
