#!/bin/bash
# Prints the time of loading the document list (50,000 templates by default) into a grid grouped
# by type with the campus display model, every group expanded and every shown cell read, beside
# "mariadb --batch --quick" running the same SQL; peak memory of ours from /usr/bin/time -v.
# Starts a private MariaDB with the test fixture's script.
# Usage: bench/campusgrid/run.sh [build folder] [rows]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
ROWS=${2:-50000}
EXE="$BUILD/bench-bin/zt_bench_campusgrid"
SQLFILE="$ROOT/modules/campus/paperforge/data/p7_print_paperforge_1.sql"
[ -x "$EXE" ] || { echo "build the target zt_bench_campusgrid first ($EXE missing)" >&2; exit 1; }
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
peers_start mariadb
# shellcheck disable=SC1091
. "$PEERS/mariadb.env"
CNF="$PEERS/client.cnf"
mariadb_cnf "$CNF" utf8mb4
{
  cat "$ROOT/tests/peers/campusdb/sql/schema/050_dokumente.sql"
  echo "INSERT INTO dokument_vorlage (id, label, type, has_community, deleted, last_change, active, is_application_enabled)"
  echo "  SELECT seq, CONCAT('Vorlage Nr. ', seq, ' – Prüfungsamt'), seq % 13, seq % 2, seq % 50 = 0,"
  echo "         '2024-01-01' + INTERVAL seq MINUTE, seq % 7 <> 0, seq % 3 = 0 FROM seq_1_to_${ROWS};"
} | mariadb --defaults-file="$CNF" "$DATABASE"
# The SQL as the module sends it, with the bound value written in.
QUERY=$(grep -v '^--' "$SQLFILE" | sed 's/#active#/1/g' | tr '\n' ' ')
"$EXE" "$PEERS/mariadb.env" "$SQLFILE"
# The same with the integer written into the text (no bound parameter): the dataset's fast path.
"$EXE" "$PEERS/mariadb.env" "$SQLFILE" plain
OURS=$(best_ms 3 "$EXE" "$PEERS/mariadb.env" "$SQLFILE")
CLIENT=$(best_ms 3 sh -c "mariadb --defaults-file='$CNF' --batch --quick -e \"$QUERY\" '$DATABASE' > /dev/null")
PEAK=$(/usr/bin/time -v "$EXE" "$PEERS/mariadb.env" "$SQLFILE" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
printf 'templates: %s\n' "$ROWS"
printf 'zentrive query + grouped grid + every shown cell: %6d ms (peak %s kB)\n' "$OURS" "$PEAK"
printf 'mariadb --batch --quick > /dev/null             : %6d ms\n' "$CLIENT"
awk -v a="$OURS" -v b="$CLIENT" 'BEGIN { printf "ratio ours / client: %.2f\n", a / b }'
