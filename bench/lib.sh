# Shell helpers of the benchmark scripts; sourced by bench/<name>/run.sh.
# shellcheck shell=bash

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# need_tools <tool>...: stops the script when one of the tools is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
}

# best_ms <runs> <command...>: the best wall time of that many runs in milliseconds (output
# discarded, a failing run counts as well).
best_ms() {
  local runs=$1 best=999999999 start end
  shift
  for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s%N)
    (( (end - start) / 1000000 < best )) && best=$(( (end - start) / 1000000 ))
  done
  echo "$best"
}

# peak_mib <command...>: peak resident memory in MiB of one run under /usr/bin/time -v.
peak_mib() {
  local log
  log=$(mktemp)
  /usr/bin/time -v "$@" 2>"$log" >/dev/null || true
  awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$log"
  rm -f "$log"
}

# measure_in <log> <command...>: "wall_ms rss_kb" of one run under /usr/bin/time -v, whose
# report stays in <log>; fails when the command fails.
measure_in() {
  local log=$1 wall rss
  shift
  /usr/bin/time -v "$@" 2>"$log" >/dev/null || return
  wall=$(grep 'Elapsed (wall clock)' "$log" | awk '{print $NF}' | awk -F: '{ if (NF == 3) print ($1 * 3600 + $2 * 60 + $3) * 1000; else print ($1 * 60 + $2) * 1000 }')
  rss=$(grep 'Maximum resident set size' "$log" | awk '{print $NF}')
  echo "$wall $rss"
}

# keep_best <best var> <peak var> <wall> <rss>: keeps the lower wall time and the higher peak.
keep_best() {
  awk -v a="$3" -v b="${!1}" 'BEGIN { exit !(a < b) }' && printf -v "$1" '%s' "$3"
  (( $4 > ${!2} )) && printf -v "$2" '%s' "$4"
  return 0
}

# peers_start <peer>...: starts the test peers tests/peers/<peer>/start.sh in a new temporary
# folder PEERS; on exit peers_stop stops them, the last first, and removes the folder.
peers_start() {
  PEERS=$(mktemp -d)
  BENCH_PEERS=("$@")
  trap peers_stop EXIT
  local peer
  for peer in "$@"; do
    bash "$BENCH_ROOT/tests/peers/$peer/start.sh" "$PEERS" >/dev/null
  done
}

peers_stop() {
  local i
  for (( i = ${#BENCH_PEERS[@]} - 1; i >= 0; i-- )); do
    bash "$BENCH_ROOT/tests/peers/${BENCH_PEERS[i]}/stop.sh" "$PEERS" >/dev/null 2>&1 || true
  done
  rm -rf "$PEERS"
}

# mariadb_cnf <file> [charset]: a client option file (mode 0600) for the server of the peer
# settings sourced before (HOST, PORT, USER, PASSWORD).
mariadb_cnf() {
  ( umask 077
    printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' "$HOST" "$PORT" "$USER" "$PASSWORD" >"$1"
    if [ -n "${2:-}" ]; then printf 'default-character-set=%s\n' "$2" >>"$1"; fi )
}
