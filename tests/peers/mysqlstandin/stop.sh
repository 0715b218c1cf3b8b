#!/usr/bin/env bash
# Stops the MySQL stand-in started by start.sh (its pid file only), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/mysqlstandin"
# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
if [ -f "$BASE/server.pid" ]; then
  stop_pid "$(cat "$BASE/server.pid")" mysqlstandin/server.py 50
fi
rm -f "$BASE/server.pid" "$BASE/server.env" "$PEERS/mysqlstandin.env"
exit 0
