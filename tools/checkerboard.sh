#!/usr/bin/env bash
# Prints a picture file of ROWS x COLUMNS cells, filled where row + column is even: every
# filled cell is a figure of its own. Usage: tools/checkerboard.sh ROWS COLUMNS
set -euo pipefail
rows=$1
columns=$2
printf '%d %d \r\n' "$rows" "$columns"
for ((r = 1; r <= rows; r++)); do
    for ((c = 1; c <= columns; c++)); do
        if (((r + c) % 2 == 0)); then printf '#'; else printf ' '; fi
    done
done
