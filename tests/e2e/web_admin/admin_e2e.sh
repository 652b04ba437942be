#!/usr/bin/env bash
# The story server's admin panel tried in a real browser (admin_e2e.test.mjs):
# installs this test's npm package (playwright-core only; cached like the
# server's node_modules), the server's dependencies and the admin build, then
# runs the test against a story server of its own. Needs Debian's chromium
# (scripts/install-deps.sh) and build/bin/vesk-headless (or VESK_HEADLESS_BIN).
# Screenshots and the app's output go to VESK_E2E_OUT (default: a temp folder).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"

fail() { echo "web admin e2e: FAIL: $*" >&2; exit 1; }
command -v node >/dev/null || fail "node is not installed (scripts/install-deps.sh)"
command -v chromium >/dev/null || [[ -n "${VESK_CHROMIUM:-}" ]] || fail "chromium is not installed (scripts/install-deps.sh)"
[[ -x "${VESK_HEADLESS_BIN:-$ROOT/build/bin/vesk-headless}" ]] || fail "no vesk-headless (build the release first)"

cd "$HERE"
want="$({ cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1)"
if [[ ! -f node_modules/.vesk-lock-hash || "$(cat node_modules/.vesk-lock-hash)" != "$want" ]]; then
  echo "web admin e2e: npm ci (playwright-core; no browser is downloaded)"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > node_modules/.vesk-lock-hash
fi
"$ROOT/server/scripts/install.sh" --quiet || fail "story server install failed"
"$ROOT/server/scripts/build-admin.sh" --quiet || fail "admin panel build failed"

export VESK_E2E_OUT="${VESK_E2E_OUT:-$(mktemp -d)}"
echo "web admin e2e: screenshots and logs in $VESK_E2E_OUT"
exec node --test admin_e2e.test.mjs
