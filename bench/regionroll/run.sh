#!/usr/bin/env bash
# The municipality directory import of LINES synthetic lines (default 200,000) into a new
# SQLite database, beside awk cutting the same fields + `sqlite3 .import` into the same two
# tables. Prints the best wall time of RUNS runs, the peak memory and the ratio.
# Usage: bench/regionroll/run.sh [build folder] [lines]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
LINES=${2:-200000}
RUNS=${RUNS:-3}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
EXE="$BUILD/bench-bin/zt_bench_regionroll"
[ -x "$EXE" ] || { echo "build the target zt_bench_regionroll first ($EXE missing)" >&2; exit 1; }
need_tools sqlite3 awk /usr/bin/time
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$EXE" generate "$WORK/GV100AD.txt" "$LINES"

cat >"$WORK/peer.sh" <<'PEER'
#!/usr/bin/env bash
# The same fields by byte position (the file is Windows-1252), then one .import per table.
set -euo pipefail
W=$1
rm -f "$W/peer.db"
LC_ALL=C awk -v d="$W/d.tsv" -v z="$W/z.tsv" -v now="$(date '+%Y-%m-%d %H:%M:%S')" 'BEGIN { OFS = "\t" }
  { k = substr($0, 123, 2) + 0; name = substr($0, 23, 50); gsub(/^ +| +$/, "", name)
    if (k >= 41 && k <= 45) print substr($0, 11, 5) + 0, now, name, substr($0, 11, 5), substr($0, 11, 2) > d
    else if (k >= 60 && k <= 67) print substr($0, 166, 5) + 0, now, name, substr($0, 166, 5), substr($0, 11, 5), substr($0, 11, 2) > z }' "$W/GV100AD.txt"
sqlite3 "$W/peer.db" <<SQL
CREATE TABLE ct_p7_application_districts (id integer, stamp datetime, district varchar(255), districtcode varchar(10), landcode varchar(10));
CREATE TABLE ct_p7_application_zipcodes (id integer, stamp datetime, city varchar(255), zipcode varchar(10), districtcode varchar(10), landcode varchar(10));
.mode tabs
.import $W/d.tsv ct_p7_application_districts
.import $W/z.tsv ct_p7_application_zipcodes
SQL
PEER

measure() { measure_in "$WORK/time.log" "$@"; }
best_ours=999999999; best_peer=999999999; rss_ours=0; rss_peer=0
for _ in $(seq 1 "$RUNS"); do
  read -r w r < <(measure "$EXE" import "$WORK/GV100AD.txt" "$WORK/ours.db")
  keep_best best_ours rss_ours "$w" "$r"
  read -r w r < <(measure bash "$WORK/peer.sh" "$WORK")
  keep_best best_peer rss_peer "$w" "$r"
done
"$EXE" import "$WORK/GV100AD.txt" "$WORK/ours.db"
echo "rows (ours): $(sqlite3 "$WORK/ours.db" 'SELECT (SELECT COUNT(*) FROM ct_p7_application_districts) || " districts, " || (SELECT COUNT(*) FROM ct_p7_application_zipcodes) || " postal codes"')"
echo "rows (awk + sqlite3 .import, no duplicate check): $(sqlite3 "$WORK/peer.db" 'SELECT (SELECT COUNT(*) FROM ct_p7_application_districts) || " districts, " || (SELECT COUNT(*) FROM ct_p7_application_zipcodes) || " postal codes"')"
printf 'import of %s lines: ours %s ms (peak %s kB), awk + sqlite3 .import %s ms (peak %s kB), ratio %s\n' \
  "$LINES" "$best_ours" "$rss_ours" "$best_peer" "$rss_peer" \
  "$(awk -v a="$best_ours" -v b="$best_peer" 'BEGIN { printf "%.2f", a / b }')"
