#!/usr/bin/env bash
# Stops the HTTP stand-in started by start.sh (its pid file only), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/httpstandin"
if [ -f "$BASE/server.pid" ]; then
  pid=$(cat "$BASE/server.pid")
  if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "httpstandin/server.py"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
fi
rm -f "$BASE/server.pid" "$BASE/server.env" "$PEERS/httpstandin.env"
exit 0
