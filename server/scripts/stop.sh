#!/usr/bin/env bash
# Stops the story server started by start.sh: TERM, then KILL after 10 s.
#
# usage: scripts/stop.sh
set -euo pipefail
SCRIPT_NAME=stop
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

pid="$(server_pid)"
if [[ -z "$pid" ]]; then
  rm -f "$PID_FILE"
  echo "story server not running"
  exit 0
fi

kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  echo "stop: pid $pid ignored TERM; sending KILL"
  kill -KILL "$pid" 2>/dev/null || true
  sleep 0.2
fi
rm -f "$PID_FILE"
echo "story server stopped (pid $pid)"
