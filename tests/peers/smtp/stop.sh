#!/usr/bin/env bash
# Stops the test SMTP server started by start.sh (pid file), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/smtp"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
[ -f "$BASE/smtpd.pid" ] && stop_pid "$(cat "$BASE/smtpd.pid")" smtpd.py
rm -f "$BASE/smtpd.pid" "$BASE/ready" "$PEERS/smtp.env"
exit 0
