"""figures.run() against the built figures run in a scratch folder: every golden case and
example, and random pictures with and without an old test.res."""
import pytest

import figures
from conftest import CASES, SEED, case_files, random_cases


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
