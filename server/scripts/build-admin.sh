#!/usr/bin/env bash
# Builds the admin panel (server/build/) with the project's own npm
# dependencies. Quick no-op when build/.vesk-admin-hash matches the lock file,
# the node version and the admin's configuration (config/admin.js,
# plugins.js, server.js, src/admin/, and the variables the build puts into
# the panel); otherwise about 15 s.
#
# usage: scripts/build-admin.sh [--force] [--quiet]
set -euo pipefail
SCRIPT_NAME=build-admin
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
[[ -d node_modules/@strapi/strapi ]] || die "node_modules is missing (run scripts/install.sh first)"

# What the built panel depends on. PUBLIC_URL and STRAPI_ADMIN_* end up in
# the bundle; without PUBLIC_URL the panel talks to whatever address serves it.
stamp() {
  {
    cat package-lock.json
    node -v
    find config/admin.js config/plugins.js config/server.js src/admin -type f | LC_ALL=C sort | xargs sha256sum
    env | grep -E '^(PUBLIC_URL|STRAPI_ADMIN_[A-Z_]*)=' | LC_ALL=C sort || true
  } | sha256sum | cut -d' ' -f1
}

# One build at a time per checkout (a test run and run-app.sh may start together).
exec 9>node_modules/.vesk-admin-build.lock
flock 9

want="$(stamp)"
if [[ $force -eq 0 && -f build/.vesk-admin-hash && "$(cat build/.vesk-admin-hash)" == "$want" ]]; then
  [[ $quiet -eq 1 ]] || echo "build-admin: admin panel up to date"
  exit 0
fi

echo "build-admin: building the admin panel (about 15 s)"
started=$(date +%s)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
log="$scratch/build.log"
# The build loads the server's configuration, which would otherwise create
# signing secrets in the data folder; it needs none of them.
if ! VESK_DATA_DIR="$scratch" NODE_ENV=production STRAPI_TELEMETRY_DISABLED=true FORCE_COLOR=0 \
    node node_modules/@strapi/strapi/bin/strapi.js build --ignore-prompts >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  die "the admin panel did not build"
fi
echo "$want" > build/.vesk-admin-hash
echo "build-admin: done in $(( $(date +%s) - started )) s"
