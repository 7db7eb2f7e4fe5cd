#!/usr/bin/env bash
# Plants faults in the page's modules that node's own test runner tests (src/web/view_model.mjs
# and bytes.mjs) with StrykerJS, one at a time in a sandbox copy of the tree under build/, and
# lists those that tests/web/view_model_test.mjs does not catch, run against the figures-explain
# that FIGURES_EXPLAIN names (default build/dev/figures-explain). Options go to Stryker, for
# example --mutate src/web/view_model.mjs:88-105 for those lines alone. Needs the npm packages of
# tests/web (HACKING.md, Tests); runs offline.
# Usage: [FIGURES_EXPLAIN=PROGRAM] tools/plant_page_faults.sh [STRYKER OPTIONS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
explain=${FIGURES_EXPLAIN:-$root/build/dev/figures-explain}
stryker=$root/tests/web/node_modules/.bin/stryker
[ -x "$explain" ] || { echo "no figures-explain at $explain: build the dev preset first"; exit 1; }
[ -x "$stryker" ] || { echo "no StrykerJS: (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci)"; exit 1; }
cd "$root"
FIGURES_EXPLAIN=$(realpath "$explain") exec "$stryker" run tests/web/stryker.config.mjs "$@"
