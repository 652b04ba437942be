#!/usr/bin/env bash
# Starts the story server in the background on the host/port of the
# deployment URL, waits until it answers, and prints where it runs. The first
# start on an empty database seeds the demo stories. Already running: says so.
#
# usage: scripts/start.sh [--fresh] [--scaled]
#   --fresh   wipe the database and uploads first (scripts/reset.sh)
#   --scaled  the scaled set-up instead of the single SQLite server: two
#             instances on one PostgreSQL database behind nginx (scripts/scaled.sh)
set -euo pipefail
SCRIPT_NAME=start
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_node

fresh=0
scaled=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    --scaled) scaled=1 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) die "unknown argument: $arg" ;;
  esac
done

if [[ $fresh -eq 1 ]]; then
  "$SERVER_DIR/scripts/reset.sh"
fi

"$SERVER_DIR/scripts/install.sh" --quiet || die "install failed"
"$SERVER_DIR/scripts/build-admin.sh" --quiet || die "admin panel build failed"

URL="$(deployment_value url)"
HOST="$(deployment_value host)"
PORT="$(deployment_value port)"

source "$SERVER_DIR/scripts/scaled.sh"
if [[ $scaled -eq 1 ]]; then
  scaled_start
  exit 0
fi
if scaled_runs; then
  die "the scaled set-up runs here ($RUN_DIR); stop it with scripts/stop.sh, or start with --scaled"
fi

pid="$(server_pid)"
if [[ -n "$pid" ]]; then
  if answers "$URL"; then
    echo "story server already running at $URL (pid $pid)"
    exit 0
  fi
  echo "start: server process $pid exists but does not answer yet; waiting"
else
  if answers "$URL"; then
    die "something else already answers at $URL (no pid file in $RUN_DIR)"
  fi
  launch_strapi "$PID_FILE" "$LOG_FILE" "$HOST" "$PORT"
  pid="$(cat "$PID_FILE")"
fi

if ! wait_answers "$URL" "$pid" "$LOG_FILE"; then
  "$SERVER_DIR/scripts/stop.sh" >/dev/null 2>&1 || true
  exit 1
fi
echo "story server running at $URL (pid $pid, log $LOG_FILE)"
