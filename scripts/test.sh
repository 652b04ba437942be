#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit and scene tests,
# integration tests against a story server of the run's own, the desktop
# end-to-end test under Xvfb, the web build (its size, its smoke test and the
# visitor's tour on a phone's screen in headless Chromium), the admin panel's
# test in headless Chromium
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
# Steps that do not depend on each other run side by side (lanes): the
# sanitizer build and its tests, the fuzzers, the scaled set-up and the check
# beside a dev server run while the release tests run. A lane's output is
# printed whole when it ends, each step's with its time ("==== NAME (N s)");
# a table of every step's time and the line "N passed, M failed" end the run.
#
# usage: scripts/test.sh [--quick] [--only-server]
#   --quick        the release build only: no sanitizers, fuzzing, scaled
#                  set-up or check of the test run
#   --only-server  of the tests, only those that touch a story server (ctest
#                  label `server`, the tour included), with the run's own
#                  servers; what the check beside a dev server runs
# VESK_JOBS caps the builds' parallel jobs (default: all cores). With CI=true
# the release build treats warnings as errors (VESK_WERROR).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
quick=0
only_server=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --only-server) only_server=1 ;;
    *) sed -n '/^# usage:/,/^# VESK_JOBS/p' "$0" >&2; exit 2 ;;
  esac
done
JOBS="${VESK_JOBS:-$(nproc)}"
# Fourteen targets, four at a time: four rounds of 22 s keep the step at
# about a minute and a half.
FUZZ_SECONDS="${VESK_FUZZ_SECONDS:-22}"
RUN_STARTED=$SECONDS

# ---- tallies ----------------------------------------------------------------
passed=0
failed=0
failures=()
timings=()     # "SECONDS<tab>STEP" per finished step
step_name=""
step_started=0
# step NAME: ends the step before (printing its time) and starts NAME.
step() {
  step_done
  step_name="$*"
  step_started=$SECONDS
  echo
  echo "==== $step_name"
}
step_done() {
  [[ -n "$step_name" ]] || return 0
  local took=$((SECONDS - step_started))
  echo "==== $step_name ($took s)"
  timings+=("$took"$'\t'"$step_name")
  step_name=""
}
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
  elif grep -q 'No tests were found' "$log"; then
    echo "ctest found no tests"
    record "$name" 1
  else
    record "$name" 1
  fi
  [[ $status -ne 0 && -z "$line" ]] && echo "ctest failed to run"
  rm -f "$log"
}

