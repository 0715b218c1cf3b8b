#!/usr/bin/env bash
# Starts a private MariaDB, takes the grid screenshots under Xvfb, stops the server.
# Usage: bench/grid/shots.sh [build folder] [output folder]
# GRID_SHOTS may name another grid_shots binary.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
OUT=${2:-/work/shots}
HERE=$(cd "$(dirname "$0")" && pwd)
PEERS="$BUILD/peers-shots"
mkdir -p "$OUT"
bash "$HERE/../../tests/peers/mariadb/start.sh" "$PEERS"
trap 'bash "$HERE/../../tests/peers/mariadb/stop.sh" "$PEERS"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" "${GRID_SHOTS:-$BUILD/bench-bin/grid_shots}" "$PEERS/mariadb.env" "$OUT"
