#!/usr/bin/env bash
# A test run beside a developer's story server: with a dev server running and
# a story of the curator's on it, a test run passes, and
# afterwards that server still runs (the same process), still holds that
# story, and holds nothing else new; its uploads are unchanged, and so are
# the server folders of the checkout.
#
# The developer's server here runs from a folder of this check's own
# (VESK_SERVER_HOME) on a free port, and both variables stay exported for the
# test run, as they would be in the developer's shell: the check never
# touches a real developer's data.
#
# The test run is `scripts/test.sh --quick --only-server`: its dependencies,
# build and servers as in every run, and of the tests only those that touch a
# story server (ctest label `server`, the tour among them); the others cannot
# reach the developer's server.
#
# usage: tests/scripts/test_run_beside_dev_server.sh    (last line "N passed, M failed")
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vesk-beside-dev.XXXXXX")"
chmod 711 "$WORK"
export VESK_SERVER_HOME="$WORK/dev"
trap 'server/scripts/stop.sh >/dev/null 2>&1; rm -rf "$WORK"' EXIT
source "$ROOT/tests/scripts/checks.sh"

# What the checkout's own server folders hold, by name.
checkout_folders() {
  find server/.tmp server/data server/public/uploads -mindepth 1 -printf '%P\n' 2>/dev/null | sort
}

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export VESK_STORY_SERVER_URL="http://127.0.0.1:$port"
BASE="$VESK_STORY_SERVER_URL"
checkout_before="$(checkout_folders)"
if ! server/scripts/start.sh >"$WORK/start.log" 2>&1; then
  not_ok "the developer's server starts" "$(tail -n 20 "$WORK/start.log")"
  finish
fi
pid="$(cat "$WORK/dev/run/server.pid")"

# The curator's token: the shared visitor account may not write (nor list drafts).
(umask 077; python3 "$ROOT/tests/scripts/test_curator.py" password >"$WORK/password")
token() {
  curl -s -X POST "$BASE/api/auth/local" \
    --data-urlencode "identifier=$(python3 "$ROOT/tests/scripts/test_curator.py" username)" \
    --data-urlencode "password@$WORK/password" | python3 -c 'import json, sys; print(json.load(sys.stdin)["jwt"])'
}
# Every story on the server, "id title" a line.
stories() {
  curl -s -H "Authorization: Bearer $(token)" "$BASE/api/stories?pagination%5BpageSize%5D=100&sort%5B0%5D=id:asc" |
    python3 -c 'import json, sys
for e in json.load(sys.stdin)["data"]: print(e["id"], e["attributes"]["title"])'
}

title="A curator's own story $$"
curl -s -o /dev/null -H "Authorization: Bearer $(token)" -H 'Content-Type: application/json' \
  --data "{\"data\":{\"title\":\"$title\",\"content\":\"<p>Not for the tests.</p>\",\"tag\":\"place\",\"latitude\":\"44.39\",\"longitude\":\"8.98\",\"altitude\":\"0\"}}" \
  "$BASE/api/stories"
stories_before="$(stories)"
uploads_before="$(ls "$WORK/dev/public/uploads" | sort)"
check "the developer's server holds the curator's story" 'grep -qF " $title" <<<"$stories_before"'

echo "== scripts/test.sh --quick --only-server (output in $WORK/run.log while it runs)"
bash scripts/test.sh --quick --only-server >"$WORK/run.log" 2>&1
status=$?
last="$(tail -n 1 "$WORK/run.log")"
check "a test run (scripts/test.sh --quick --only-server) passes beside it" '[[ $status -eq 0 && "$last" =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]' \
  "exit $status, last line '$last'; $(grep -E '^(failed:|FAIL)' "$WORK/run.log" | head -n 5)"
check "the developer's server still runs, the same process" \
  '[[ "$(cat "$WORK/dev/run/server.pid" 2>/dev/null)" == "$pid" ]] && kill -0 "$pid" && curl -sf -o /dev/null "$BASE/_health"'
stories_after="$(stories)"
check "it still holds the curator's story, and nothing else is new" \
  '[[ -n "$stories_before" && "$stories_after" == "$stories_before" ]]' \
  "$(diff <(echo "$stories_before") <(echo "$stories_after") | head -n 10)"
check "its uploads are unchanged" '[[ "$(ls "$WORK/dev/public/uploads" | sort)" == "$uploads_before" ]]'
check "the checkout's own server folders are unchanged" '[[ "$(checkout_folders)" == "$checkout_before" ]]' \
  "$(diff <(echo "$checkout_before") <(checkout_folders) | head -n 10)"
if [[ $failed -ne 0 ]]; then
  echo "--- tests that failed in the test run:"
  grep -E '\*\*\*(Failed|Timeout|Exception)|^FAIL|desktop e2e: FAIL' "$WORK/run.log" | head -n 20
  echo "--- last lines of the test run:"
  tail -n 30 "$WORK/run.log"
fi
finish
