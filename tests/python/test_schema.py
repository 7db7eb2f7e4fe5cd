"""The module's values against doc/figures-python.schema.json: figures.explain() as
figures-explain's schema says, with each string it marks as bytes a bytes object and every
other string a str, and figures.run()'s named tuple; on every golden case and example and on
random pictures. The schema must refuse a string of the other kind."""
import os
import sys

import pytest

import figures
from conftest import CASES, SEED, SOURCE, case_files, random_cases

sys.path.insert(0, os.path.join(SOURCE, "tests", "schema"))
from schemas import Validators  # noqa: E402

jsonschema = pytest.importorskip("jsonschema")
CHECKING = Validators(jsonschema)


def pictures():
    cases = [(name, *case_files(folder)) for name, folder in CASES]
    cases += [(f"random {number}", picture, old)
              for number, (picture, old) in enumerate(random_cases(30, SEED + 2))]
    cases.append(("every byte", b"2 3 \r\n" + bytes(range(256)), None))
    return cases


def test_explain_objects_fit_the_schema():
    problems = []
    for name, picture, _ in pictures():
        if picture is not None:
            problems += [f"{name}: {problem}"
                         for problem in CHECKING.module_explain_problems(figures.explain(picture))]
    assert problems == []


def test_run_tuples_fit_the_schema():
    problems = []
    for name, picture, old in pictures():
        problems += [f"{name}: {problem}"
                     for problem in CHECKING.run_problems(figures.run(picture, old))]
    assert problems == []
    fields = CHECKING.schemas["figures-python.schema.json"]["definitions"]["run"]["items"]
    assert figures.run(None)._fields == tuple(field["title"] for field in fields)


def first_step(value):
    return value["figures"][0]["steps"][0]


# A value of the module changed in one place, as a faulty module could give it.
EXPLAIN_FAULTS = [
    ("the picture's name as str", lambda v: v.update(picture="test.dat")),
    ("a move as str", lambda v: first_step(v).update(move="restart")),
    ("a step's words as bytes", lambda v: first_step(v).update(words=b"right to (1, 2)")),
    ("resultWords as bytes", lambda v: v.update(resultWords=b"2 SP 1 CR LF")),
    ("a grid row as str", lambda v: v["grid"].__setitem__(0, "##..# ")),
    ("no format version", lambda v: v.pop("formatVersion")),
    ("a key as bytes", lambda v: v.update({b"extra": 1})),
]
RUN_FAULTS = [
    ("the result as str", ("2 1\r\n", b"", 0)),
    ("no message as None", (b"2 1\r\n", None, 0)),
    ("the status as bytes", (b"2 1\r\n", b"", b"0")),
    ("a field too many", (b"2 1\r\n", b"", 0, 0)),
]


@pytest.mark.parametrize("plant", [plant for _, plant in EXPLAIN_FAULTS],
                         ids=[words for words, _ in EXPLAIN_FAULTS])
def test_the_schema_refuses_an_explain_object_changed(plant):
    value = figures.explain(b"2 5 \r\n##  #    #")
    assert CHECKING.module_explain_problems(value) == []
    plant(value)
    assert CHECKING.module_explain_problems(value) != []


@pytest.mark.parametrize("run", [run for _, run in RUN_FAULTS], ids=[words for words, _ in RUN_FAULTS])
def test_the_schema_refuses_a_run_changed(run):
    assert CHECKING.run_problems(run) != []
