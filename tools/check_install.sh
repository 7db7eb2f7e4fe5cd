#!/usr/bin/env bash
# Checks an install made by `cmake --install BUILD --prefix PREFIX`: every file its manifest lists
# is there, inside the prefix; each program is there with its manual page, with the changelog,
# the copyright and the JSON Schemas beside them; and the README's uninstall, run as it stands with this prefix
# and manifest, leaves no file and no folder in the prefix (the prefix itself is kept). The
# uninstall removes what it checked. Exits 1 after naming every fault.
# Usage: tools/check_install.sh PREFIX MANIFEST
set -euo pipefail
prefix=$(realpath "$1")
manifest=$(realpath "$2")
readme=$(cd "$(dirname "$0")/.." && pwd)/README.md
failures=0
fail() { echo "FAIL: $*"; failures=1; }

while IFS= read -r file; do
    case $file in "$prefix"/*) ;; *) fail "installed outside the prefix: $file" ;; esac
    [ -e "$file" ] || fail "listed in the manifest, not installed: $file"
done <"$manifest"
for program in figures figures-explain figures-batch; do
    [ -x "$prefix/bin/$program" ] || fail "no program bin/$program"
    [ -f "$prefix/share/man/man1/$program.1.gz" ] || fail "no manual page share/man/man1/$program.1.gz"
done
for file in changelog.gz copyright figures-explain.schema.json figures-batch.schema.json \
    figures-python.schema.json; do
    [ -f "$prefix/share/doc/figures/$file" ] || fail "no share/doc/figures/$file"
done

uninstall=$(grep -o 'xargs rm -f < build/install_manifest.txt && .*)' "$readme" || true)
if [ -z "$uninstall" ]; then
    fail "README.md has no uninstall command"
else
    uninstall=${uninstall//build\/install_manifest.txt/\"\$manifest\"}
    uninstall=${uninstall//\~\/.local/\"\$prefix\"}
    (eval "$uninstall") || fail "the README's uninstall failed: $uninstall"
    left=$(find "$prefix" -mindepth 1)
    [ -z "$left" ] || fail "left after uninstalling:" $left
fi

[ "$failures" = 0 ] && echo "install: all checks passed"
exit "$failures"
