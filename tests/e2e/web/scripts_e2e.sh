#!/usr/bin/env bash
# The web build's text in every script and its camera permission, in headless
# Chromium on a phone's screen (scripts_e2e.test.mjs), against a story server
# of this test's own that serves build-web/app/ (or VESK_WEB_APP) at /app/.
# Needs the web build (scripts/build-web.sh; the page shell is staged into it
# here, web/stage.mjs). Screenshots go to VESK_E2E_OUT (default: a temporary
# folder, printed): look at them. Ends with "N passed, M failed".
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"

fail() { echo "web scripts e2e: FAIL: $*" >&2; echo "0 passed, 1 failed"; exit 1; }
command -v node >/dev/null || fail "node is not installed (scripts/install-deps.sh)"
command -v chromium >/dev/null || [[ -n "${VESK_CHROMIUM:-}" ]] || fail "chromium is not installed (scripts/install-deps.sh)"
app_dir="$(realpath -m "${VESK_WEB_APP:-$ROOT/build-web/app}")"
[[ -f "$app_dir/vesk.wasm" ]] || fail "no web build in $app_dir (scripts/build-web.sh)"

cd "$HERE"
want="$({ cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1)"
if [[ ! -f node_modules/.vesk-lock-hash || "$(cat node_modules/.vesk-lock-hash)" != "$want" ]]; then
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci failed"
  echo "$want" > node_modules/.vesk-lock-hash
fi
"$ROOT/server/scripts/install.sh" --quiet || fail "story server install failed"
node "$ROOT/web/stage.mjs" "$app_dir" --precompress >/dev/null || fail "the page shell could not be put into $app_dir"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vesk-web-scripts.XXXXXX")"
started=0
cleanup() {
  [[ $started -eq 0 ]] || "$ROOT/server/scripts/test-server.sh" stop "$WORK/server" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
export VESK_E2E_OUT="${VESK_E2E_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/vesk-web-scripts-shots.XXXXXX")}"
mkdir -p "$VESK_E2E_OUT"
base="$(VESK_WEB_APP_DIR="$app_dir" "$ROOT/server/scripts/test-server.sh" start "$WORK/server")" ||
  fail "the story server did not start"
started=1
export VESK_WEB_BASE="$base"
echo "web scripts e2e: the app at $base/app/; screenshots in $VESK_E2E_OUT"

log="$WORK/test.log"
node --test scripts_e2e.test.mjs 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
pass="$(grep -E '^# pass [0-9]+$' "$log" | tail -n 1 | cut -d' ' -f3)"
bad="$(grep -E '^# fail [0-9]+$' "$log" | tail -n 1 | cut -d' ' -f3)"
[[ -n "$pass" && -n "$bad" ]] || { pass=0; bad=1; }
[[ $status -eq 0 || $bad -gt 0 ]] || bad=1
echo "web scripts e2e: screenshots to look at in $VESK_E2E_OUT"
echo "$pass passed, $bad failed"
[[ $bad -eq 0 ]]
