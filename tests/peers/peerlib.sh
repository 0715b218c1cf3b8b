# Sourced by the peers' start and stop scripts.
# shellcheck shell=bash

# stop_pid <pid> <pattern> [tenths]: ends the process only when its command line holds
# <pattern> (a process of our own peer): TERM, then up to <tenths> tenths of a second
# (default 100) of waiting, then KILL.
stop_pid() {
  local pid=$1 pattern=$2 tenths=${3:-100}
  kill -0 "$pid" 2>/dev/null || return 0
  if ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$pattern"; then
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 "$tenths"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "process $pid ($pattern) did not stop in time, killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
  sleep 0.5
}

# wait_ready <tenths> <pid file> <command...>: runs the command every tenth of a second until
# it succeeds (0); 1 when the process of the pid file is gone first, 2 after <tenths> tries.
wait_ready() {
  local tenths=$1 pidfile=$2
  shift 2
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    kill -0 "$(cat "$pidfile")" 2>/dev/null || return 1
    sleep 0.1
  done
  return 2
}
