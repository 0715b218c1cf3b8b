#!/bin/bash
# Prints the time of IkzSList.MissingEntries (load, compare, save) on 100,000 against 100,000
# lines beside "grep -Fvxf a.txt b.txt" on the same files, and checks both give the same lines.
# Usage: bench/lists/run.sh [build folder] [lines]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/../lib.sh"
BUILD=${1:-$(dirname "$0")/../../build}
LINES=${2:-100000}
EXE="$BUILD/bench-bin/zt_bench_lists"
[ -x "$EXE" ] || { echo "build the target zt_bench_lists first ($EXE missing)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$EXE" --generate "$WORK" "$LINES"
# grep reads LF lines; give it the same lines without the CR.
tr -d '\r' < "$WORK/a.txt" > "$WORK/a.lf"
tr -d '\r' < "$WORK/b.txt" > "$WORK/b.lf"
OURS=$(best_ms 3 "$EXE" "$WORK/a.txt" "$WORK/b.txt" "$WORK/ours.txt")
GREP=$(best_ms 3 sh -c "LC_ALL=C grep -Fvxf '$WORK/a.lf' '$WORK/b.lf' > '$WORK/grep.txt'")
DETAIL=$("$EXE" "$WORK/a.txt" "$WORK/b.txt" "$WORK/ours.txt" 2>&1)
LC_ALL=C grep -Fvxf "$WORK/a.lf" "$WORK/b.lf" > "$WORK/grep.txt" || true
printf 'lines: %d against %d\n' "$LINES" "$LINES"
printf 'zentrive MissingEntries (load+compare+save): %6d ms\n' "$OURS"
printf 'grep -Fvxf a b                             : %6d ms\n' "$GREP"
printf '  of which: %s\n' "$DETAIL"
awk -v a="$OURS" -v b="$GREP" 'BEGIN { if (b == 0) b = 1; printf "ratio ours / grep: %.2f\n", a / b }'
if cmp -s <(tr -d '\r' < "$WORK/ours.txt") "$WORK/grep.txt"; then
  echo "content check: same $(wc -l < "$WORK/grep.txt") lines"
else
  echo "content check: DIFFERENT" >&2; exit 1
fi
