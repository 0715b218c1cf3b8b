#!/usr/bin/env bash
# Stops the stand-in that start.sh started (its pid file).
set -u
PEERS=${1:?peers folder}
f="$PEERS/pq7soap/pid"
if [ -f "$f" ]; then
  pid=$(cat "$f")
  if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'campussoap.py'; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
fi
rm -f "$PEERS/pq7soap.env"
exit 0
