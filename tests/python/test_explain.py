"""figures.explain() against the built figures-explain --json run in a scratch folder: every
golden case and example, and random pictures."""
import json

import figures
from conftest import CASES, SEED, as_json_text, case_files, random_cases


def explained_pictures():
    cases = [(name, case_files(folder)[0]) for name, folder in CASES]
    cases = [(name, picture) for name, picture in cases if picture is not None]
    pictures = random_cases(150, SEED + 1)
    cases += [(f"random {number}", picture) for number, (picture, _) in enumerate(pictures)
              if picture is not None]
    # Every byte in the picture, in the JSON's byte strings.
    cases.append(("every byte", b"2 3 \r\n" + bytes(range(256))))
    return cases


def test_explain_gives_the_program_json(program):
    differences = []
    for name, picture in explained_pictures():
        want = json.loads(program.explain(picture))
        if as_json_text(figures.explain(picture)) != want:
            differences.append(name)
    assert differences == []


def test_explain_gives_byte_strings_as_bytes_and_words_as_text():
    explained = figures.explain(b"2 5 \r\n##  \xe9    #")
    assert explained["picture"] == b"test.dat"
    assert explained["result"] == b"2 1\r\n"
    assert explained["header"]["rows"]["bytes"] == b"2"
    assert explained["grid"][0] == b"##..# "
    assert all(isinstance(warning["text"], bytes) for warning in explained["warnings"])
    assert isinstance(explained["resultWords"], str)
    assert isinstance(explained["figures"][0]["colour"], bytes)
    step = explained["figures"][0]["steps"][0]
    assert isinstance(step["words"], str) and isinstance(step["label"], str)
    assert "\u2192" in step["label"]
    assert all(isinstance(key, str) for key in explained)
