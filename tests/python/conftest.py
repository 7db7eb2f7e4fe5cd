"""What the module's tests share: the module from the build, the built programs run in a
scratch folder, and the golden cases and examples.

The environment names them: FIGURES and FIGURES_EXPLAIN the programs, FIGURES_SOURCE the tree,
and PYTHONPATH the build's folder of the module.
"""
import os
import random
import subprocess
import sys

import pytest

SOURCE = os.environ["FIGURES_SOURCE"]
# The random pictures of the batch's own comparison with figures.
sys.path.insert(0, os.path.join(SOURCE, "tests", "batch"))
from compare_with_figures import random_picture  # noqa: E402


def case_folders():
    """Every golden case and example, as (name, folder)."""
    found = []
    for kind in ("tests/golden", "examples"):
        root = os.path.join(SOURCE, kind)
        for name in sorted(os.listdir(root)):
            if os.path.isdir(os.path.join(root, name)):
                found.append((f"{os.path.basename(kind)}/{name}", os.path.join(root, name)))
    return found


CASES = case_folders()
SEED = int(os.environ.get("FIGURES_SEED", "41"))


def read_or_none(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def case_files(folder):
    """A case's picture and old test.res, None where it has none."""
    return read_or_none(os.path.join(folder, "test.dat")), \
        read_or_none(os.path.join(folder, "before.res"))


class Program:
    """The built figures and figures-explain, run in a scratch folder as a harness runs them."""

    def __init__(self, folder):
        self.folder = folder

    def lay_out(self, picture, old_result):
        for name, data in (("test.dat", picture), ("test.res", old_result)):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                os.remove(path)
            if data is not None:
                with open(path, "wb") as file:
                    file.write(data)

    def run(self, picture, old_result=None):
        """(test.res or None, standard output, exit status) of figures."""
        self.lay_out(picture, old_result)
        done = subprocess.run([os.environ["FIGURES"]], cwd=self.folder, stdin=subprocess.DEVNULL,
                              capture_output=True, check=False)
        assert done.stderr == b""
        return read_or_none(os.path.join(self.folder, "test.res")), done.stdout, done.returncode

    def explain(self, picture):
        """figures-explain --json's standard output."""
        self.lay_out(picture, None)
        done = subprocess.run([os.environ["FIGURES_EXPLAIN"], "--json"], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, check=False)
        return done.stdout


@pytest.fixture
def program(tmp_path):
    return Program(str(tmp_path))


def as_json_text(value):
    """explain()'s objects with each byte string as the JSON's string of one character per
    byte, for comparing with the parsed output of figures-explain --json."""
    if isinstance(value, bytes):
        return value.decode("latin-1")
    if isinstance(value, dict):
        return {key: as_json_text(item) for key, item in value.items()}
    if isinstance(value, list):
        return [as_json_text(item) for item in value]
    return value


def random_cases(count, seed):
    """(picture, old test.res) pairs: pictures of every shape, some missing, some empty, and an
    old test.res beside a third of them."""
    rng = random.Random(seed)
    drawn = []
    for _ in range(count):
        kind = rng.random()
        picture = None if kind < 0.05 else b"" if kind < 0.08 else random_picture(rng)
        old = None
        if rng.random() < 0.3:
            old = b"old " + bytes(rng.randint(0, 255) for _ in range(rng.randint(0, 20)))
        drawn.append((picture, old))
    return drawn
