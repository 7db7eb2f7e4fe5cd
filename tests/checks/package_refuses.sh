#!/usr/bin/env bash
# tools/check_package.sh, CI's lintian step, on a small package made here with a well-formed
# Debian changelog, which it must pass, and on the same with the newest entry's trailer line
# removed, which it must refuse, and for that. The package holds documents and one picture
# only, so that it needs no build; lintian is slow, so this is the one broken case.
# Usage: package_refuses.sh
set -u
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check_package.sh
for tool in lintian dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool (Debian's lintian and dpkg)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
maintainer="The figures developers <figures-developers@example.org>"

# package NAME CHANGELOG: a package of that changelog, built as $work/NAME.deb
package() {
    local root=$work/$1-root
    mkdir -p "$root/DEBIAN" "$root/usr/share/doc/figures" "$root/usr/share/figures"
    printf 'Package: figures\nVersion: 1.0.0\nArchitecture: all\nMaintainer: %s\n' "$maintainer" \
        >"$root/DEBIAN/control"
    printf 'Section: utils\nPriority: optional\nDescription: %s\n %s\n' \
        "Trace the figures of a character picture" \
        "A package made by a test of the lintian step: documents and a picture." >>"$root/DEBIAN/control"
    gzip -9n <"$2" >"$root/usr/share/doc/figures/changelog.gz"
    printf '%s\n' "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
        "Upstream-Name: figures" "" "Files: *" "Copyright: 2027 The figures developers" \
        "License: MIT" " Permission is hereby granted, free of charge, to any person." \
        >"$root/usr/share/doc/figures/copyright"
    printf '1 1 \r\n#' >"$root/usr/share/figures/test.dat"
    (cd "$root" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
    dpkg-deb --root-owner-group -b "$root" "$work/$1.deb" >/dev/null || exit 1
}
entry() {  # entry VERSION WORDS DATE
    printf 'figures (%s) unstable; urgency=medium\n\n  * %s\n\n -- %s  %s\n\n' "$1" "$2" "$maintainer" "$3"
}
{ entry 1.0.0 "The second version." "Mon, 04 Jan 2027 10:00:00 +0000"
  entry 0.9.0 "The first version." "Sun, 03 Jan 2027 10:00:00 +0000"; } >"$work/changelog"
sed '0,/^ -- /{/^ -- /d}' "$work/changelog" >"$work/broken"
package whole "$work/changelog"
package broken "$work/broken"

failures=0
if ! bash "$check" "$work/whole.deb" >"$work/whole.out" 2>&1; then
    cat "$work/whole.out"
    echo "FAIL: the well-formed package was refused"
    failures=1
fi
bash "$check" "$work/broken.deb" >"$work/broken.out" 2>&1
status=$?
cat "$work/broken.out"
if [ "$status" = 0 ]; then
    echo "FAIL: the package with a broken changelog passed"
    failures=1
elif ! grep -q 'syntax-error-in-debian-changelog' "$work/broken.out"; then
    echo "FAIL: refused (status $status), but not for its changelog"
    failures=1
fi
[ "$failures" = 0 ] && echo "the whole package passed; the broken changelog refused, status $status"
exit "$failures"
