#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit and scene tests,
# integration tests against a story server of the run's own, the desktop
# end-to-end test under Xvfb, the admin panel's test in headless Chromium
# (with a story server of its own), the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets for a bounded time, the story
# server's scaled set-up (its tests once more, and one instance killed during
# a tour), the standing attack suite (tests/attack/) against both, and a
# check that a test run leaves a developer's server alone.
#
# The run's servers (the story server, each stand-in of standins/) listen on
# free ports with temporary folders, started and removed by the run: a story
# server someone else started, and its data, are never touched.
#
# usage: scripts/test.sh [--quick]   (--quick: release build only, no sanitizers,
#                                    fuzzing, scaled set-up or check of the test run)
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
quick=0
[[ "${1:-}" == "--quick" ]] && quick=1
JOBS="${VESK_JOBS:-$(nproc)}"
# Fourteen targets, four at a time: four rounds of 22 s keep the step at
# about a minute and a half.
FUZZ_SECONDS="${VESK_FUZZ_SECONDS:-22}"

passed=0
failed=0
failures=()
step() { echo; echo "==== $*"; }
record() {  # record NAME STATUS
  if [[ "$2" -eq 0 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$1"); fi
}
# run_counted NAME CMD...: a step whose last "N passed, M failed" line counts its checks.
run_counted() {
  local name="$1"; shift
  local log; log="$(mktemp)"
  "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line; line="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)"
  rm -f "$log"
  if [[ -n "$line" ]]; then
    local good bad
    read -r good _ bad _ <<<"${line//,/}"
    passed=$((passed + good)); failed=$((failed + bad))
    if [[ "$bad" -gt 0 ]]; then failures+=("$name ($bad)"); elif [[ $status -ne 0 ]]; then record "$name" 1; fi
  else
    record "$name" "$status"
  fi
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

TEST_HOME="$(mktemp -d "${TMPDIR:-/tmp}/vesk-test.XXXXXX")"
cleanup() {
  scripts/standins.sh stop --test "$TEST_HOME/standins" 2>/dev/null
  server/scripts/test-server.sh stop "$TEST_HOME/scaled" 2>/dev/null
  server/scripts/test-server.sh stop "$TEST_HOME/server" 2>/dev/null
  rm -rf "$TEST_HOME"
}
trap cleanup EXIT

# The curator account the tests and their scripts sign in as to write (the
# shared app account is a visitor's): typed into the settings scene's
# sign-in by the scripts (${VESK_TEST_CURATOR_USERNAME} in a `type` line),
# never written into them.
VESK_TEST_CURATOR_USERNAME="$(python3 tests/scripts/test_curator.py username)"
VESK_TEST_CURATOR_PASSWORD="$(python3 tests/scripts/test_curator.py password)"
export VESK_TEST_CURATOR_USERNAME VESK_TEST_CURATOR_PASSWORD

step "story server"
run_counted "story server tests" server/scripts/test.sh

step "the test run's story server and stand-ins"
# The integration tests, the end-to-end tests and the apps they start reach
# these through the variables, never a server of the developer's.
# The stand-ins first: the story server gives their addresses to the web app
# it serves (/app/config.json).
if standins="$(scripts/standins.sh start --test "$TEST_HOME/standins")"; then
  eval "$standins"
  [[ -z "$standins" ]] || echo "$standins"
else
  record "stand-ins start" 1
fi
if url="$(server/scripts/test-server.sh start "$TEST_HOME/server")"; then
  export VESK_STORY_SERVER_URL="$url"
  export VESK_REQUIRE_STORY_SERVER=1
  echo "story server for the tests at $url"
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

step "web app on a phone in a browser"
# The web build (scripts/build-web.sh) into build-web/app/, which the test
# run's story server serves at /app/, tried on a phone's screen in headless
# Chromium; without a build the test uses a stand-in page.
if [[ -x scripts/build-web.sh ]]; then
  # (web/stage.mjs puts the page shell into the build: web/README.md.)
  scripts/build-web.sh -j "$JOBS" && node web/stage.mjs build-web/app --precompress
  record "web build" $?
else
  echo "web build: scripts/build-web.sh is not there yet; the browser test uses a stand-in page"
fi
run_counted "web app end-to-end" tests/e2e/web/visitor_e2e.sh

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

  step "scaled story server (PostgreSQL, two instances, nginx)"
  if scaled_url="$(server/scripts/test-server.sh start "$TEST_HOME/scaled" --scaled)"; then
    run_counted "story server tests (scaled)" env VESK_STORY_SERVER_URL="$scaled_url" server/scripts/smoke.sh --rate-limit
    VESK_STORY_SERVER_URL="$scaled_url" run_ctest "integration tests (scaled)" --preset release -R StoryServer
    run_counted "instance killed during a tour" python3 tests/e2e/scaled_fault_test.py \
      --url "$scaled_url" --server-dir "$TEST_HOME/scaled" --bin build/bin/vesk-headless
    run_counted "web app end-to-end (scaled)" tests/e2e/web/visitor_e2e.sh --scaled --url "$scaled_url"
  else
    record "scaled story server start" 1
    scaled_url=""
  fi
  # The standing attacks (tests/attack/), after the tests above have used the run's server.
  run_counted "attack suite" tests/attack/run_attacks.sh "$VESK_STORY_SERVER_URL" "$TEST_HOME/server" $scaled_url
  server/scripts/test-server.sh stop "$TEST_HOME/scaled"

  step "a test run beside a developer's story server"
  run_counted "test run beside a dev server" tests/scripts/test_run_beside_dev_server.sh
fi

echo
if [[ $failed -gt 0 ]]; then
  printf 'failed: %s\n' "${failures[@]}"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
