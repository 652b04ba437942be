#!/usr/bin/env bash
# The story server's whole test run: unit tests, then a server of the run's
# own (server/scripts/test-server.sh: free port, temporary folder, seed data,
# the real login limits) checked end to end by smoke.sh, and removed. Never
# touches a server someone else started, nor its data. Then the location
# query's answer, nearest first, with 5,000 stories added.
#
# usage: scripts/test.sh [--scaled] [--keep]
#   --scaled  the end-to-end part against the scaled set-up (PostgreSQL, two instances, nginx)
#   --keep    leave the test server running and say how to stop it
set -uo pipefail
SCRIPT_NAME=test
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_node

keep=0
start_args=()
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    --scaled) start_args+=(--scaled) ;;
    *) die "unknown argument: $arg" ;;
  esac
done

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

echo "== end-to-end${start_args[*]:+ (${start_args[*]#--})}"
home="$(mktemp -d "${TMPDIR:-/tmp}/vesk-server-test.XXXXXX")"
cleanup() { "$SERVER_DIR/scripts/test-server.sh" stop "$home/server"; rm -rf "$home"; }
[[ $keep -eq 1 ]] || trap cleanup EXIT
if url="$("$SERVER_DIR/scripts/test-server.sh" start "$home/server" "${start_args[@]}")"; then
  tally < <(VESK_STORY_SERVER_URL="$url" "$SERVER_DIR/scripts/smoke.sh" --rate-limit 2>&1 | sed 's/^/  /')
  echo "== nearest first (5,000 stories)"
  tally < <(python3 "$SERVER_DIR/test/e2e/nearest_first.py" "$url" 2>&1 | sed 's/^/  /')
  [[ $keep -eq 0 ]] || echo "test server kept at $url; stop it with: $SERVER_DIR/scripts/test-server.sh stop $home/server"
else
  failed=$((failed + 1))
  echo "FAIL - story server did not start"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
