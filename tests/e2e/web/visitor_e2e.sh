#!/usr/bin/env bash
# The web app on a phone in a real browser (visitor_e2e.test.mjs): installs this
# test's npm package (playwright-core only; no browser is downloaded), then
# runs the test against a story server that serves the app at /app/.
#
# The app: build-web/app/ when it holds a build (vesk.wasm; the page shell of
# web/ is staged into it first, web/stage.mjs), else a stand-in
# page (standin_app/, with the page shell of web/) so the server's answers,
# the shell, the service worker and the offline case are still tested; the
# visitor's tour of the real app is then skipped, and the test says so.
# The server, with the real app: --url URL, else VESK_STORY_SERVER_URL
# (scripts/test.sh's own server; not with --scaled); otherwise, and always
# with the stand-in page, one started here with
# server/scripts/test-server.sh (with --scaled: the scaled set-up), serving
# the app's folder, with the map stand-ins of standins/ unless
# VESK_MAP_TILE_URL names running ones. Ends with "N passed, M failed".
# VESK_WEB_APP=DIR tests a build in another folder. Screenshots go to
# VESK_E2E_OUT (default: a temporary folder, printed).
#
# usage: tests/e2e/web/visitor_e2e.sh [--scaled] [--url URL]
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
scaled=()
given_url=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --scaled) scaled=(--scaled) ;;
    --url) given_url="${2:-}"; shift ;;
    *) echo "usage: visitor_e2e.sh [--scaled] [--url URL]" >&2; exit 2 ;;
  esac
  shift
done
[[ -n "$given_url" || ${#scaled[@]} -gt 0 ]] || given_url="${VESK_STORY_SERVER_URL:-}"

fail() { echo "web e2e: FAIL: $*" >&2; echo "0 passed, 1 failed"; exit 1; }
command -v node >/dev/null || fail "node is not installed (scripts/install-deps.sh)"
command -v chromium >/dev/null || [[ -n "${VESK_CHROMIUM:-}" ]] || fail "chromium is not installed (scripts/install-deps.sh)"

cd "$HERE"
want="$({ cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1)"
if [[ ! -f node_modules/.vesk-lock-hash || "$(cat node_modules/.vesk-lock-hash)" != "$want" ]]; then
  echo "web e2e: npm ci (playwright-core; no browser is downloaded)"
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci failed"
  echo "$want" > node_modules/.vesk-lock-hash
fi
"$ROOT/server/scripts/install.sh" --quiet || fail "story server install failed"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vesk-web-e2e.XXXXXX")"
server_started=0
standins_started=0
cleanup() {
  [[ $server_started -eq 0 ]] || "$ROOT/server/scripts/test-server.sh" stop "$WORK/server" >/dev/null 2>&1
  [[ $standins_started -eq 0 ]] || "$ROOT/scripts/standins.sh" stop --test "$WORK/standins" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

export VESK_E2E_OUT="${VESK_E2E_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/vesk-web-shots.XXXXXX")}"
mkdir -p "$VESK_E2E_OUT"

app_dir="$ROOT/build-web/app"
if [[ -n "${VESK_WEB_APP:-}" ]]; then
  # Another folder's build, served by a server of this test's own.
  app_dir="$(realpath -m "$VESK_WEB_APP")"
  given_url=""
fi
if [[ -f "$app_dir/vesk.wasm" && -f "$app_dir/index.html" ]]; then
  export VESK_WEB_REAL=1
  echo "web e2e: the web build in $app_dir"
  # The page shell in the build (quick when it is there already: web/README.md).
  node "$ROOT/web/stage.mjs" "$app_dir" --precompress || fail "the page shell could not be put into $app_dir"
else
  export VESK_WEB_REAL=0
  app_dir="$WORK/standin-app"
  echo "web e2e: no web build in build-web/app/ (scripts/build-web.sh makes it): testing the server and the page shell with a stand-in page"
  "$HERE/make_standin_app.sh" "$app_dir" || fail "the stand-in page could not be made"
fi

if [[ $VESK_WEB_REAL -eq 1 && -n "$given_url" ]]; then
  base="$given_url"
else
  if [[ -z "${VESK_MAP_TILE_URL:-}" ]]; then
    standins="$("$ROOT/scripts/standins.sh" start --test "$WORK/standins")" || fail "the stand-ins did not start"
    standins_started=1
    eval "$standins"
  fi
  base="$(VESK_WEB_APP_DIR="$app_dir" "$ROOT/server/scripts/test-server.sh" start "$WORK/server" "${scaled[@]}")" ||
    fail "the story server did not start"
  server_started=1
fi
export VESK_WEB_BASE="$base"
echo "web e2e: the app at $base/app/ (${scaled[*]:-single server}); screenshots in $VESK_E2E_OUT"

log="$WORK/test.log"
node --test visitor_e2e.test.mjs 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
pass="$(grep -E '^# pass [0-9]+$' "$log" | tail -n 1 | cut -d' ' -f3)"
bad="$(grep -E '^# fail [0-9]+$' "$log" | tail -n 1 | cut -d' ' -f3)"
[[ -n "$pass" && -n "$bad" ]] || { pass=0; bad=1; }
[[ $VESK_WEB_REAL -eq 1 ]] || echo "web e2e: the visitor's tour of the real app was skipped (no build-web/app/vesk.wasm; scripts/build-web.sh makes it)"
[[ $status -eq 0 || $bad -gt 0 ]] || bad=1
echo "web e2e: screenshots to look at in $VESK_E2E_OUT"
echo "$pass passed, $bad failed"
[[ $bad -eq 0 ]]
