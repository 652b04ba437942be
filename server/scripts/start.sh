#!/usr/bin/env bash
# Starts the story server in the background on the host/port of the
# deployment URL, waits until it answers, and prints where it runs. The first
# start on an empty database seeds the demo stories. Already running: says so.
#
# usage: scripts/start.sh [--fresh]   (--fresh: wipe database and uploads first)
set -euo pipefail
SCRIPT_NAME=start
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_node

fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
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
TIMEOUT="${VESK_START_TIMEOUT:-90}"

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
  mkdir -p "$RUN_DIR"
  [[ -f "$LOG_FILE" ]] && mv -f "$LOG_FILE" "$LOG_FILE.1"
  cd "$SERVER_DIR"
  HOST="$HOST" PORT="$PORT" NODE_ENV="${NODE_ENV:-production}" \
  STRAPI_TELEMETRY_DISABLED=true STRAPI_DISABLE_UPDATE_NOTIFICATION=true \
  STRAPI_HIDE_STARTUP_MESSAGE=true FORCE_COLOR=0 \
    setsid bash -c 'echo $$ > "$0"; exec node node_modules/@strapi/strapi/bin/strapi.js start' \
    "$PID_FILE" </dev/null >>"$LOG_FILE" 2>&1 &
  for _ in $(seq 1 50); do [[ -s "$PID_FILE" ]] && break; sleep 0.1; done
  pid="$(cat "$PID_FILE")"
fi

deadline=$(( $(date +%s) + TIMEOUT ))
until answers "$URL"; do
  if ! kill -0 "$pid" 2>/dev/null; then
    rm -f "$PID_FILE"
    echo "start: the server exited during start-up; last lines of $LOG_FILE:" >&2
    tail -n 30 "$LOG_FILE" >&2 || true
    exit 1
  fi
  if (( $(date +%s) >= deadline )); then
    echo "start: no answer from $URL after ${TIMEOUT} s; last lines of $LOG_FILE:" >&2
    tail -n 30 "$LOG_FILE" >&2 || true
    "$SERVER_DIR/scripts/stop.sh" >/dev/null 2>&1 || true
    exit 1
  fi
  sleep 0.3
done

echo "story server running at $URL (pid $pid, log $LOG_FILE)"
