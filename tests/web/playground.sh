#!/usr/bin/env bash
# The playground page built with Emscripten into a folder of this build, then driven in headless
# Chromium and compared with this build's figures-explain (playground_test.mjs). Exits with 77
# (skipped) when Emscripten, Chromium, node or the test's npm packages are missing, or fails then
# when FIGURES_WEB_REQUIRED=1 (CI, which installs them all).
#   playground.sh PROJECT FOLDER EXPLAIN [SCREENSHOT]
set -u
project=$1
folder=$2
explain=$3
screenshot=${4:-}
toolchain=${FIGURES_EMSCRIPTEN_TOOLCHAIN:-/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake}
chromium=${FIGURES_CHROMIUM:-/usr/bin/chromium}

skip() {
    echo "skipped: $*"
    [ "${FIGURES_WEB_REQUIRED:-0}" = 1 ] && { echo "FAIL: the playground's tests must run here"; exit 1; }
    exit 77
}
command -v emcc >/dev/null && [ -f "$toolchain" ] || skip "no Emscripten (Debian's emscripten)"
[ -x "$chromium" ] || skip "no browser at $chromium (Debian's chromium)"
command -v node >/dev/null || skip "no node (Debian's nodejs)"

# Emscripten's own settings are its frozen cache's: a compiler of the host build must not leak
# into the page's build.
unset CC CXX CFLAGS CXXFLAGS LDFLAGS
cmake -S "$project" -B "$folder" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$folder.log" 2>&1 &&
    cmake --build "$folder" >>"$folder.log" 2>&1 || {
    cat "$folder.log"
    echo "FAIL: the page did not build"
    exit 1
}
arguments=(--page "$folder/playground" --project "$project" --explain "$explain")
[ -n "$screenshot" ] && arguments+=(--screenshot "$screenshot")
FIGURES_CHROMIUM=$chromium node "$project/tests/web/playground_test.mjs" "${arguments[@]}"
status=$?
[ "$status" = 77 ] && skip "the browser test found something missing"
exit "$status"
