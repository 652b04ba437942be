#!/usr/bin/env bash
# End-to-end test of the desktop app under Xvfb against the running story
# server: start -> home -> story list -> one story. Checks from the event
# lines that the list and the story arrived, and from the screenshots that
# the window drew real content. Needs the story server (server/scripts/start.sh)
# and build/bin/vesk (or VESK_BIN). Leaves its files in VESK_E2E_OUT or a temp folder.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=$(realpath -m "${VESK_BIN:-$ROOT/build/bin/vesk}")
OUT=${VESK_E2E_OUT:-$(mktemp -d)}
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
mkdir -p "$OUT"
LOG=$OUT/vesk.log

fail() { echo "desktop e2e: FAIL: $*" >&2; echo "--- log: $LOG" >&2; tail -40 "$LOG" >&2 || true; exit 1; }

[[ -x "$BIN" ]] || fail "no $BIN (build the desktop app first)"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (scripts/install-deps.sh)"

echo "desktop e2e: running $BIN under Xvfb, output in $OUT"
(cd "$OUT" && timeout 120 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --data-dir "$DATA" \
    --script "$ROOT/tests/e2e/desktop_story.vesk" >"$LOG" 2>&1) || fail "vesk exited with status $?"

expect() { grep -qF -- "$1" "$LOG" || fail "no line with '$1'"; }
expect "[scene] Home"
expect "[scene] Story"
expect "Strapi Login Successful."
expect '[info] Response: {"data":['
expect "[info] Item 1 clicked"
for shot in desktop-home.png desktop-list.png desktop-story.png; do
    expect "[screenshot] $shot"
done

# The list shows the server's stories, and the panel shows story 1's title.
python3 - "$LOG" <<'PY' || fail "the list or the story did not arrive as the server sent them"
import json, re, sys
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
response = next(l.split("[info] Response: ", 1)[1] for l in log if "[info] Response: {\"data\":[" in l)
stories = {str(s["id"]): s["attributes"] for s in json.loads(response)["data"]}
assert "1" in stories, "story 1 is not in the list"
listed = [l.strip()[len("StoryItemTitle: "):] for l in log if l.strip().startswith("StoryItemTitle: ")]
published = [s["title"] for s in stories.values() if s.get("isPublished") is not False]
assert sorted(listed) == sorted(published), "listed %d titles, the server sent %d published" % (len(listed), len(published))
title = next(l.strip() for l in log if l.strip().startswith("InfoTabTitle: "))
assert title == "InfoTabTitle: <b>%s</b>" % stories["1"]["title"], title
print("desktop e2e: %d stories listed, opened '%s'" % (len(listed), stories["1"]["title"]))
PY

for shot in desktop-home.png desktop-list.png desktop-story.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done
echo "desktop e2e: PASS"
