#!/usr/bin/env bash
# Stops the test MariaDB server started by start.sh (pid file), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/mariadb"
PIDFILE="$BASE/mariadbd.pid"

stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  # Only a mariadbd process of our own data folder.
  if ! tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- "--datadir=$BASE/data"; then
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "mariadbd $pid did not stop in time, killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
  sleep 0.5
}

if [ -f "$PIDFILE" ]; then
  stop_pid "$(cat "$PIDFILE")"
fi
if [ -f "$BASE/launcher.pid" ]; then
  stop_pid "$(cat "$BASE/launcher.pid")"
fi
# a server of this data folder whose pid file is gone
for cmd in /proc/[0-9]*/cmdline; do
  pid=${cmd#/proc/}; pid=${pid%/cmdline}
  if tr '\0' ' ' 2>/dev/null <"$cmd" | grep -q -- "mariadbd.*--datadir=$BASE/data "; then
    stop_pid "$pid"
  fi
done
rm -f "$PIDFILE" "$BASE/launcher.pid" "$PEERS/mariadb.env"
exit 0
