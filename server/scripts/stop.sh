#!/usr/bin/env bash
# Stops the story server started by start.sh (either set-up): TERM, then KILL
# after 10 s; for the scaled set-up the proxy, the instances, then PostgreSQL.
#
# usage: scripts/stop.sh
set -euo pipefail
SCRIPT_NAME=stop
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$SERVER_DIR/scripts/scaled.sh"

if scaled_runs; then
  scaled_stop
  exit 0
fi

pid="$(server_pid)"
if [[ -z "$pid" ]]; then
  rm -f "$PID_FILE"
  echo "story server not running"
  exit 0
fi

stop_pid "$pid" "the server"
rm -f "$PID_FILE"
echo "story server stopped (pid $pid)"
