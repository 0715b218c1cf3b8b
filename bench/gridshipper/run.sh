#!/bin/bash
# Dumps a generated table of 1,000,000 rows (about 100 MB of data) with gridshipper's writer
# and with "mariadb-dump --single-transaction --quick", prints time and peak memory of both
# (best of three, /usr/bin/time -v), the archive step of the export beside zip -6 with their
# ratio, then restores both files into fresh databases, prints the restore times and checks
# that both give the table's CHECKSUM TABLE.
# Usage: bench/gridshipper/run.sh [build folder] [rows]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../../build}
ROWS=${2:-1000000}
EXE="$BUILD/bench-bin/zt_bench_gridshipper"
[ -x "$EXE" ] || { echo "build the target zt_bench_gridshipper first ($EXE missing)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (package time, scripts/setup installs it)" >&2; exit 1; }
# shellcheck source=bench/lib.sh
. "$HERE/../lib.sh"
peers_start mariadb
# shellcheck disable=SC1091
. "$PEERS/mariadb.env"
CNF="$PEERS/client.cnf"
mariadb_cnf "$CNF" utf8mb4
sql() { mariadb --defaults-file="$CNF" "$@"; }

sql "$DATABASE" <<SQL
CREATE TABLE bench (id INT UNSIGNED PRIMARY KEY, a INT, b BIGINT UNSIGNED, c DECIMAL(12,2), d DOUBLE,
  e VARCHAR(40), f VARCHAR(80), g DATETIME, h VARBINARY(16), i TEXT)
  ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
INSERT INTO bench
  SELECT seq, CAST(seq % 1000 AS SIGNED) - 500, seq * 7919, (seq % 100000) / 100, seq / 7, CONCAT('Name ', seq),
         CONCAT('Straße ', seq % 977, ', O''Brien "Haus" \\\\ Süd'), '2024-01-01' + INTERVAL seq MINUTE,
         UNHEX(MD5(seq)), IF(seq % 10 = 0, NULL, REPEAT('xyz', 1 + seq % 10))
  FROM seq_1_to_${ROWS};
SQL
sql "$DATABASE" -e "ANALYZE TABLE bench" >/dev/null
DATA_MB=$(sql -N -e "SELECT ROUND(DATA_LENGTH / 1048576) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$DATABASE' AND TABLE_NAME = 'bench'")

# measure <name> <command...>: best wall time (ms) and the largest peak RSS (KiB) of 3 runs
measure() {
  local best=999999999 peak=0 out ms kb
  for _ in 1 2 3; do
    out=$( { /usr/bin/time -v "$@" >/dev/null; } 2>&1 )
    ms=$(echo "$out" | awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%d", s * 1000 }')
    kb=$(echo "$out" | awk -F': ' '/Maximum resident set size/ { print $2 }')
    (( ms < best )) && best=$ms
    (( kb > peak )) && peak=$kb
  done
  echo "$best $peak"
}
OURS_FILE="$PEERS/bench.tab"
PEER_FILE="$PEERS/bench.sql"
read -r OURS_MS OURS_KB < <(measure "$EXE" "$PEERS/mariadb.env" bench "$OURS_FILE")
read -r PEER_MS PEER_KB < <(measure sh -c "mariadb-dump --defaults-file='$CNF' --single-transaction --quick '$DATABASE' bench > '$PEER_FILE'")

# The archive step of the export beside zip -6 on the same dump file.
read -r OURS_ZIP_MS OURS_ZIP_KB < <(measure "$EXE" --zip "$PEERS/ours.zip" "$OURS_FILE")
read -r PEER_ZIP_MS PEER_ZIP_KB < <(measure sh -c "rm -f '$PEERS/ref.zip'; zip -q -6 -j '$PEERS/ref.zip' '$OURS_FILE'")

restore() { # restore <file> <database>: wall time in ms
  sql -e "DROP DATABASE IF EXISTS \`$2\`; CREATE DATABASE \`$2\`"
  local start end
  start=$(date +%s%N); sql "$2" < "$1"; end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
OURS_RESTORE=$(restore "$OURS_FILE" r_ours)
PEER_RESTORE=$(restore "$PEER_FILE" r_peer)
SUM_ORIG=$(sql -N -e "CHECKSUM TABLE \`$DATABASE\`.bench" | cut -f2)
SUM_OURS=$(sql -N -e "CHECKSUM TABLE r_ours.bench" | cut -f2)
SUM_PEER=$(sql -N -e "CHECKSUM TABLE r_peer.bench" | cut -f2)

printf 'table: %s rows, %s MB of InnoDB data\n' "$ROWS" "$DATA_MB"
printf 'gridshipper writer      : %6d ms, peak %6d KiB, file %s bytes\n' "$OURS_MS" "$OURS_KB" "$(stat -c %s "$OURS_FILE")"
printf 'mariadb-dump --quick    : %6d ms, peak %6d KiB, file %s bytes\n' "$PEER_MS" "$PEER_KB" "$(stat -c %s "$PEER_FILE")"
awk -v a="$OURS_MS" -v b="$PEER_MS" 'BEGIN { printf "ratio ours / mariadb-dump (time): %.2f\n", a / b }'
printf 'zip of our file (export): %6d ms, peak %6d KiB, archive %s bytes\n' "$OURS_ZIP_MS" "$OURS_ZIP_KB" "$(stat -c %s "$PEERS/ours.zip")"
printf 'zip -6 of the same file : %6d ms, peak %6d KiB, archive %s bytes\n' "$PEER_ZIP_MS" "$PEER_ZIP_KB" "$(stat -c %s "$PEERS/ref.zip")"
awk -v a="$OURS_ZIP_MS" -v b="$PEER_ZIP_MS" 'BEGIN { printf "ratio ours / zip -6 (zip step): %.2f\n", a / b }'
printf 'restore of our file     : %6d ms\n' "$OURS_RESTORE"
printf 'restore of mariadb-dump : %6d ms\n' "$PEER_RESTORE"
if [ "$SUM_OURS" = "$SUM_ORIG" ] && [ "$SUM_PEER" = "$SUM_ORIG" ]; then
  echo "content check: CHECKSUM TABLE equal after both restores ($SUM_ORIG)"
else
  echo "content check: DIFFERENT (original $SUM_ORIG, ours $SUM_OURS, mariadb-dump $SUM_PEER)" >&2; exit 1
fi
