# Shared by the server scripts; source it, don't run it.
#
# One server instance keeps its files in three folders: the run folder (pid
# files and logs; for the scaled set-up also the PostgreSQL cluster and the
# proxy), the data folder (the SQLite database, the signing secrets) and the
# public folder (uploaded media in uploads/). By default they are the
# server's own .tmp/, data/ (or VESK_DATA_DIR) and public/ (or
# VESK_PUBLIC_DIR). VESK_SERVER_HOME=DIR puts all three under DIR (run/,
# data/, public/) whatever else the environment says, with a database and
# secrets of its own: the test runs start their servers so, and never share
# a file, a database or a token with a server someone else started.
# Sets SERVER_DIR, RUN_DIR, DATA_DIR, PUBLIC_DIR, PID_FILE, LOG_FILE,
# SCALED_DIR, and helpers.

SERVER_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A relative VESK_CONFIG means relative to the caller's directory.
if [[ -n "${VESK_CONFIG:-}" && "${VESK_CONFIG}" != /* ]]; then
  VESK_CONFIG="$(pwd)/$VESK_CONFIG"
  export VESK_CONFIG
fi

if [[ -n "${VESK_SERVER_HOME:-}" ]]; then
  VESK_SERVER_HOME="$(realpath -m "$VESK_SERVER_HOME")"
  export VESK_SERVER_HOME
  RUN_DIR="$VESK_SERVER_HOME/run"
  DATA_DIR="$VESK_SERVER_HOME/data"
  PUBLIC_DIR="$VESK_SERVER_HOME/public"
  unset DATABASE_CLIENT DATABASE_URL DATABASE_HOST DATABASE_PORT DATABASE_NAME DATABASE_USERNAME \
    DATABASE_PASSWORD DATABASE_PASSWORD_FILE DATABASE_SCHEMA DATABASE_SSL DATABASE_FILENAME \
    APP_KEYS JWT_SECRET ADMIN_JWT_SECRET API_TOKEN_SALT TRANSFER_TOKEN_SALT
else
  RUN_DIR="$SERVER_DIR/.tmp"
  DATA_DIR="$(realpath -m "${VESK_DATA_DIR:-$SERVER_DIR/data}")"
  PUBLIC_DIR="$(realpath -m "${VESK_PUBLIC_DIR:-$SERVER_DIR/public}")"
fi
export VESK_DATA_DIR="$DATA_DIR" VESK_PUBLIC_DIR="$PUBLIC_DIR"
# Only the scaled set-up's instances, behind its own nginx, get a proxy secret
# (scripts/scaled.sh passes it to each); anything else believes no forwarding header.
unset VESK_PROXY_SECRET_FILE
PID_FILE="$RUN_DIR/server.pid"
LOG_FILE="$RUN_DIR/server.log"
SCALED_DIR="$RUN_DIR/scaled"

die() { echo "$SCRIPT_NAME: $*" >&2; exit 1; }

need_node() {
  command -v node >/dev/null 2>&1 || die "node is not installed (run scripts/install-deps.sh at the repo root)"
  command -v npm >/dev/null 2>&1 || die "npm is not installed (run scripts/install-deps.sh at the repo root)"
}

# deployment_value host|port|url|username
deployment_value() { node "$SERVER_DIR/lib/deployment.js" "$1"; }

# Prints the pid of the running server, or nothing (removes a stale pid file).
server_pid() {
  [[ -f "$PID_FILE" ]] || return 0
  local pid
  pid="$(cat "$PID_FILE" 2>/dev/null || true)"
  if pid_runs "$pid" strapi; then
    echo "$pid"
  else
    rm -f "$PID_FILE"
  fi
}

# True when the server at $1 (base URL) answers its health check. Uses node's
# fetch, so the start/stop scripts need nothing beyond node.
answers() {
  node -e '
    const timer = setTimeout(() => process.exit(1), 2000);
    fetch(process.argv[1] + "/_health")
      .then((r) => process.exit(r.status === 204 ? 0 : 1), () => process.exit(1));' "$1" 2>/dev/null
}

# Prints a TCP port on 127.0.0.1 that nothing listens on right now.
free_port() {
  node -e '
    const srv = require("net").createServer();
    srv.listen(0, "127.0.0.1", () => { process.stdout.write(srv.address().port + "\n"); srv.close(); });'
}

# True when process $1 runs and its command line contains $2.
pid_runs() {
  [[ "$1" =~ ^[0-9]+$ ]] && kill -0 "$1" 2>/dev/null &&
    tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q -- "$2"
}

# stop_pid PID WHAT: TERM, then KILL after 10 s.
stop_pid() {
  local pid="$1" what="$2"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  echo "$SCRIPT_NAME: $what (pid $pid) ignored TERM; sending KILL"
  kill -KILL "$pid" 2>/dev/null || true
  sleep 0.2
}

# launch_strapi PID_FILE LOG_FILE HOST PORT [NAME=VALUE...]: starts one server
# process in the background, in its own session, with the extra environment.
launch_strapi() {
  local pid_file="$1" log_file="$2" host="$3" port="$4"
  shift 4
  mkdir -p "$(dirname "$pid_file")" "$DATA_DIR" "$PUBLIC_DIR/uploads"
  rm -f "$pid_file"
  [[ -f "$log_file" ]] && mv -f "$log_file" "$log_file.1"
  (
    cd "$SERVER_DIR" || exit 1
    # Each process's temporary files in a folder of its own (swept at its start).
    exec env HOST="$host" PORT="$port" NODE_ENV="${NODE_ENV:-production}" \
      VESK_TMP_DIR="$RUN_DIR/tmp/$(basename "${pid_file%.pid}")" \
      STRAPI_TELEMETRY_DISABLED=true STRAPI_DISABLE_UPDATE_NOTIFICATION=true \
      STRAPI_HIDE_STARTUP_MESSAGE=true FORCE_COLOR=0 "$@" \
      setsid bash -c 'echo $$ > "$0"; exec node node_modules/@strapi/strapi/bin/strapi.js start' \
      "$pid_file" </dev/null >>"$log_file" 2>&1
  ) &
  for _ in $(seq 1 50); do [[ -s "$pid_file" ]] && break; sleep 0.1; done
  [[ -s "$pid_file" ]] || die "the server process did not start (see $log_file)"
}

# wait_answers URL PID LOG_FILE: waits up to VESK_START_TIMEOUT (90) seconds
# for the health check; on failure prints the log's last lines and returns 1
# (the process is left to the caller).
wait_answers() {
  local url="$1" pid="$2" log_file="$3"
  local deadline=$(( $(date +%s) + ${VESK_START_TIMEOUT:-90} ))
  until answers "$url"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$SCRIPT_NAME: the server exited during start-up; last lines of $log_file:" >&2
      tail -n 30 "$log_file" >&2 || true
      return 1
    fi
    if (( $(date +%s) >= deadline )); then
      echo "$SCRIPT_NAME: no answer from $url after ${VESK_START_TIMEOUT:-90} s; last lines of $log_file:" >&2
      tail -n 30 "$log_file" >&2 || true
      return 1
    fi
    sleep 0.3
  done
}
