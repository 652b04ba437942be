#!/usr/bin/env bash
# The story server's whole test run: unit tests, then a fresh server (seed
# data only, login rate limit raised) checked end to end by smoke.sh. Wipes
# the server's database and uploads. Stops the server afterwards unless --keep.
#
# usage: scripts/test.sh [--keep]
set -uo pipefail
SCRIPT_NAME=test
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_node

keep=0
[[ "${1:-}" == "--keep" ]] && keep=1

passed=0
failed=0
# Echoes its input and adds up node's "# pass N"/"# fail M" lines and smoke's
# "N passed, M failed" (indented here, so only the combined total below
# starts a line with it).
tally() {
  local line
  while IFS= read -r line; do
    echo "$line"
    if [[ "$line" =~ ^#\ pass\ ([0-9]+)$ ]]; then passed=$((passed + BASH_REMATCH[1])); fi
    if [[ "$line" =~ ^#\ fail\ ([0-9]+)$ ]]; then failed=$((failed + BASH_REMATCH[1])); fi
    if [[ "$line" =~ ^\ *([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
      passed=$((passed + BASH_REMATCH[1])); failed=$((failed + BASH_REMATCH[2]))
    fi
  done
}

echo "== unit tests"
tally < <(cd "$SERVER_DIR" && node --test --test-reporter=tap test/ 2>&1 | grep -E '^(not )?ok |^# (pass|fail) ')

echo "== end-to-end"
# Enough logins for the smoke run, low enough to see the limit work.
export VESK_LOGIN_RATE_MAX="${VESK_LOGIN_RATE_MAX:-20}"
if "$SERVER_DIR/scripts/start.sh" --fresh; then
  tally < <("$SERVER_DIR/scripts/smoke.sh" --rate-limit 2>&1 | sed 's/^/  /')
else
  failed=$((failed + 1))
  echo "FAIL - story server did not start"
fi
[[ $keep -eq 1 ]] || "$SERVER_DIR/scripts/stop.sh" >/dev/null

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
