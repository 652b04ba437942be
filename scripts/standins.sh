#!/usr/bin/env bash
# Starts and stops the local stand-ins of the external services the app calls
# (place search, map tiles, capture processing, ...): every folder
# standins/NAME/ with an executable `run` and a `standin.conf`.
#
# usage: scripts/standins.sh start [--dev | --test DIR]
#        scripts/standins.sh stop  [--dev | --test DIR]
#        scripts/standins.sh env   [--dev | --test DIR]
#   --dev       (the default) each on its DEV_PORT, data in .tmp/standins/NAME/,
#               left running until `stop --dev`; a stand-in already running is kept
#   --test DIR  each on a free port, data in DIR/NAME/ (the test run's own)
#
# `start` and `env` print one `export URL_ENV=URL` line per stand-in, for
# `eval "$(scripts/standins.sh start --test DIR)"`; messages go to stderr.
# A stand-in that does not answer GET /health with 200 within
# VESK_STANDIN_TIMEOUT seconds (30) fails the start, and the stand-ins this
# call started are stopped again.
#
# standin.conf holds shell-style assignments, read (not run) by this script:
#   URL_ENV=VESK_MAP_SEARCH_URL          the app's override variable
#   URL_TEMPLATE=http://127.0.0.1:@PORT@/   the URL the app gets
#   DEV_PORT=60010                       the port of the dev set-up (config/deployment.json)
#
# VESK_STANDINS_DIR finds the stand-ins elsewhere (default standins/ at the
# repository root); VESK_STANDINS_STATE moves the dev state folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STANDINS_DIR="${VESK_STANDINS_DIR:-$ROOT/standins}"
TIMEOUT="${VESK_STANDIN_TIMEOUT:-30}"

say() { echo "standins: $*" >&2; }
die() { say "$*"; exit 1; }
usage() { sed -n '6,8p' "$0" >&2; exit 2; }

