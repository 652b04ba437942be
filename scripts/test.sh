#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit and scene tests,
# integration tests against a freshly seeded story server, the desktop
# end-to-end test under Xvfb, the admin panel's test in headless Chromium
# (with a story server of its own), the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
#
# usage: scripts/test.sh [--quick]   (--quick: release build only, no sanitizers or fuzzing)
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
quick=0
[[ "${1:-}" == "--quick" ]] && quick=1
JOBS="$(nproc)"
FUZZ_SECONDS="${VESK_FUZZ_SECONDS:-30}"

passed=0
failed=0
failures=()
step() { echo; echo "==== $*"; }
record() {  # record NAME STATUS
  if [[ "$2" -eq 0 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$1"); fi
}
# ctest prints "N% tests passed, F tests failed out of T": count its tests, not the step.
run_ctest() {  # run_ctest NAME ARGS...
  local name="$1"; shift
  local log; log="$(mktemp)"
  ctest "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line; line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  if [[ -n "$line" ]]; then
    local total bad
    total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
    bad="$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")"
    passed=$((passed + total - bad)); failed=$((failed + bad))
    [[ "$bad" -gt 0 ]] && failures+=("$name ($bad)")
  else
    record "$name" 1
  fi
  [[ $status -ne 0 && -z "$line" ]] && echo "ctest failed to run"
  rm -f "$log"
}

step "dependencies"
bash scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }

step "build (release)"
cmake --preset release >/dev/null && cmake --build --preset release -j "$JOBS"
build_status=$?
record "release build" $build_status
if [[ $build_status -ne 0 ]]; then
  echo "$passed passed, $failed failed"
  exit 1
fi

step "story server"
server_started=0
cleanup() { [[ $server_started -eq 1 ]] && server/scripts/stop.sh >/dev/null 2>&1; }
trap cleanup EXIT
server/scripts/test.sh
record "story server tests" $?
# A fresh, seeded server for the app's integration tests; logins are not rate limited here.
if VESK_LOGIN_RATE_MAX=100000 server/scripts/start.sh --fresh; then
  server_started=1
  export VESK_STORY_SERVER_URL="${VESK_STORY_SERVER_URL:-http://127.0.0.1:60000}"
  export VESK_REQUIRE_STORY_SERVER=1
else
  record "story server start" 1
fi

step "tests (release)"
run_ctest "release tests" --preset release

if [[ -x tests/e2e/desktop_e2e.sh && -x build/bin/vesk ]]; then
  step "desktop end-to-end"
  tests/e2e/desktop_e2e.sh
  record "desktop end-to-end" $?
fi

if [[ -x tests/e2e/web_admin/admin_e2e.sh && -x build/bin/vesk-headless ]]; then
  step "admin panel in a browser"
  tests/e2e/web_admin/admin_e2e.sh
  record "admin panel end-to-end" $?
fi

if [[ $quick -eq 0 ]]; then
  step "build and tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
  if cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j "$JOBS"; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_ctest "sanitizer tests" --preset sanitize
  else
    record "sanitizer build" 1
  fi

  step "fuzzing (${FUZZ_SECONDS} s per target)"
  scripts/fuzz.sh "$FUZZ_SECONDS"
  record "fuzzing" $?
fi

echo
if [[ $failed -gt 0 ]]; then
  printf 'failed: %s\n' "${failures[@]}"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
