#!/usr/bin/env bash
# Stops the stand-in that start.sh started (its pid file).
set -u
PEERS=${1:?peers folder}
# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../peers/peerlib.sh"
f="$PEERS/pq7soap/pid"
if [ -f "$f" ]; then
  stop_pid "$(cat "$f")" campussoap.py 50
  rm -f "$f"
fi
rm -f "$PEERS/pq7soap.env"
exit 0
