#!/usr/bin/env bash
# Installs the story server's npm dependencies into server/node_modules.
# Quick no-op when node_modules matches package-lock.json and the node
# version (their hash is kept in node_modules/.vesk-lock-hash). better-sqlite3
# is built from source against the system's node headers.
#
# usage: scripts/install.sh [--force] [--quiet]
set -euo pipefail
SCRIPT_NAME=install
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_node
cd "$SERVER_DIR"

force=0
quiet=0
for arg in "$@"; do
  case "$arg" in
    --force) force=1 ;;
    --quiet) quiet=1 ;;
    *) die "unknown argument: $arg" ;;
  esac
done

stamp() {
  { [[ -f package-lock.json ]] && cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1
}
want="$(stamp)"
# One install at a time (two servers started at once would both run npm ci
# into the same folder); the one that waited finds the work done.
mkdir -p "$SERVER_DIR/.tmp"
exec 9>"$SERVER_DIR/.tmp/install.lock"
flock 9
if [[ $force -eq 0 && -f node_modules/.vesk-lock-hash && "$(cat node_modules/.vesk-lock-hash)" == "$want" ]]; then
  [[ $quiet -eq 1 ]] || echo "install: node_modules up to date"
  exit 0
fi

if [[ -z "${npm_config_nodedir:-}" && -f /usr/include/node/node.h ]]; then
  export npm_config_nodedir=/usr
fi
export npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false

started=$(date +%s)
if [[ -f package-lock.json ]]; then
  echo "install: npm ci (takes about two minutes on a fresh machine)"
  npm ci --no-audit --no-fund --loglevel=error
else
  echo "install: npm install (no package-lock.json yet)"
  npm install --no-audit --no-fund --loglevel=error
  want="$(stamp)"
fi
node -e "require('better-sqlite3'); require('sharp')" ||
  die "native modules failed to load after install"
echo "$want" > node_modules/.vesk-lock-hash
echo "install: done in $(( $(date +%s) - started )) s"
