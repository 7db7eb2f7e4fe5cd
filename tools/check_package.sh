#!/usr/bin/env bash
# Checks Debian packages of figures with lintian: no error and no warning. Lintian's own warning
# that it runs as root is left out of its output. Usage: tools/check_package.sh DEB|CHANGES (a
# .changes file stands for the source package and every package it names).
set -euo pipefail
command -v lintian >/dev/null || { echo "FAIL: no lintian (Debian: apt-get install lintian)"; exit 1; }
lintian --fail-on error,warning "$1" 2> >(grep -v 'running with root privileges' >&2)
