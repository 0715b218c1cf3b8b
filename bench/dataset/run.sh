#!/bin/bash
# Prints the time of opening and walking 200,000 rows x 10 columns from MariaDB through
# IkzDataset beside "mariadb --batch --quick -e 'SELECT * FROM t' > /dev/null" on the same table.
# Starts a private MariaDB with the test fixture's script.
# Usage: bench/dataset/run.sh [build folder] [rows]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../../build}
ROWS=${2:-200000}
EXE="$BUILD/bench-bin/zt_bench_dataset"
[ -x "$EXE" ] || { echo "build the target zt_bench_dataset first ($EXE missing)" >&2; exit 1; }
# shellcheck source=bench/lib.sh
. "$HERE/../lib.sh"
peers_start mariadb
# shellcheck disable=SC1091
. "$PEERS/mariadb.env"
CNF="$PEERS/client.cnf"
mariadb_cnf "$CNF"
mariadb --defaults-file="$CNF" "$DATABASE" <<SQL
CREATE TABLE bench (id INT PRIMARY KEY, a INT, b BIGINT, c DECIMAL(10,2), d DOUBLE, e VARCHAR(40),
  f VARCHAR(80), g DATETIME, h TINYINT(1), i TEXT) ENGINE=InnoDB;
INSERT INTO bench
  SELECT seq, seq % 1000, seq * 7919, (seq % 10000) / 100, seq / 3, CONCAT('name ', seq),
         CONCAT('Straße ', seq % 977, ', 12345 Stadt'), '2024-01-01' + INTERVAL seq MINUTE, seq % 2,
         REPEAT('x', 20 + seq % 30)
  FROM seq_1_to_${ROWS};
SQL
"$EXE" "$PEERS/mariadb.env" bench
OURS=$(best_ms 3 "$EXE" "$PEERS/mariadb.env" bench)
CLIENT=$(best_ms 3 sh -c "mariadb --defaults-file='$CNF' --batch --quick -e 'SELECT * FROM bench' '$DATABASE' > /dev/null")
printf 'rows: %s, 10 columns\n' "$ROWS"
printf 'zentrive kzDSTable + walk (every field as text): %6d ms\n' "$OURS"
printf 'mariadb --batch --quick > /dev/null            : %6d ms\n' "$CLIENT"
awk -v a="$OURS" -v b="$CLIENT" 'BEGIN { printf "ratio ours / client: %.2f\n", a / b }'
printf 'peak memory: zentrive %s MiB, mariadb %s MiB\n' "$(peak_mib "$EXE" "$PEERS/mariadb.env" bench)" \
  "$(peak_mib sh -c "exec mariadb --defaults-file='$CNF' --batch --quick -e 'SELECT * FROM bench' '$DATABASE'")"
