"""figures.run() against the built figures run in a scratch folder: every golden case and
example, and random pictures with and without an old test.res; and the README's example."""
import os

import pytest

import figures
from conftest import CASES, SEED, SOURCE, case_files, random_cases


@pytest.mark.parametrize("folder", [folder for _, folder in CASES], ids=[name for name, _ in CASES])
def test_case_runs_as_the_program(program, folder):
    picture, old = case_files(folder)
    assert tuple(figures.run(picture, old)) == program.run(picture, old)


def test_random_pictures_run_as_the_program(program):
    differences = []
    for picture, old in random_cases(1000, SEED):
        got = figures.run(picture, old)
        want = program.run(picture, old)
        if tuple(got) != want:
            differences.append(f"{picture!r} beside {old!r}: {got} but figures gives {want}")
    assert differences == []


def test_result_fields():
    """The named fields, and test.res as figures leaves it: absent, kept, emptied or written."""
    stop_at_open = b"Runtime error 002 at 0001:0003.\r\n"
    assert figures.run(None) == (None, stop_at_open, 2)
    assert figures.run(None, b"kept") == (b"kept", stop_at_open, 2)
    emptied = figures.run(b"x", b"old")
    assert (emptied.result, emptied.status) == (b"", 106)
    assert emptied.message.startswith(b"Runtime error 106 ")
    written = figures.run(b"3 3 \r\n # ### # ", b"old")
    assert (written.result, written.message, written.status) == (b"3 2\r\n", b"", 0)


def test_readme_example():
    """The README's example as written: each line with a comment gives the value the comment
    shows."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    section = text[text.index("## From Python"):]
    example = section[section.index("```python\n") + 10:section.index("```\n", 10)]
    names = {}
    checked = 0
    for line in example.splitlines():
        code, _, shown = line.rpartition("   # ")
        if not code:
            exec(line, names)  # noqa: S102 - the README's own lines
            continue
        assert repr(eval(code, names)) == shown, line  # noqa: S307
        checked += 1
    assert checked == 4
