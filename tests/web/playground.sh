#!/usr/bin/env bash
# The playground page built with Emscripten, then driven in headless Chromium and compared with
# this build's figures-explain (playground_test.mjs). Exits with 77 (skipped) when Emscripten,
# Chromium, node, python3 or the test's npm packages are missing, found before anything is
# built, or fails then when FIGURES_WEB_REQUIRED=1 (CI, which installs them all).
#   playground.sh PROJECT FOLDER EXPLAIN [SCREENSHOT]
#   playground.sh --check PROJECT    only looks: prints what is missing and exits with 77
#   playground.sh --build PROJECT FOLDER    only builds the page (the build's own early start)
# FOLDER is where the page is built, the web preset's build/web unless told otherwise: every build
# of the tree tests the one page, built once and then only brought up to date, one at a time.
set -u
check=0
build_only=0
if [ "${1:-}" = --check ]; then
    check=1
    shift
elif [ "${1:-}" = --build ]; then
    build_only=1
    shift
fi
project=$1
folder=${2:-}
explain=${3:-}
screenshot=${4:-}
toolchain=${FIGURES_EMSCRIPTEN_TOOLCHAIN:-/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake}
chromium=${FIGURES_CHROMIUM:-/usr/bin/chromium}

skip() {
    echo "skipped: $*"
    [ "$check" = 1 ] && exit 77
    [ "${FIGURES_WEB_REQUIRED:-0}" = 1 ] && { echo "FAIL: the playground's tests must run here"; exit 1; }
    exit 77
}
command -v emcc >/dev/null && [ -f "$toolchain" ] || skip "no Emscripten (Debian's emscripten)"
[ -x "$chromium" ] || skip "no browser at $chromium (Debian's chromium)"
command -v node >/dev/null || skip "no node (Debian's nodejs)"
command -v python3 >/dev/null || skip "no python3 to serve the page"
(cd "$project/tests/web" && node -e 'require.resolve("puppeteer-core")' >/dev/null 2>&1) ||
    skip "no puppeteer-core: run (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci)"
[ "$check" = 1 ] && exit 0

# Emscripten's own settings are its frozen cache's: a compiler of the host build must not leak
# into the page's build, nor the host build's make its job slots when the build starts this.
# Builds of the tree that test at the same time take turns.
unset CC CXX CFLAGS CXXFLAGS LDFLAGS MAKEFLAGS MFLAGS MAKELEVEL
mkdir -p "$folder"
exec 9>"$folder.lock"
flock 9
log=$folder.log
{
    [ -f "$folder/CMakeCache.txt" ] ||
        cmake -S "$project" -B "$folder" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
} >"$log" 2>&1 && cmake --build "$folder" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >>"$log" 2>&1 || {
    cat "$log"
    echo "FAIL: the page did not build"
    exit 1
}
exec 9>&-
[ "$build_only" = 1 ] && exit 0
arguments=(--page "$folder/playground" --project "$project" --explain "$explain")
[ -n "$screenshot" ] && arguments+=(--screenshot "$screenshot")
FIGURES_CHROMIUM=$chromium node "$project/tests/web/playground_test.mjs" "${arguments[@]}"
status=$?
[ "$status" = 77 ] && skip "the browser test found something missing"
exit "$status"
