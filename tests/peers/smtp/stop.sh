#!/usr/bin/env bash
# Stops the test SMTP server started by start.sh (pid file), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/smtp"

stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  # Only our own server script.
  if ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "smtpd.py"; then
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

[ -f "$BASE/smtpd.pid" ] && stop_pid "$(cat "$BASE/smtpd.pid")"
rm -f "$BASE/smtpd.pid" "$BASE/ready" "$PEERS/smtp.env"
exit 0
