#!/bin/bash
# Prints the time of a 200,000-row, 10-column SQLite table to compact JSON (query + FromDataset
# + write) beside "sqlite3 -json" on the same table.
# Usage: bench/jsonconv/run.sh [build folder] [rows]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/lib.sh
. "$HERE/../lib.sh"
BUILD=${1:-$HERE/../../build}
ROWS=${2:-200000}
EXE="$BUILD/bench-bin/zt_bench_jsonconv"
[ -x "$EXE" ] || { echo "build the target zt_bench_jsonconv first ($EXE missing)" >&2; exit 1; }
need_tools sqlite3 jq
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
sqlite3 "$WORK/t.db" <<SQL
CREATE TABLE t (id INTEGER PRIMARY KEY, code VARCHAR(10), name VARCHAR(60), city TEXT, n INTEGER,
                amount REAL, price NUMERIC(10,2), active BOOLEAN, stamp DATETIME, note TEXT);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $ROWS)
INSERT INTO t SELECT i, printf('K%05d', i % 100000), 'Name ' || i, 'Stadt ' || (i % 977) || ' an der Straße',
                     i % 1000, i / 4.0, (i % 10000) / 100.0, i % 2,
                     datetime('2024-01-01', '+' || i || ' minutes'), substr('xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx', 1, 20 + i % 30)
FROM s;
SQL
best_ours() {
  local best=999999999 v
  for _ in 1 2 3; do
    v=$("$EXE" "$WORK/t.db" "$WORK/ours.json" | sed -n 's/.*total \([0-9]*\) ms/\1/p')
    (( v < best )) && best=$v
  done
  echo "$best"
}
best_sqlite() {
  local best=999999999 start end
  for _ in 1 2 3; do
    start=$(date +%s%N); sqlite3 -json "$WORK/t.db" 'SELECT * FROM t' > "$WORK/ref.json"; end=$(date +%s%N)
    (( (end - start) / 1000000 < best )) && best=$(( (end - start) / 1000000 ))
  done
  echo "$best"
}
OURS=$(best_ours)
REF=$(best_sqlite)
printf 'rows: %s, 10 columns\n' "$ROWS"
"$EXE" "$WORK/t.db" "$WORK/ours.json"
printf 'zentrive query + FromDataset + write: %6d ms (%s MB)\n' "$OURS" "$(du -m "$WORK/ours.json" | cut -f1)"
printf 'sqlite3 -json                       : %6d ms (%s MB)\n' "$REF" "$(du -m "$WORK/ref.json" | cut -f1)"
awk -v a="$OURS" -v b="$REF" 'BEGIN { printf "ratio ours / sqlite3: %.2f\n", a / b }'
printf 'peak memory: zentrive %s MiB, sqlite3 -json %s MiB\n' "$(peak_mib "$EXE" "$WORK/t.db" "$WORK/ours_peak.json")" \
  "$(peak_mib sh -c "exec sqlite3 -json '$WORK/t.db' 'SELECT * FROM t' > '$WORK/ref_peak.json'")"
# Same rows: count, id sum and text lengths agree (date-time and Boolean spellings differ by design).
Q='[length, (map(.id) | add), (map(.name | length) | add), (map(.n) | add)]'
if [ "$(jq -c "$Q" "$WORK/ours.json")" = "$(jq -c "$Q" "$WORK/ref.json")" ]; then
  echo "content check: same rows"
else
  echo "content check: DIFFERENT" >&2; exit 1
fi
