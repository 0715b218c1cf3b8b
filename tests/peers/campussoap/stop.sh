#!/usr/bin/env bash
# Stops the stand-ins started by start.sh (their pid files), waits until they are gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/campussoap"
for name in plain tls; do
  f="$BASE/$name.pid"
  [ -f "$f" ] || continue
  pid=$(cat "$f")
  if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'campussoap.py'; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
done
rm -f "$PEERS/campussoap.env"
exit 0