[[ $# -ge 1 ]] || usage
command="$1"
shift
mode=dev
state="${VESK_STANDINS_STATE:-$ROOT/.tmp/standins}"
case "${1:-}" in
  ""|--dev) mode=dev ;;
  --test) [[ $# -ge 2 ]] || usage; mode=test; state="$(realpath -m "$2")" ;;
  *) usage ;;
esac

# read_conf FILE: sets URL_ENV, URL_TEMPLATE, DEV_PORT from its assignments.
read_conf() {
  URL_ENV="" URL_TEMPLATE="" DEV_PORT=""
  local line key value
  while IFS= read -r line || [[ -n "$line" ]]; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    [[ "$line" =~ ^[[:space:]]*([A-Z_]+)=(.*)$ ]] || { say "$1: not an assignment: $line"; return 1; }
    key="${BASH_REMATCH[1]}"
    value="${BASH_REMATCH[2]}"
    value="${value%"${value##*[![:space:]]}"}"
    if [[ "$value" =~ ^\"(.*)\"$ || "$value" =~ ^\'(.*)\'$ ]]; then value="${BASH_REMATCH[1]}"; fi
    case "$key" in
      URL_ENV) URL_ENV="$value" ;;
      URL_TEMPLATE) URL_TEMPLATE="$value" ;;
      DEV_PORT) DEV_PORT="$value" ;;
    esac
  done <"$1"
  [[ "$URL_ENV" =~ ^[A-Z_][A-Z0-9_]*$ ]] || { say "$1: URL_ENV must name a variable"; return 1; }
  [[ "$URL_TEMPLATE" == *@PORT@* ]] || { say "$1: URL_TEMPLATE must hold @PORT@"; return 1; }
  [[ "$DEV_PORT" =~ ^[0-9]+$ ]] && (( DEV_PORT > 0 && DEV_PORT < 65536 )) ||
    { say "$1: DEV_PORT must be a port number"; return 1; }
}

# The stand-ins found, one name a line.
standin_names() {
  local conf dir
  for conf in "$STANDINS_DIR"/*/standin.conf; do
    [[ -e "$conf" ]] || continue
    dir="$(dirname "$conf")"
    if [[ -x "$dir/run" ]]; then basename "$dir"; else say "$dir has no executable run; skipped"; fi
  done
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

port_in_use() {
  python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(0)
sys.exit(1)' "$1"
}

healthy() { curl -sf -o /dev/null --max-time 2 "http://127.0.0.1:$1/health"; }

# The start time of process $1 (clock ticks since boot): with the pid, it
# names one process, whatever the program has since exec'd into.
proc_start() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  stat="${stat##*) }"
  set -- $stat
  echo "${20}"
}

# The pid of stand-in $1 if it runs. Each runs in a process group of its
# own, led by that pid.
standin_pid() {
  local pid started
  pid="$(cat "$state/$1/pid" 2>/dev/null || true)"
  started="$(cat "$state/$1/started" 2>/dev/null || true)"
  if [[ "$pid" =~ ^[0-9]+$ && -n "$started" ]] && kill -0 "$pid" 2>/dev/null &&
     [[ "$(proc_start "$pid")" == "$started" ]]; then
    echo "$pid"
  fi
}

# Stops stand-in $1 and whatever it started: TERM to its process group, KILL after 10 s.
stop_one() {
  local name="$1" pid
  pid="$(standin_pid "$name")"
  rm -f "$state/$name/pid" "$state/$name/started"
  [[ -n "$pid" ]] || return 0
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 -- "-$pid" 2>/dev/null || { say "$name stopped"; return 0; }
    sleep 0.2
  done
  say "$name (pid $pid) ignored TERM; sending KILL"
  kill -KILL -- "-$pid" 2>/dev/null || true
}

export_line() {  # export_line NAME PORT
  printf 'export %s=%q\n' "$URL_ENV" "${URL_TEMPLATE//@PORT@/$2}"
}

start_all() {
  local name port pid started=() lines=""
  mkdir -p "$state"
  for name in $(standin_names); do
    read_conf "$STANDINS_DIR/$name/standin.conf" || { stop_these "${started[@]}"; exit 1; }
    mkdir -p "$state/$name/data"
    pid="$(standin_pid "$name")"
    port="$(cat "$state/$name/port" 2>/dev/null || true)"
    if [[ -n "$pid" ]] && healthy "$port"; then
      say "$name already running on port $port (pid $pid)"
      lines+="$(export_line "$name" "$port")"$'\n'
      continue
    fi
    [[ -z "$pid" ]] || stop_one "$name"
    if [[ $mode == dev ]]; then
      port="$DEV_PORT"
      if port_in_use "$port"; then
        say "port $port of $name is taken by another program"
        stop_these "${started[@]}"
        exit 1
      fi
    else
      port="$(free_port)"
    fi
    echo "$port" >"$state/$name/port"
    [[ -f "$state/$name/log" ]] && mv -f "$state/$name/log" "$state/$name/log.1"
    setsid bash -c 'echo $$ > "$0"; exec "$@"' "$state/$name/pid" \
      "$STANDINS_DIR/$name/run" --port "$port" --data-dir "$state/$name/data" \
      </dev/null >>"$state/$name/log" 2>&1 &
    started+=("$name")
    for _ in $(seq 1 50); do [[ -s "$state/$name/pid" ]] && break; sleep 0.1; done
    proc_start "$(cat "$state/$name/pid" 2>/dev/null)" >"$state/$name/started"
    local deadline=$(( $(date +%s) + TIMEOUT ))
    until healthy "$port"; do
      if [[ -z "$(standin_pid "$name")" ]] || (( $(date +%s) >= deadline )); then
        say "$name did not answer GET /health on port $port; last lines of $state/$name/log:"
        tail -n 20 "$state/$name/log" >&2 || true
        stop_these "${started[@]}"
        exit 1
      fi
      sleep 0.2
    done
    say "$name running on port $port (log $state/$name/log)"
    lines+="$(export_line "$name" "$port")"$'\n'
  done
  printf '%s' "$lines"
}

stop_these() {
  local name
  for name in "$@"; do stop_one "$name"; done
}

stop_all() {
  local dir
  for dir in "$state"/*/; do
    [[ -f "$dir/pid" ]] && stop_one "$(basename "$dir")"
  done
  return 0
}

env_all() {
  local name port
  for name in $(standin_names); do
    read_conf "$STANDINS_DIR/$name/standin.conf" || continue
    port="$(cat "$state/$name/port" 2>/dev/null || true)"
    [[ -n "$(standin_pid "$name")" ]] && export_line "$name" "$port"
  done
  return 0
}

case "$command" in
  start) start_all ;;
  stop) [[ -d "$state" ]] && stop_all; exit 0 ;;
  env) env_all ;;
  *) usage ;;
esac
