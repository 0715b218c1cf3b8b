#!/bin/bash
# Prints the time of CopyAllRecordsTo of 100,000 rows into SQLite (one transaction) beside
# sqlite3 running the same INSERT statements inside BEGIN/COMMIT.
# Usage: bench/copyrecords/run.sh [build folder] [rows]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/lib.sh
. "$HERE/../lib.sh"
BUILD=${1:-$HERE/../../build}
ROWS=${2:-100000}
EXE="$BUILD/bench-bin/zt_bench_copyrecords"
[ -x "$EXE" ] || { echo "build the target zt_bench_copyrecords first ($EXE missing)" >&2; exit 1; }
need_tools sqlite3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$EXE" --sql "$WORK/inserts.sql" "$ROWS"
ours() { rm -f "$WORK/ours.db"; "$EXE" "$WORK/ours.db" "$ROWS" | sed -n 's/.*copy \([0-9]*\) ms/\1/p'; }
best_ours() {
  local best=999999999 v
  for _ in 1 2 3; do v=$(ours); (( v < best )) && best=$v; done
  echo "$best"
}
best_sqlite() {
  local best=999999999 start end
  for _ in 1 2 3; do
    rm -f "$WORK/ref.db"
    start=$(date +%s%N); sqlite3 "$WORK/ref.db" < "$WORK/inserts.sql"; end=$(date +%s%N)
    (( (end - start) / 1000000 < best )) && best=$(( (end - start) / 1000000 ))
  done
  echo "$best"
}
OURS=$(best_ours)
REF=$(best_sqlite)
printf 'rows: %s, 8 columns\n' "$ROWS"
printf 'zentrive CopyAllRecordsTo (one transaction): %6d ms\n' "$OURS"
printf 'sqlite3 < inserts.sql (BEGIN ... COMMIT)   : %6d ms\n' "$REF"
awk -v a="$OURS" -v b="$REF" 'BEGIN { printf "ratio ours / sqlite3: %.2f\n", a / b }'
rm -f "$WORK/ours_peak.db" "$WORK/ref_peak.db"
printf 'peak memory: zentrive %s MiB, sqlite3 %s MiB\n' "$(peak_mib "$EXE" "$WORK/ours_peak.db" "$ROWS")" \
  "$(peak_mib sh -c "exec sqlite3 '$WORK/ref_peak.db' < '$WORK/inserts.sql'")"
if [ "$(sqlite3 "$WORK/ours.db" 'SELECT count(*), sum(n), sum(length(note)) FROM t')" = \
     "$(sqlite3 "$WORK/ref.db" 'SELECT count(*), sum(n), sum(length(note)) FROM t')" ]; then
  echo "content check: same rows"
else
  echo "content check: DIFFERENT" >&2; exit 1
fi
