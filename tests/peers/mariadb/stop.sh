#!/usr/bin/env bash
# Stops the test MariaDB server started by start.sh (pid file), waits until it is gone.
set -u
PEERS=${1:?peers folder}
BASE="$PEERS/mariadb"
PIDFILE="$BASE/mariadbd.pid"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
# Only a mariadbd process of our own data folder.
if [ -f "$PIDFILE" ]; then
  stop_pid "$(cat "$PIDFILE")" "--datadir=$BASE/data" 300
fi
if [ -f "$BASE/launcher.pid" ]; then
  stop_pid "$(cat "$BASE/launcher.pid")" "--datadir=$BASE/data" 300
fi
# a server of this data folder whose pid file is gone
for cmd in /proc/[0-9]*/cmdline; do
  pid=${cmd#/proc/}; pid=${pid%/cmdline}
  if tr '\0' ' ' 2>/dev/null <"$cmd" | grep -q -- "mariadbd.*--datadir=$BASE/data "; then
    stop_pid "$pid" "--datadir=$BASE/data" 300
  fi
done
rm -f "$PIDFILE" "$BASE/launcher.pid" "$PEERS/mariadb.env"
exit 0
