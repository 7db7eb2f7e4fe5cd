#!/usr/bin/env python3
"""Runs pytest with the arguments given, writing nothing into the source tree (no cache, no
compiled files), or says the test is skipped (status 77) where the interpreter the module is
built for has no pytest.

    run_pytest.py PYTEST_ARGUMENT...
"""
import sys

sys.dont_write_bytecode = True
try:
    import pytest
except ImportError:
    print(f"skipped: no pytest for {sys.executable} (Debian's python3-pytest)")
    sys.exit(77)
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]]))
