#!/usr/bin/env bash
# tools/check_install.sh on a whole install, and on installs each broken in one way: a file
# removed, or one left over that the uninstall does not remove. Each is a fresh install of the
# build into a scratch prefix (cmake --install writes the build's install_manifest.txt, which
# the test copies at once). Usage: install_refuses.sh CMAKE BUILD
set -u
cmake=$1
build=$2
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check_install.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name|what is done to the install|status|the lines the check must print, in order
number=0
while IFS='|' read -r name breaking status expected; do
    number=$((number + 1))
    case=$work/$number  # no space in the prefix: the README's uninstall takes none
    prefix=$case/prefix
    mkdir -p "$prefix"
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "$name: no install"; exit 1; }
    cp "$build/install_manifest.txt" "$case/manifest"
    (cd "$prefix" && eval "$breaking")
    bash "$check" "$prefix" "$case/manifest" >"$case/out" 2>&1
    got=$?
    said=$(grep -E '^(FAIL|install):' "$case/out" | sed "s|$prefix|PREFIX|g")
    want=$(printf '%b' "$expected")
    if [ "$got" != "$status" ] || [ "$said" != "$want" ]; then
        echo "$name: status $got (expected $status); the check said:"
        cat "$case/out"
        echo "expected:"
        echo "$want"
        failures=1
    fi
done <<'CASES'
whole|:|0|install: all checks passed
program removed|rm bin/figures-batch|1|FAIL: listed in the manifest, not installed: PREFIX/bin/figures-batch\nFAIL: no program bin/figures-batch
manual page removed|rm share/man/man1/figures-explain.1.gz|1|FAIL: listed in the manifest, not installed: PREFIX/share/man/man1/figures-explain.1.gz\nFAIL: no manual page share/man/man1/figures-explain.1.gz
changelog removed|rm share/doc/figures/changelog.gz|1|FAIL: listed in the manifest, not installed: PREFIX/share/doc/figures/changelog.gz\nFAIL: no share/doc/figures/changelog.gz
a file left over|touch share/doc/figures/notes|1|FAIL: left after uninstalling: PREFIX/share PREFIX/share/doc PREFIX/share/doc/figures PREFIX/share/doc/figures/notes
CASES
[ "$failures" = 0 ] && echo "every broken install refused, the whole one passed"
exit "$failures"