# ---- lanes: steps run side by side ------------------------------------------
# lane NAME FUNCTION: runs FUNCTION in the background with tallies of its own;
# its output goes to a file, printed whole by lanes_wait when it ends.
lane_pids=()
lane_names=()
lane() {
  local name="$1" fn="$2" file="$TEST_HOME/lanes/${#lane_pids[@]}"
  step_done
  mkdir -p "$TEST_HOME/lanes"
  (
    passed=0; failed=0; failures=(); timings=(); step_name=""
    "$fn"
    step_done
    { echo "$passed"; echo "$failed"
      printf 'failure\t%s\n' "${failures[@]}"; printf 'timing\t%s\n' "${timings[@]}"; } >"$file.tally"
  ) >"$file.log" 2>&1 &
  lane_pids+=($!)
  lane_names+=("$name")
  echo "(lane \"$name\" started; its output follows when it ends)"
}
lane_collect() {  # lane_collect INDEX: waits for it, prints its output, adds its tallies
  local i="$1" file="$TEST_HOME/lanes/$1"
  wait "${lane_pids[$i]}"
  echo
  echo "######## lane \"${lane_names[$i]}\" (all of its output)"
  cat "$file.log"
  if [[ -f "$file.tally" ]]; then
    local n=0 kind value
    while IFS= read -r line; do
      n=$((n + 1))
      if ((n == 1)); then passed=$((passed + line))
      elif ((n == 2)); then failed=$((failed + line))
      else
        kind="${line%%$'\t'*}"; value="${line#*$'\t'}"
        [[ -n "$value" && "$value" != "$line" ]] || continue
        if [[ "$kind" == failure ]]; then failures+=("$value"); else timings+=("$value"); fi
      fi
    done <"$file.tally"
  else
    record "lane ${lane_names[$i]} (ended without its tallies)" 1
  fi
  echo "######## end of lane \"${lane_names[$i]}\""
  lane_pids[$i]=""
}
# Waits for every lane, printing each as it ends.
lanes_wait() {
  local i live
  while :; do
    live=()
    for i in "${!lane_pids[@]}"; do [[ -n "${lane_pids[$i]}" ]] && live+=("${lane_pids[$i]}"); done
    ((${#live[@]})) || break
    wait -n "${live[@]}" 2>/dev/null
    for i in "${!lane_pids[@]}"; do
      [[ -n "${lane_pids[$i]}" ]] && ! kill -0 "${lane_pids[$i]}" 2>/dev/null && lane_collect "$i"
    done
  done
  return 0
}

# ---- servers of the run's own -------------------------------------------------
# run_servers NAME: a story server and the stand-ins in $TEST_HOME/NAME/, their
# addresses exported for the tests and the apps they start (never a server of
# the developer's).
run_servers() {
  local dir="$TEST_HOME/$1" url standins
  mkdir -p "$dir"
  # The stand-ins first: the story server gives their addresses to the web
  # app it serves (/app/config.json).
  if standins="$(scripts/standins.sh start --test "$dir/standins")"; then
    eval "$standins"
    [[ -z "$standins" ]] || echo "$standins"
  else
    record "stand-ins start ($1)" 1
  fi
  if url="$(server/scripts/test-server.sh start "$dir/server")"; then
    export VESK_STORY_SERVER_URL="$url"
    export VESK_REQUIRE_STORY_SERVER=1
    echo "story server for the tests at $url"
  else
    record "story server start ($1)" 1
  fi
}
stop_servers() {  # stop_servers NAME
  local dir="$TEST_HOME/$1"
  [[ -d "$dir/standins" ]] && scripts/standins.sh stop --test "$dir/standins" 2>/dev/null
  [[ -d "$dir/server" ]] && server/scripts/test-server.sh stop "$dir/server" >/dev/null 2>&1
  return 0
}

# ---- the steps ----------------------------------------------------------------
dependencies() {
  step "dependencies"
  bash scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }
  # The npm folders every lane shares, filled once here before the lanes
  # start: lanes that each found them empty would run npm ci into the same
  # folder at once (on a fresh clone that broke every story server).
  server/scripts/install.sh --quiet && server/scripts/build-admin.sh --quiet ||
    { echo "story server installation failed"; exit 1; }
  local dir want
  for dir in tests/e2e/web tests/e2e/web_admin; do
    [[ -f "$dir/package-lock.json" ]] || continue
    want="$({ cat "$dir/package-lock.json"; node -v; } | sha256sum | cut -d' ' -f1)"
    if [[ ! -f "$dir/node_modules/.vesk-lock-hash" || "$(cat "$dir/node_modules/.vesk-lock-hash")" != "$want" ]]; then
      echo "dependencies: npm ci in $dir (playwright-core; no browser is downloaded)"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) || { echo "npm ci in $dir failed"; exit 1; }
      echo "$want" >"$dir/node_modules/.vesk-lock-hash"
    fi
  done
}

release_build() {
  step "build (release)"
  # Warnings are errors in CI; said each time, since the build folder keeps it.
  local werror=OFF
  [[ "${CI:-}" == true ]] && werror=ON
  cmake --preset release -DVESK_WERROR=$werror >/dev/null && cmake --build --preset release -j "$JOBS"
  local status=$?
  record "release build" $status
  if [[ $status -ne 0 ]]; then
    step_done
    echo "$passed passed, $failed failed"
    exit 1
  fi
}

# The formatting and include rules of the sources (scripts/check_*.sh).
style_checks() {
  step "style checks (includes, formatting)"
  run_counted "include check" scripts/check_includes.sh
  # Off until the formatting commit adds .clang-format-enforced (then counted).
  if [[ -f .clang-format-enforced ]]; then
    run_counted "format check" scripts/check_format.sh
  else
    scripts/check_format.sh --if-enforced
  fi
}

# clang-tidy (.clang-tidy) over the sources that differ from main: over all of
# them it takes longer than the rest of the run (scripts/check_tidy.sh).
tidy_changed() {
  step "clang-tidy (the sources changed since main)"
  run_counted "clang-tidy" scripts/check_tidy.sh --changed
}

story_server_tests() {
  step "story server"
  run_counted "story server tests" server/scripts/test.sh
}

release_tests() {
  step "the test run's story server and stand-ins"
  run_servers release
  step "tests (release)"
  run_ctest "release tests" --preset release
  touch "$TEST_HOME/release-tests.done"
}

server_tests() {
  step "the test run's story server and stand-ins"
  run_servers release
  step "tests that touch a story server (release, label server)"
  run_ctest "server tests" --preset release -L server
}

# The desktop end-to-end test in two lanes beside the release tests (the
# screens, the AR scenes), each with servers of its own: the stories one
# publishes are not in the lists the others read.
desktop_e2e() {  # desktop_e2e PART
  [[ -x tests/e2e/desktop_e2e.sh && -x build/bin/vesk ]] || return 0
  step "story server and stand-ins of the desktop end-to-end test ($1)"
  run_servers "desktop-$1"
  step "desktop end-to-end ($1)"
  tests/e2e/desktop_e2e.sh --part "$1"
  record "desktop end-to-end ($1)" $?
  stop_servers "desktop-$1"
}
desktop_screens() { desktop_e2e screens; }
desktop_ar() { desktop_e2e ar; }

# The desktop end-to-end test's last part, the tour of every scene in the
# window, in a lane of its own beside the rest of it.
desktop_tour() {
  [[ -x build/bin/vesk ]] || return 0
  step "story server and stand-ins of the tour in the window"
  run_servers tour
  step "the tour of every scene in the desktop window"
  local out="$TEST_HOME/tour/out"
  mkdir -p "$out"
  python3 tests/tour/check_tour.py --xvfb --out "$out" build/bin/vesk
  record "desktop end-to-end: the tour" $?
  stop_servers tour
}

# The web build (scripts/build-web.sh) into build-web/app/, which a story
# server of the lane's own serves at /app/, tried on a phone's screen in
# headless Chromium; without a build the test uses a stand-in page. The
# scaled set-up's web test waits for this build (web_build_done).
web_e2e() {
  step "web build"
  if [[ -x scripts/build-web.sh ]]; then
    # (web/stage.mjs puts the page shell into the build: web/README.md.)
    if scripts/build-web.sh -j "$JOBS" && node web/stage.mjs build-web/app --precompress; then
      record "web build" 0
      scripts/web-size.sh build-web/app
      record "web build size" $?
      tests/e2e/web/web_e2e.sh
      record "web build smoke test" $?
      run_counted "web build: text in every script, camera permission" tests/e2e/web/scripts_e2e.sh
    else
      record "web build" 1
    fi
  else
    echo "web build: scripts/build-web.sh is not there yet; the browser test uses a stand-in page"
  fi
  touch "$TEST_HOME/web-build.done"
  step "story server and stand-ins of the web app's test"
  run_servers web
  step "web app on a phone in a browser"
  run_counted "web app end-to-end" tests/e2e/web/visitor_e2e.sh
  if [[ -f build-web/app/vesk.wasm ]]; then
    step "web app's AR on an emulated WebXR runtime"
    run_counted "web AR end-to-end" tests/e2e/web/xr_e2e.sh --url "$VESK_STORY_SERVER_URL" \
      --capture-dir "$TEST_HOME/web/standins/capture/data"
  fi
  stop_servers web
}
# Waits until the web lane's build has ended (it always marks it, also when it fails).
web_build_done() {
  until [[ -e "$TEST_HOME/web-build.done" ]]; do
    kill -0 "${web_lane_pid:-0}" 2>/dev/null || break
    sleep 1
  done
}

admin_e2e() {
  [[ -x tests/e2e/web_admin/admin_e2e.sh && -x build/bin/vesk-headless ]] || return 0
  step "admin panel in a browser"
  tests/e2e/web_admin/admin_e2e.sh
  record "admin panel end-to-end" $?
}

sanitizer_tests() {
  step "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
  if ! { cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j "$JOBS"; }; then
    record "sanitizer build" 1
    return
  fi
  step "story server and stand-ins of the sanitizer tests"
  run_servers sanitize
  step "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest "sanitizer tests" --preset sanitize
  stop_servers sanitize
}

fuzzing() {
  step "fuzzing (${FUZZ_SECONDS} s per target)"
  scripts/fuzz.sh "$FUZZ_SECONDS"
  record "fuzzing" $?
}

scaled_server() {
  step "scaled story server (PostgreSQL, two instances, nginx)"
  local scaled_url
  if scaled_url="$(server/scripts/test-server.sh start "$TEST_HOME/scaled" --scaled)"; then
    run_counted "story server tests (scaled)" env VESK_STORY_SERVER_URL="$scaled_url" server/scripts/smoke.sh --rate-limit
    VESK_STORY_SERVER_URL="$scaled_url" VESK_REQUIRE_STORY_SERVER=1 \
      run_ctest "integration tests (scaled)" --preset release -L server
    run_counted "instance killed during a tour" python3 tests/e2e/scaled_fault_test.py \
      --url "$scaled_url" --server-dir "$TEST_HOME/scaled" --bin build/bin/vesk-headless
    web_build_done
    run_counted "web app end-to-end (scaled)" tests/e2e/web/visitor_e2e.sh --scaled --url "$scaled_url"
  else
    record "scaled story server start" 1
    scaled_url=""
  fi
  # The standing attacks (tests/attack/), after the release tests have used
  # the run's server (the foreground's, in $TEST_HOME/release/).
  step "attack suite (the run's story server and the scaled set-up)"
  until [[ -e "$TEST_HOME/release-tests.done" ]]; do sleep 1; done
  run_counted "attack suite" tests/attack/run_attacks.sh "$(cat "$TEST_HOME/release/server/url" 2>/dev/null)" \
    "$TEST_HOME/release/server" ${scaled_url:+"$scaled_url" "$TEST_HOME/scaled"}
  # Last on the scaled server, as it adds 5,000 stories: the location query
  # nearest first on PostgreSQL (server/scripts/test.sh checks it on SQLite).
  [[ -n "$scaled_url" ]] &&
    run_counted "nearest first (scaled)" python3 server/test/e2e/nearest_first.py "$scaled_url"
  server/scripts/test-server.sh stop "$TEST_HOME/scaled"
}

beside_dev_server() {
  step "a test run beside a developer's story server"
  run_counted "test run beside a dev server" tests/scripts/test_run_beside_dev_server.sh
}

# ---- the run --------------------------------------------------------------------
dependencies
release_build

TEST_HOME="$(mktemp -d "${TMPDIR:-/tmp}/vesk-test.XXXXXX")"
cleanup() {
  local pid
  for pid in "${lane_pids[@]}"; do [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; done
  for dir in "$TEST_HOME"/*/; do stop_servers "$(basename "$dir")"; done
  server/scripts/test-server.sh stop "$TEST_HOME/scaled" 2>/dev/null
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

if [[ $only_server -eq 1 ]]; then
  server_tests
elif [[ $quick -eq 1 ]]; then
  lane "desktop end-to-end (screens)" desktop_screens
  lane "desktop end-to-end (AR)" desktop_ar
  lane "desktop tour" desktop_tour
  lane "web app" web_e2e
  web_lane_pid="${lane_pids[-1]}"
  lane "story server" story_server_tests
  lane "admin panel" admin_e2e
  style_checks
  release_tests
else
  # The longest lanes first.
  lane "sanitizers" sanitizer_tests
  lane "desktop end-to-end (screens)" desktop_screens
  lane "desktop end-to-end (AR)" desktop_ar
  lane "desktop tour" desktop_tour
  lane "web app" web_e2e
  web_lane_pid="${lane_pids[-1]}"
  lane "fuzzing" fuzzing
  lane "story server" story_server_tests
  lane "admin panel" admin_e2e
  lane "scaled story server" scaled_server
  lane "beside a dev server" beside_dev_server
  lane "clang-tidy" tidy_changed
  style_checks
  release_tests
fi
step_done
lanes_wait

echo
echo "==== times (s; lanes overlap, the run took $((SECONDS - RUN_STARTED)) s)"
printf '%s\n' "${timings[@]}" | sort -t$'\t' -k1,1nr | awk -F'\t' '{ printf "%6d  %s\n", $1, $2 }'
echo
if [[ $failed -gt 0 ]]; then
  printf 'failed: %s\n' "${failures[@]}"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
