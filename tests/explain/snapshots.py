#!/usr/bin/env python3
"""figures-explain's whole output on every golden case and example, compared byte for byte with
the copies kept beside the case: explain.txt (the text report), explain.json and explain.svg (the
drawing). The JSON is kept one value per line, laid out from the program's own tokens: only
line ends and indentation come between them, so every byte of every token and the order of the
keys are kept, and a renewal reads in review as the lines that changed. With --renew it writes
the copies afresh instead, for when the output changes on purpose; review the difference (git
diff) before committing.

    snapshots.py [--renew] EXPLAIN [EMULATOR_WORDS]

A difference is shown where it starts: the JSON's first differing key path with both values,
the drawing's first differing element and attribute, the text's lines as a unified diff.
"""
import concurrent.futures
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.parsers.expat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from explain_status import expected_status  # noqa: E402

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RENEW = "tests/explain/snapshots.py --renew build/dev/figures-explain"
SHOWN = 160  # the characters of a value shown in a difference
DIFF_LINES = 40  # the lines of a text difference shown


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


def shorten(text):
    return text if len(text) <= SHOWN else text[:SHOWN] + f"... ({len(text)} characters)"


# ---------------------------------------------------------------------------------------------
# JSON: its tokens as written, read one character per byte.

TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[{}\[\]:,]|[^\s{}\[\]:,"]+|\s+', re.S)


class NotJson(ValueError):
    pass


def tokens(text):
    """The tokens and the spaces between them, in order; every character is in one of them."""
    found = TOKEN.findall(text)
    if sum(map(len, found)) != len(text):
        raise NotJson("a string without its closing quote")
    return found


def layout(text):
    """The kept form: one value per line, a key with its value, nested values indented; an
    empty value and an array of numbers alone (a cell) stay on one line. The line end after
    the value is the output's own."""
    found = [token for token in tokens(text) if not token.isspace()]
    lines = []
    line = ""
    depth = 0
    at = 0
    while at < len(found):
        token = found[at]
        if token in "[{":
            # An empty value, or an array of numbers and words alone, stays whole.
            close = "]" if token == "[" else "}"
            end = at + 1
            while token == "[" and end < len(found) and found[end][0] not in '[]{}"':
                end += 1
            if found[end:end + 1] == [close]:
                line += "".join(found[at:end + 1])
                at = end + 1
                continue
            lines.append(line + token)
            depth += 1
            line = "  " * depth
        elif token in "]}":
            lines.append(line.rstrip())
            depth -= 1
            line = "  " * depth + token
        elif token == ",":
            lines.append(line + token)
            line = "  " * depth
        elif token == ":":
            line += ": "
        else:
            line += token
        at += 1
    lines.append(line)
    return "\n".join(entry for entry in lines if entry.strip()) + text[len(text.rstrip()):]


def parse(text):
    """The value as a tree of its tokens: ("{", [(key, name, value)]), ("[", [value]) or the
    token itself, each key's token kept beside its name."""
    found = [token for token in tokens(text) if not token.isspace()]
    at = 0

    def value():
        nonlocal at
        if at >= len(found):
            raise NotJson("it ends before its value does")
        token = found[at]
        at += 1
        if token not in "[{":
            if token in "]}:,":
                raise NotJson(f"{token} where a value belongs")
            return token
        close = "]" if token == "[" else "}"
        items = []
        while at < len(found) and found[at] != close:
            if items:
                if found[at] != ",":
                    raise NotJson(f"{found[at]} where a comma belongs")
                at += 1
            if token == "[":
                items.append(value())
                continue
            key = found[at] if at < len(found) else ""
            if key[:1] != '"' or found[at + 1:at + 2] != [":"]:
                raise NotJson(f"{key or 'the end'} where a key belongs")
            at += 2
            items.append((key, name_of(key), value()))
        if at >= len(found):
            raise NotJson(f"no closing {close}")
        at += 1
        return (token, items)

    whole = value()
    if at != len(found):
        raise NotJson(f"{found[at]} after the value")
    return whole


def name_of(key):
    """A key's name for its path: the characters as written, but for the escaped quote and
    backslash."""
    return key[1:-1].replace('\\"', '"').replace("\\\\", "\\")


def joined(path, step):
    if isinstance(step, int):
        return f"{path}[{step}]"
    named = step if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", step) else '"' + step + '"'
    return f"{path}.{named}" if path else named


def written(node):
    if isinstance(node, str):
        return node
    if node[0] == "[":
        return "[" + ",".join(written(item) for item in node[1]) + "]"
    return "{" + ",".join(f"{key}:{written(item)}" for key, _, item in node[1]) + "}"


def around_difference(kept, now):
    """Both values shortened alike, to where they start to differ when that is far in."""
    same = len(os.path.commonprefix([kept, now]))
    if max(len(kept), len(now)) <= SHOWN or same < SHOWN // 2:
        return shorten(kept), shorten(now)
    start = same - SHOWN // 4
    return shorten("..." + kept[start:]), shorten("..." + now[start:])


def first_difference(kept, now, path=""):
    """Where two trees first differ: (path, what), or None."""
    where = path or "the whole value"
    if isinstance(kept, str) or isinstance(now, str) or kept[0] != now[0]:
        if written(kept) == written(now):
            return None
        shown = around_difference(written(kept), written(now))
        return where, "\n  kept: {}\n  now:  {}".format(*shown)
    if kept[0] == "[":
        for index, (old, new) in enumerate(zip(kept[1], now[1])):
            found = first_difference(old, new, joined(path, index))
            if found:
                return found
        if len(kept[1]) != len(now[1]):
            longer, side = (now, "now") if len(now[1]) > len(kept[1]) else (kept, "kept")
            extra = min(len(kept[1]), len(now[1]))
            return (joined(path, extra),
                    f"only {side} (kept {len(kept[1])} items, now {len(now[1])}): "
                    f"{shorten(written(longer[1][extra]))}")
        return None
    kept_names = [name for _, name, _ in kept[1]]
    now_names = [name for _, name, _ in now[1]]
    for index in range(max(len(kept_names), len(now_names))):
        old = kept[1][index] if index < len(kept_names) else None
        new = now[1][index] if index < len(now_names) else None
        if old and new and old[1] == new[1]:
            if old[0] != new[0]:
                return (joined(path, old[1]),
                        f"the key written otherwise: kept {old[0]}, now {new[0]}")
            found = first_difference(old[2], new[2], joined(path, old[1]))
            if found:
                return found
            continue
        if new and new[1] not in kept_names:
            return joined(path, new[1]), f"only now: {shorten(written(new[2]))}"
        if old and old[1] not in now_names:
            return joined(path, old[1]), f"only kept: {shorten(written(old[2]))}"
        return where, (f"the keys in another order: kept {old[0]} where now {new[0]}")
    return None


def json_difference(kept, now):
    kept_text, now_text = kept.decode("latin-1"), now.decode("latin-1")
    try:
        now_tree = parse(now_text)
    except NotJson as error:
        return f"figures-explain's output is not JSON: {error}"
    at = 0
    for token in tokens(now_text.rstrip()):
        if token.isspace():
            break
        at += len(token)
    if at < len(now_text.rstrip()):
        return (f"figures-explain's JSON has white space between its tokens at offset {at}, "
                "which the kept form does not keep")
    try:
        kept_tree = parse(kept_text)
    except NotJson as error:
        return f"the kept copy is not JSON: {error}"
    found = first_difference(kept_tree, now_tree)
    if found:
        where, what = found
        return f"at {where}:{what}" if what.startswith("\n") else f"at {where}: {what}"
    return f"the same values, laid out otherwise than a renewal writes them; renew: {RENEW}"


# ---------------------------------------------------------------------------------------------
# SVG: its elements in order, each with its attributes and its text.

def svg_events(data):
    """Each element's start (with its attributes in order), text and end, with its path and
    line."""
    events = []
    path = []
    counts = [{}]
    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = True

    def start(tag, attributes):
        number = counts[-1].get(tag, 0) + 1
        counts[-1][tag] = number
        path.append(f"{tag}[{number}]" if number > 1 else tag)
        counts.append({})
        pairs = list(zip(attributes[::2], attributes[1::2]))
        events.append(("start", "/".join(path), parser.CurrentLineNumber, tag, pairs))

    def end(tag):
        events.append(("end", "/".join(path), parser.CurrentLineNumber, tag, None))
        path.pop()
        counts.pop()

    def text(data):
        line = parser.CurrentLineNumber
        if events and events[-1][0] == "text":
            _, _, line, _, earlier = events.pop()
            data = earlier + data
        events.append(("text", "/".join(path), line, None, data))

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = text
    parser.Parse(data, True)
    return events


def svg_event_difference(old, new):
    kind, where, line, tag, value = new
    place = f"line {old[2]} kept, {line} now"
    if old[0] != kind or old[1] != where:
        def told(event):
            return {"start": f"<{event[3]}> at {event[1]}", "end": f"the end of {event[1]}",
                    "text": f"text {shorten(repr(event[4]))} in {event[1]}"}[event[0]]
        return f"kept {told(old)} where now {told(new)} ({place})"
    if kind == "text" and old[4] != value:
        return (f"{where} ({place}): its text: kept {shorten(repr(old[4]))}, "
                f"now {shorten(repr(value))}")
    if kind == "start":
        kept_attributes, now_attributes = dict(old[4]), dict(value)
        for name, _ in old[4] + value:
            if kept_attributes.get(name) != now_attributes.get(name):
                def shown(attributes):
                    return shorten(repr(attributes[name])) if name in attributes else "(none)"
                return (f"{where} ({place}): attribute {name}: kept {shown(kept_attributes)}, "
                        f"now {shown(now_attributes)}")
        names = [name for name, _ in old[4]], [name for name, _ in value]
        if names[0] != names[1]:
            return f"{where} ({place}): the attributes in another order: kept {names[0]}, now {names[1]}"
    return None


def svg_difference(kept, now):
    try:
        kept_events, now_events = svg_events(kept), svg_events(now)
    except xml.parsers.expat.ExpatError as error:
        return f"not XML ({error}); the lines:\n{text_difference(kept, now)}"
    for old, new in zip(kept_events, now_events):
        found = svg_event_difference(old, new)
        if found:
            return found
    if len(kept_events) != len(now_events):
        side, extra = (("now", now_events[len(kept_events)]) if len(now_events) > len(kept_events)
                       else ("kept", kept_events[len(now_events)]))
        return f"only {side}, from line {extra[2]}: {extra[0]} of {extra[1]}"
    # The same elements, written otherwise (quotes, escapes, the declaration).
    return f"the same elements, written otherwise:\n{text_difference(kept, now)}"


# ---------------------------------------------------------------------------------------------
# Text

def text_difference(kept, now):
    lines = list(difflib.unified_diff(kept.decode("latin-1").splitlines(),
                                      now.decode("latin-1").splitlines(), "kept", "now",
                                      lineterm="", n=1))
    if not lines:
        return "the same lines, with other line ends"
    more = len(lines) - DIFF_LINES
    return "\n".join(lines[:DIFF_LINES] + ([f"... {more} more lines"] if more > 0 else []))


def kept_form(name, now):
    """What is kept of an output: the JSON laid out one value per line, the rest as it is."""
    if name != "explain.json":
        return now
    try:
        return layout(now.decode("latin-1")).encode("latin-1")
    except NotJson:
        return now


DIFFERENCE = {"explain.txt": text_difference, "explain.json": json_difference,
              "explain.svg": svg_difference}


def compared(name, kept, now):
    """None when the kept copy is the current output, else what differs."""
    if kept != kept_form(name, now):
        return DIFFERENCE[name](kept, now)
    # Laid out, the JSON must still read as the output's values: a layout that lost a byte
    # would hide a change of it from every comparison.
    if name == "explain.json":
        values = []
        for side, data in (("figures-explain's output", now), ("the kept copy", kept)):
            try:
                values.append(json.loads(data.decode("latin-1")))
            except ValueError as error:
                return f"{side} is not JSON: {error}"
        same = values[0] == values[1]
        if not same:
            return "the kept layout does not read as the output's values"
    return None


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
                    kept.write(kept_form(name, now))
                continue
            kept = open(path, "rb").read() if os.path.exists(path) else None
            if kept is None:
                failed += 1
                print(f"{label}/{name}: missing (renew the copies, see HACKING.md)")
                continue
            difference = compared(name, kept, now)
            if difference:
                failed += 1
                print(f"{label}/{name}: not what figures-explain gives now\n{difference}")
    if renew:
        print("copies renewed; review them with git diff")
        return 0
    print("every kept output is the current one" if not failed else
          f"{failed} kept outputs differ; if on purpose, renew them: {RENEW}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
