#!/usr/bin/env bash
# 1,000,000 rows from MariaDB through our SSH tunnel, beside the same read through `ssh -N -L`.
# Usage: bench/tunnel/run.sh [build folder]   (starts its own MariaDB and sshd peers)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
BENCH="$BUILD/bench-bin/zt_bench_tunnel"
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-5}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
[ -x "$BENCH" ] || { echo "build the target zt_bench_tunnel first ($BENCH)" >&2; exit 1; }

SSH_PID=""
peers_start mariadb sshd
# On exit the `ssh -N -L` forward ends first, then the peers.
trap '{ [ -n "$SSH_PID" ] && kill "$SSH_PID" 2>/dev/null; } || true; peers_stop' EXIT
# shellcheck disable=SC1091
DB_PORT=$(grep '^PORT=' "$PEERS/mariadb.env" | cut -d= -f2)
DB_USER=$(grep '^USER=' "$PEERS/mariadb.env" | cut -d= -f2)
DB_PASS=$(grep '^PASSWORD=' "$PEERS/mariadb.env" | cut -d= -f2)
SSH_PORT=$(grep '^PORT=' "$PEERS/sshd.env" | cut -d= -f2)
SSH_USER=$(grep '^USER=' "$PEERS/sshd.env" | cut -d= -f2)
SSH_KEY=$(grep '^KEY=' "$PEERS/sshd.env" | cut -d= -f2)
KNOWN=$(grep '^KNOWN_HOSTS=' "$PEERS/sshd.env" | cut -d= -f2)

echo "filling zt_bench.bench_rows with $ROWS rows ..."
MYSQL_PWD="$DB_PASS" mariadb --no-defaults -h127.0.0.1 -P"$DB_PORT" -u"$DB_USER" <<SQL
CREATE DATABASE IF NOT EXISTS zt_bench;
USE zt_bench;
DROP TABLE IF EXISTS zt_bench.bench_rows;
CREATE TABLE zt_bench.bench_rows (id INT PRIMARY KEY, a VARCHAR(40), b DOUBLE, c VARCHAR(80));
INSERT INTO zt_bench.bench_rows SELECT seq, MD5(seq), seq * 1.5, CONCAT('Zeile ', seq, ' ', REPEAT('x', 40))
  FROM seq_1_to_$ROWS;
SQL

best() { sort -t= -k5 -n -r | head -1; }
mbps() { sed -E 's/.*MBps=([0-9.]+).*/\1/'; }

LOCAL=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
ssh -F /dev/null -o BatchMode=yes -o IdentitiesOnly=yes -o UserKnownHostsFile="$KNOWN" -o GlobalKnownHostsFile=/dev/null \
  -o StrictHostKeyChecking=yes -o ExitOnForwardFailure=yes -i "$SSH_KEY" -p "$SSH_PORT" \
  -N -L "$LOCAL:127.0.0.1:$DB_PORT" "$SSH_USER@127.0.0.1" &
SSH_PID=$!
for _ in $(seq 1 100); do
  (echo >/dev/tcp/127.0.0.1/"$LOCAL") 2>/dev/null && break
  sleep 0.1
done
# Interleaved, so that load from elsewhere on the machine hits both alike.
ours=""
openssh=""
for _ in $(seq 1 "$RUNS"); do
  ours+=$("$BENCH" "$PEERS" ours)$'\n'
  openssh+=$("$BENCH" "$PEERS" port "$LOCAL")$'\n'
done
direct=$("$BENCH" "$PEERS" port "$DB_PORT")

O=$(printf '%s' "$ours" | grep rows= | best)
S=$(printf '%s' "$openssh" | grep rows= | best)
echo "our tunnel    (best of $RUNS): $O"
echo "ssh -N -L     (best of $RUNS): $S"
echo "direct, no tunnel        : $direct"
/usr/bin/python3 -c "print('ratio ours / OpenSSH (throughput): %.2f' % ($(echo "$O" | mbps) / $(echo "$S" | mbps)))"
