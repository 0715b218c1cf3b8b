#!/usr/bin/env bash
# Stops the test OpenSSH server started by start.sh (pid file), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/sshd"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
[ -f "$BASE/sshd.pid" ] && stop_pid "$(cat "$BASE/sshd.pid")" "$BASE/sshd_config"
[ -f "$BASE/launcher.pid" ] && stop_pid "$(cat "$BASE/launcher.pid")" "$BASE/sshd_config"
rm -f "$BASE/sshd.pid" "$BASE/launcher.pid" "$PEERS/sshd.env"
exit 0
