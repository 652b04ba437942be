#!/usr/bin/env bash
# The app's web build in headless Chromium (web_smoke.test.mjs): installs this
# test's npm package (playwright-core only; no browser is downloaded), then
# runs the test against build-web/app/ (scripts/build-web.sh builds it; or
# VESK_WEB_APP). Needs Debian's chromium (scripts/install-deps.sh).
# Screenshots and the page's console go to VESK_E2E_OUT (default: a temp folder).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"

fail() { echo "web e2e: FAIL: $*" >&2; exit 1; }
command -v node >/dev/null || fail "node is not installed (scripts/install-deps.sh)"
command -v chromium >/dev/null || [[ -n "${VESK_CHROMIUM:-}" ]] || fail "chromium is not installed (scripts/install-deps.sh)"
[[ -f "${VESK_WEB_APP:-$ROOT/build-web/app}/vesk.wasm" ]] || fail "no web build (scripts/build-web.sh)"

cd "$HERE"
want="$({ cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1)"
if [[ ! -f node_modules/.vesk-lock-hash || "$(cat node_modules/.vesk-lock-hash)" != "$want" ]]; then
  echo "web e2e: npm ci (playwright-core; no browser is downloaded)"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > node_modules/.vesk-lock-hash
fi
export VESK_E2E_OUT="${VESK_E2E_OUT:-$(mktemp -d)}"
echo "web e2e: screenshots and the page's console in $VESK_E2E_OUT"
exec node --test web_smoke.test.mjs
