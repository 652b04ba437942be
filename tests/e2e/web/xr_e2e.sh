#!/usr/bin/env bash
# The AR scenes of the web app on an emulated WebXR runtime in headless
# Chromium (xr_e2e.test.mjs): installs this test's npm package (playwright-core,
# the runtime iwer and its environment module @iwer/sem; no browser is
# downloaded), then runs the test against a story server that serves
# build-web/app/ at /app/, with the capture stand-in the server names.
#
# The server: --url URL with --capture-dir DIR (the capture stand-in's data
# folder behind that server's capture_server_url), else one of its own,
# started here with its stand-ins. A story of the test's own is made on it
# (tests/e2e/indoor_story.py), and one for the outdoor scene
# (tests/e2e/outdoor_story.py). Ends with "N passed, M failed".
# Screenshots go to VESK_E2E_OUT (default: a temporary folder, printed); the
# frame times to VESK_XR_FIGURES when set (JSON). VESK_XR_ONLY=PATTERN runs
# only the tests whose names match.
#
# usage: tests/e2e/web/xr_e2e.sh [--url URL --capture-dir DIR]
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
given_url=""
capture_dir=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --url) given_url="${2:-}"; shift ;;
    --capture-dir) capture_dir="${2:-}"; shift ;;
    *) echo "usage: xr_e2e.sh [--url URL --capture-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
[[ -z "$given_url" || -n "$capture_dir" ]] || { echo "xr e2e: --url needs --capture-dir" >&2; exit 2; }

fail() { echo "xr e2e: FAIL: $*" >&2; echo "0 passed, 1 failed"; exit 1; }
command -v node >/dev/null || fail "node is not installed (scripts/install-deps.sh)"
command -v chromium >/dev/null || [[ -n "${VESK_CHROMIUM:-}" ]] || fail "chromium is not installed (scripts/install-deps.sh)"
app_dir="$ROOT/build-web/app"
[[ -f "$app_dir/vesk.wasm" ]] || fail "no web build in $app_dir (scripts/build-web.sh)"

cd "$HERE"
want="$({ cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1)"
if [[ ! -f node_modules/.vesk-lock-hash || "$(cat node_modules/.vesk-lock-hash)" != "$want" ]]; then
  echo "xr e2e: npm ci (playwright-core, iwer, @iwer/sem; no browser is downloaded)"
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci failed"
  echo "$want" > node_modules/.vesk-lock-hash
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vesk-xr-e2e.XXXXXX")"
server_started=0
standins_started=0
cleanup() {
  [[ $server_started -eq 0 ]] || "$ROOT/server/scripts/test-server.sh" stop "$WORK/server" >/dev/null 2>&1
  [[ $standins_started -eq 0 ]] || "$ROOT/scripts/standins.sh" stop --test "$WORK/standins" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export VESK_E2E_OUT="${VESK_E2E_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/vesk-xr-shots.XXXXXX")}"
mkdir -p "$VESK_E2E_OUT"

# The page shell in the build (quick when it is there already: web/README.md).
node "$ROOT/web/stage.mjs" "$app_dir" --precompress >/dev/null || fail "the page shell could not be put into $app_dir"
if [[ -n "$given_url" ]]; then
  base="$given_url"
  export VESK_CAPTURE_DIR="$capture_dir"
else
  "$ROOT/server/scripts/install.sh" --quiet || fail "story server install failed"
  standins="$("$ROOT/scripts/standins.sh" start --test "$WORK/standins")" || fail "the stand-ins did not start"
  standins_started=1
  eval "$standins"
  base="$("$ROOT/server/scripts/test-server.sh" start "$WORK/server")" || fail "the story server did not start"
  server_started=1
  export VESK_CAPTURE_DIR="$WORK/standins/capture/data"
fi
export VESK_WEB_BASE="$base"

story="$(VESK_STORY_SERVER_URL="$base" python3 "$ROOT/tests/e2e/indoor_story.py" create \
  "$ROOT/tests/e2e/indoor_world.json" "$WORK/world.json")" || fail "could not make the test's story"
read -r lat lon < <(python3 -c 'import json,sys; o=json.load(open(sys.argv[1]))["origin"]; print(o["latitude"], o["longitude"])' "$WORK/world.json")
export VESK_XR_STORY="$story" VESK_XR_LATITUDE="$lat" VESK_XR_LONGITUDE="$lon"
# The outdoor scene's story (tests/e2e/outdoor_story.py): at a random place
# far from the others, 3 m north of the emulated phone's fix and 1.5 m above it.
read -r outdoor slat slon salt < <(VESK_STORY_SERVER_URL="$base" python3 "$ROOT/tests/e2e/outdoor_story.py" create \
  "$ROOT/tests/e2e/outdoor_world.json" "$WORK/outdoor_world.json" 3 0 1.5) || fail "could not make the outdoor story"
read -r olat olon oalt < <(python3 -c 'import json,sys; o=json.load(open(sys.argv[1]))["origin"]; print(o["latitude"], o["longitude"], o["altitude"])' "$WORK/outdoor_world.json")
export VESK_XR_OUTDOOR_STORY="$outdoor" VESK_XR_OUTDOOR_FIX="$olat $olon $oalt" VESK_XR_OUTDOOR_PLACE="$slat $slon $salt"
echo "xr e2e: the app at $base/app/, story $story at $lat $lon, outdoor story $outdoor north of $olat $olon; screenshots in $VESK_E2E_OUT"

log="$WORK/test.log"
only=()
[[ -z "${VESK_XR_ONLY:-}" ]] || only=(--test-name-pattern "$VESK_XR_ONLY")
timeout 240 node --test "${only[@]}" xr_e2e.test.mjs 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
pass="$(grep -E '^# pass [0-9]+$' "$log" | tail -n 1 | cut -d' ' -f3)"
bad="$(grep -E '^# fail [0-9]+$' "$log" | tail -n 1 | cut -d' ' -f3)"
[[ -n "$pass" && -n "$bad" ]] || { pass=0; bad=1; }
[[ $status -eq 0 || $bad -gt 0 ]] || bad=1
echo "xr e2e: screenshots to look at in $VESK_E2E_OUT"
echo "$pass passed, $bad failed"
[[ $bad -eq 0 ]]
