#!/usr/bin/env bash
# Stops the stand-ins started by start.sh (their pid files), waits until they are gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/campussoap"
# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
for name in plain tls; do
  f="$BASE/$name.pid"
  [ -f "$f" ] || continue
  stop_pid "$(cat "$f")" campussoap.py 50
  rm -f "$f"
done
rm -f "$PEERS/campussoap.env"
exit 0
