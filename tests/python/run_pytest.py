#!/usr/bin/env python3
"""Runs pytest with the arguments given, writing nothing into the source tree (no cache, no
compiled files), or says the test is skipped (status 77) where the interpreter the module is
built for has no pytest, or not a module that --needs names (with the Debian package that
brings it).

    run_pytest.py [--needs MODULE=PACKAGE]... PYTEST_ARGUMENT...
"""
import importlib
import sys

sys.dont_write_bytecode = True
arguments = sys.argv[1:]
needed = [("pytest", "python3-pytest")]
while arguments and arguments[0].startswith("--needs="):
    needed.append(tuple(arguments.pop(0)[len("--needs="):].split("=", 1)))
for module, package in needed:
    try:
        importlib.import_module(module)
    except ImportError:
        print(f"skipped: no {module} for {sys.executable} (Debian's {package})")
        sys.exit(77)
import pytest  # noqa: E402

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *arguments]))
