#!/usr/bin/env bash
# Prints the first ```sh block of a README that holds the text given, so that a check runs the
# recipe as the README writes it. Usage: tools/readme_block.sh README TEXT
set -euo pipefail
awk -v want="$2" '
    /^```/ { if (inside) { if (index(text, want)) { printf "%s", text; found = 1; exit } inside = 0 }
             else if ($0 ~ /^```sh$/) { inside = 1; text = "" }
             next }
    inside { text = text $0 "\n" }
    END { exit !found }' "$1"
