# Shared by the server scripts; source it, don't run it.
# Sets SERVER_DIR, RUN_DIR, PID_FILE, LOG_FILE, and helpers.

SERVER_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUN_DIR="$SERVER_DIR/.tmp"
PID_FILE="$RUN_DIR/server.pid"
LOG_FILE="$RUN_DIR/server.log"

# A relative VESK_CONFIG means relative to the caller's directory.
if [[ -n "${VESK_CONFIG:-}" && "${VESK_CONFIG}" != /* ]]; then
  VESK_CONFIG="$(pwd)/$VESK_CONFIG"
  export VESK_CONFIG
fi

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
  if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null &&
     tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "strapi"; then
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
