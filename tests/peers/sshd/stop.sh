#!/usr/bin/env bash
# Stops the test OpenSSH server started by start.sh (pid file), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/sshd"

stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  # Only an sshd of our own config.
  if ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$BASE/sshd_config"; then
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

[ -f "$BASE/sshd.pid" ] && stop_pid "$(cat "$BASE/sshd.pid")"
[ -f "$BASE/launcher.pid" ] && stop_pid "$(cat "$BASE/launcher.pid")"
rm -f "$BASE/sshd.pid" "$BASE/launcher.pid" "$PEERS/sshd.env"
exit 0
