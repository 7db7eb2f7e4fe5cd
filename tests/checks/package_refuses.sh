#!/usr/bin/env bash
# tools/check_package.sh on the build's Debian package with a broken changelog (its newest entry
# without the trailer line): lintian must refuse it, and for that. Lintian is slow, so this is the
# one case. Usage: package_refuses.sh CPACK BUILD
set -u
cpack=$1
build=$2
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check_package.sh
for tool in lintian dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool (Debian's lintian and dpkg)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package as CI makes it, in a folder of the test's own.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/made" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; echo "no package made"; exit 1; }
packages=("$work"/made/figures_*.deb)
dpkg-deb -R "${packages[0]}" "$work/root" || exit 1
changelog=usr/share/doc/figures/changelog.gz
gzip -dc "$work/root/$changelog" >"$work/changelog" || exit 1
sed '0,/^ -- /{/^ -- /d}' "$work/changelog" >"$work/broken"
if cmp -s "$work/changelog" "$work/broken"; then echo "no trailer line to remove"; exit 1; fi
gzip -9n <"$work/broken" >"$work/root/$changelog"
sum=$(cd "$work/root" && md5sum "$changelog")
sed -i "s|^[0-9a-f]*  $changelog\$|$sum|" "$work/root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -b "$work/root" "$work/broken.deb" >/dev/null || exit 1

bash "$check" "$work/broken.deb" >"$work/out" 2>&1
status=$?
cat "$work/out"
if [ "$status" = 0 ]; then
    echo "FAIL: the package with a broken changelog passed"
    exit 1
fi
if ! grep -q 'syntax-error-in-debian-changelog' "$work/out"; then
    echo "FAIL: refused (status $status), but not for its changelog"
    exit 1
fi
echo "refused for its changelog, status $status"
