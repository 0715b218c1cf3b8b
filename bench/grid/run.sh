#!/usr/bin/env bash
# Prints the grid figures and, beside the export, python3-xlsxwriter writing the same rows.
# Usage: bench/grid/run.sh [build folder] [rows]
set -euo pipefail
BUILD=${1:-build}
ROWS=${2:-100000}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
QT_QPA_PLATFORM=offscreen "$BUILD/bench-bin/grid_bench" "$ROWS" "$OUT/grid.xlsx"
/usr/bin/python3 "$HERE/xlsx_reference.py" "$ROWS" "$OUT/reference.xlsx"
ls -l "$OUT"/*.xlsx | awk '{print $5, $NF}'
