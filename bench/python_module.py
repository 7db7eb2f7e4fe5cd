#!/usr/bin/env python3
"""Times COUNT pictures through the Python module (figures.run) against COUNT runs of the
program from Python as a harness starts it (test.dat written to a folder, figures run there,
test.res read back), side by side, and checks that both ways give the same for every picture.

    /usr/bin/python3 bench/python_module.py [COUNT]     COUNT 100000 unless given

It builds the bench preset's figures and the module for the interpreter that runs it; the
folder of the program's runs is on tmpfs (/dev/shm) where there is one. The pictures are well
formed, of 1 to 60 rows and columns, each drawn anew, about half their cells filled.
"""
import os
import random
import subprocess
import sys
import sysconfig
import tempfile
import time

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TREE, "build", "bench")
# Bytes below the threshold are filled cells.
FILLED = bytes(ord("#") if byte < 128 else ord(" ") for byte in range(256))


def pictures(count, seed=41):
    rng = random.Random(seed)
    for _ in range(count):
        rows, columns = rng.randint(1, 60), rng.randint(1, 60)
        yield f"{rows} {columns} \r\n".encode() + rng.randbytes(rows * columns).translate(FILLED)


def build():
    subprocess.run(["cmake", "--preset", "bench", f"-DPYTHON_EXECUTABLE={sys.executable}"],
                   cwd=TREE, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "figures",
                    "figures_python"], cwd=TREE, check=True, stdout=subprocess.DEVNULL)
    sys.path.insert(0, os.path.join(BUILD, "python"))


def through_program(program, folder, all_pictures):
    picture_path = os.path.join(folder, "test.dat")
    result_path = os.path.join(folder, "test.res")
    outcomes = []
    start = time.perf_counter()
    for picture in all_pictures:
        with open(picture_path, "wb") as file:
            file.write(picture)
        done = subprocess.run([program], cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, check=False)
        try:
            with open(result_path, "rb") as file:
                result = file.read()
        except FileNotFoundError:
            result = None
        outcomes.append((result, done.stdout, done.returncode))
    return time.perf_counter() - start, outcomes


def through_module(module, all_pictures):
    start = time.perf_counter()
    outcomes = [tuple(module.run(picture)) for picture in all_pictures]
    return time.perf_counter() - start, outcomes


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    build()
    import figures  # built just now for this interpreter

    all_pictures = list(pictures(count))
    scratch = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=scratch) as folder:
        program_time, by_program = through_program(os.path.join(BUILD, "figures"), folder,
                                                    all_pictures)
    module_time, by_module = through_module(figures, all_pictures)
    differing = sum(1 for a, b in zip(by_program, by_module) if a != b)
    load = os.getloadavg()
    print(f"{count} pictures, Python {sysconfig.get_python_version()}, "
          f"{os.cpu_count()} cores, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    print(f"{'':24} {'total':>10} {'per picture':>14}")
    for name, spent in (("the program from Python", program_time), ("the module", module_time)):
        print(f"{name:24} {spent:9.2f} s {spent / count * 1e6:11.2f} us")
    print(f"the module is {program_time / module_time:.0f} times as fast; "
          f"{differing} pictures differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
