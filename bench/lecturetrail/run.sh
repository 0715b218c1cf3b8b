#!/bin/bash
# Prints the time of lecturetrail's log (query, copy, participants, day-grouped grid) for a
# course of 50,000 entries, 5,000 of them naming two bookings each, beside "mariadb --batch"
# running the module's two queries (the log query and the participant query with every id),
# with peak memory of both. Starts a private MariaDB with the test fixture's script.
# Usage: bench/lecturetrail/run.sh [build folder] [entries] [booking entries]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
ENTRIES=${2:-50000}
BOOKINGS=${3:-5000}
EXE="$BUILD/bench-bin/zt_bench_lecturetrail"
[ -x "$EXE" ] || { echo "build the target zt_bench_lecturetrail first ($EXE missing)" >&2; exit 1; }
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
peers_start mariadb
bash "$ROOT/tests/peers/campusdb/load.sh" "$PEERS" "$ROOT/tests/peers/campusdb/sql" pq7 >/dev/null
# shellcheck disable=SC1091
. "$PEERS/campusdb.env"
CNF="$PEERS/client.cnf"
mariadb_cnf "$CNF" utf8mb4
# Course 900: every tenth entry names two of 5,000 bookings (ids from 100001), on 20 profiles.
mariadb --defaults-file="$CNF" "$DATABASE" <<SQL
INSERT INTO course (id, nummer, jahr, term, de) VALUES (900, 'BENCH-1', 2024, 1, 'Lasttest: Änderungsprotokoll');
INSERT INTO profil_studium (id, pid, studiengang, jahr, semester)
  SELECT 100000 + seq, 101 + seq % 10, 'Psychologie (M.Sc.)', 2024, 1 FROM seq_1_to_${BOOKINGS};
INSERT INTO course_log (course_id, stamp, author, typ, werte, vals, profile_id)
  SELECT 900, '2024-10-01 08:00:00' + INTERVAL seq MINUTE,
         ELT(1 + seq % 4, 'Jürgen Müller', 'Änne Schröder', 'Günther Fuchs', 'Sophie Lehmann'),
         IF(seq % ($ENTRIES / $BOOKINGS) = 0, IF(seq % 2 = 0, 'Teilnehmer entfernt', 'Teilnehmer hinzugefügt'), 'Raum geändert'),
         CONCAT('Änderung Nr. ', seq, ': Raum H ', seq % 97, ' → Hörsaal Süd'),
         IF(seq % ($ENTRIES / $BOOKINGS) = 0,
            CONCAT('{"bookingIds":[', 100001 + (seq DIV ($ENTRIES / $BOOKINGS)) % $BOOKINGS, ',',
                   100001 + (seq DIV ($ENTRIES / $BOOKINGS) + 1) % $BOOKINGS, ']}'),
            CONCAT('{"room":{"old":"H ', seq % 97, '","new":"Hörsaal Süd"}}')),
         101 + seq % 10
  FROM seq_1_to_${ENTRIES};
SQL
# The peer's script: the log query as the module sends it, then the participant query with
# all booking ids (the module sends the same ids in chunks of 1,000).
PEERSQL="$PEERS/queries.sql"
sed 's/%courseid%/900/g' "$ROOT/modules/campus/lecturetrail/data/p7_hist_lecturetrail_1.sql" >"$PEERSQL"
echo ";" >>"$PEERSQL"
IDS=$(mariadb --defaults-file="$CNF" --batch --skip-column-names "$DATABASE" -e \
  "SET SESSION group_concat_max_len = 16777216; SELECT GROUP_CONCAT(100000 + seq) FROM seq_1_to_${BOOKINGS}")
echo "SELECT pst.id AS bookingid, p.name, p.vorname FROM profil p INNER JOIN profil_studium pst ON p.id = pst.pid WHERE pst.id IN ($IDS);" >>"$PEERSQL"

usage() { # peak resident memory in MiB and CPU time (user + system) of the process, in ms
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '
    /User time/ { cpu += $2 } /System time/ { cpu += $2 }
    /Maximum resident set size/ { mem = $2 / 1024 }
    END { printf "peak %.1f MiB, CPU %d ms", mem, cpu * 1000 }'
}
"$EXE" "$PEERS/campusdb.env" "$ROOT/modules/campus/lecturetrail/data/p7_hist_lecturetrail_1.sql" 900
OURS=$(best_ms 5 "$EXE" "$PEERS/campusdb.env" "$ROOT/modules/campus/lecturetrail/data/p7_hist_lecturetrail_1.sql" 900)
CLIENT=$(best_ms 5 sh -c "mariadb --defaults-file='$CNF' --batch '$DATABASE' < '$PEERSQL' > /dev/null")
OURMEM=$(usage "$EXE" "$PEERS/campusdb.env" "$ROOT/modules/campus/lecturetrail/data/p7_hist_lecturetrail_1.sql" 900)
CLIENTMEM=$(usage sh -c "mariadb --defaults-file='$CNF' --batch '$DATABASE' < '$PEERSQL' > /dev/null")
printf 'log entries: %s, booking entries: %s (two bookings each)\n' "$ENTRIES" "$BOOKINGS"
printf 'zentrive lecturetrail (process: query, copy, participants, grid): %6d ms (%s)\n' "$OURS" "$OURMEM"
printf 'mariadb --batch, the two queries > /dev/null                   : %6d ms (%s, client side only)\n' "$CLIENT" "$CLIENTMEM"
awk -v a="$OURS" -v b="$CLIENT" 'BEGIN { printf "ratio ours / client: %.2f\n", a / b }'
