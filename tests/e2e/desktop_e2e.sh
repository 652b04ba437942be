#!/usr/bin/env bash
# End-to-end test of the desktop app under Xvfb against the running story
# server: start -> home -> story list -> one story; two stories published
# through the creation form (square and portrait covers) and opened; the map
# (markers, a card, a place search, the street map of tiles), the immersive
# square (a place touched opens its story) and story list -> map, against the
# map stand-ins; one rich story in the list's, the map's, the immersive
# square's and ARLab's panels at both window sizes, its links tapped, against
# the map stand-ins (started here with scripts/standins.sh unless
# VESK_MAP_SEARCH_URL and VESK_MAP_TILE_URL name running ones); then the AR developer
# scene ARLab on a simulated room (its hotspot, a tap on it, a tap on the UI
# over the floor, an anchor on the floor, the camera moved by keys and
# commands). Checks from the event lines and dumps that the stories arrived
# and the taps went where they should, and from the screenshots that the
# window drew real content. Then the indoor scene's curator's flow, from a
# tap on the floor to the story resolved at its new anchor; the outdoor
# scene's, from a story placed at its geographic place to the same story
# placed again where the curator hosted it; then a short capture in the
# ARLab room, sent to the processing server's stand-in (the pictures and the
# anchor checked in its folder). Last, the tour of every scene
# (tests/tour/tour.vesk), whose output must hold neither the password nor a
# token. Needs the story server (server/scripts/start.sh) and build/bin/vesk
# (or VESK_BIN). Leaves its files in VESK_E2E_OUT or a temp folder.
#
# usage: tests/e2e/desktop_e2e.sh [--no-tour] [--part screens|ar]
#   --no-tour  all but the tour
#   --part     only the story list, the creation form, the map and the
#              immersive square (screens), or only ARLab, the indoor and
#              outdoor curators and the capture (ar); no tour
# scripts/test.sh runs the two parts and the tour side by side, each with a
# story server of its own.
set -euo pipefail
tour=1
part=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --no-tour) tour=0 ;;
        --part) part="${2:-}"; tour=0; shift ;;
        *) echo "usage: $0 [--no-tour] [--part screens|ar]" >&2; exit 2 ;;
    esac
    shift
done
[[ -z "$part" || "$part" == screens || "$part" == ar ]] || { echo "desktop e2e: --part is screens or ar" >&2; exit 2; }
want() { [[ -z "$part" || "$part" == "$1" ]]; }

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=$(realpath -m "${VESK_BIN:-$ROOT/build/bin/vesk}")
OUT=${VESK_E2E_OUT:-$(mktemp -d)}
# The curator the writing scripts sign in as (scripts/test.sh exports it).
VESK_TEST_CURATOR_USERNAME="$(python3 "$ROOT/tests/scripts/test_curator.py" username)"
VESK_TEST_CURATOR_PASSWORD="$(python3 "$ROOT/tests/scripts/test_curator.py" password)"
export VESK_TEST_CURATOR_USERNAME VESK_TEST_CURATOR_PASSWORD
DATA=$(mktemp -d)
STANDINS_STARTED=0
CAPTURE_STANDIN_PID=
cleanup() {
    [[ $STANDINS_STARTED -eq 0 ]] || "$ROOT/scripts/standins.sh" stop --test "$DATA/standins" 2>/dev/null
    [[ -z "$CAPTURE_STANDIN_PID" ]] || kill "$CAPTURE_STANDIN_PID" 2>/dev/null || true
    rm -rf "$DATA"
}
trap cleanup EXIT
mkdir -p "$OUT"
LOG=$OUT/vesk.log
AR_LOG=$OUT/vesk-ar.log

fail() { echo "desktop e2e: FAIL: $*" >&2; echo "--- log: $LOG" >&2; tail -40 "$LOG" >&2 || true; exit 1; }

[[ -x "$BIN" ]] || fail "no $BIN (build the desktop app first)"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (scripts/install-deps.sh)"

echo "desktop e2e: running $BIN under Xvfb${part:+ (part $part)}, output in $OUT"
expect() { grep -qF -- "$1" "$LOG" || fail "no line with '$1'"; }

if want screens; then
(cd "$OUT" && timeout 120 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --data-dir "$DATA" \
    --script "$ROOT/tests/e2e/desktop_story.vesk" >"$LOG" 2>&1) || fail "vesk exited with status $?"

expect "[scene] Home"
expect "[scene] Story"
expect "Strapi Login Successful."
expect '[info] Response: {"data":['
expect "[info] Item 1 clicked"
for shot in desktop-home.png desktop-list.png desktop-story.png; do
    expect "[screenshot] $shot"
done

# The list shows the server's stories, and the panel shows story 1's title.
# The list is asked of the server again here: the log cuts an answer after 64 KB.
python3 - "$LOG" "$ROOT/tests/e2e" <<'PY' || fail "the list or the story did not arrive as the server sent them"
import json, re, sys
sys.path.insert(0, sys.argv[2])
from visitor_list import visitor_list
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
stories = {str(s["id"]): s["attributes"] for s in visitor_list()}
assert "1" in stories, "story 1 is not in the list"
listed = [l.strip()[len("StoryItemTitle: "):] for l in log if l.strip().startswith("StoryItemTitle: ")]
published = [s["title"] for s in stories.values() if s.get("isPublished") is not False]
# A title too long for its two lines is cut with an ellipsis: it stands for the title it begins.
listed = [next((p for p in published if t.endswith("\u2026") and p.startswith(t[:-1].rstrip())), t) for t in listed]
assert sorted(listed) == sorted(published), "listed %d titles, the server sent %d published" % (len(listed), len(published))
title = next(l.strip() for l in log if l.strip().startswith("InfoTabTitle: "))
assert title == "InfoTabTitle: <b>%s</b>" % stories["1"]["title"], title
print("desktop e2e: %d stories listed, opened '%s'" % (len(listed), stories["1"]["title"]))
PY

for shot in desktop-home.png desktop-list.png desktop-story.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done

# The map stand-ins, for every run from here on that shows the map.
if [[ -z "${VESK_MAP_SEARCH_URL:-}" || -z "${VESK_MAP_TILE_URL:-}" ]]; then
    STANDINS_STARTED=1
    exports=$("$ROOT/scripts/standins.sh" start --test "$DATA/standins") || fail "the stand-ins did not start"
    eval "$exports"
fi

# One rich story in the four panels that show a story (tests/e2e/desktop_rich_story.vesk),
# in the default window and in a 1080 x 1920 one (its touches scaled): the
# same text as the same runs everywhere, its links opened by taps (through a
# URL opener that opens nothing). Before the creation form publishes: the
# ARLab room at the square finds the seeded stories only.
for size in 540x960 1080x1920; do
    scale=$(( ${size%%x*} / 540 ))
    script=$OUT/desktop_rich_story-$size.vesk
    python3 - "$ROOT/tests/e2e/desktop_rich_story.vesk" "$script" "$scale" "$size" <<'PY'
import re, sys
source, target, scale, size = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
out = []
for line in open(source, encoding="utf-8"):
    m = re.fullmatch(r"(touch|wheel) (\d+) (\d+)(.*)\n?", line)
    if m:
        line = "%s %d %d%s\n" % (m.group(1), int(m.group(2)) * scale, int(m.group(3)) * scale, m.group(4))
    out.append(re.sub(r"^screenshot (\S+)\.png", lambda s: "screenshot %s-%s.png" % (s.group(1), size), line))
open(target, "w", encoding="utf-8").write("".join(out))
PY
    LOG=$OUT/vesk-rich-$size.log
    mkdir -p "$DATA/rich-$size"
    (cd "$OUT" && VESK_URL_OPENER=true timeout 150 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --size "$size" \
        --data-dir "$DATA/rich-$size" --world "$ROOT/tests/e2e/desktop_rich_world.json" --script "$script" \
        >"$LOG" 2>&1) || fail "vesk (rich story, $size) exited with status $?"
    RICH_SHOTS=""
    for panel in list map immersive ar-box ar; do RICH_SHOTS="$RICH_SHOTS desktop-rich-$panel-$size.png"; done
    for shot in $RICH_SHOTS; do expect "[screenshot] $shot"; done
    python3 - "$LOG" "$size" <<'PY' || fail "the rich story did not show alike in the four panels ($size)"
import re, sys
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
# The dumps of the list, the map, the immersive square and ARLab, in that order.
dumps, current = [], None
for l in log:
    if re.match(r"^\d+\.\d+ \[", l):
        current = None
        continue
    if current is None:
        current = []
        dumps.append(current)
    current.append(l.strip())
dumps = [d for d in dumps if any(l.startswith("InfoTabStoryText: ") for l in d)]
shown = [[l for l in d if l.startswith("InfoTabStoryText: ")] for d in dumps]
titles = [[l for l in d if l.startswith(("InfoTabTitle: ", "title: "))] for d in dumps]
assert len(shown) == 4 and all(len(s) == 1 for s in shown), "story texts per dump: %r" % [len(s) for s in shown]
assert len({s[0] for s in shown}) == 1, "the four panels show the text differently"
text = shown[0][0]
for part in ("<b>Market days</b>", "\u2022 Cheese", "1. Walk up", "2. Turn left",
             '<link="https://example.org/vesk/market/stalls">', '<link="http://www.example.org/vesk/market">'):
    assert part in text, "no %r in the shown text" % part
assert "trackVisit" not in text and "color: red" not in text, "script or style shown"
assert all("The Old Market Square" in t[0] for t in titles), titles
opened = [l.split("Opening link ", 1)[1] for l in log if "[info] Opening link " in l]
assert opened == ["https://example.org/vesk/market/stalls", "http://www.example.org/vesk/market"], opened
print("desktop e2e: the rich story alike in the four panels at %s, its two links opened by taps" % sys.argv[2])
PY
    for shot in $RICH_SHOTS; do
        python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
    done
done

# Two stories published through the creation form, with a square and a
# portrait cover (written here, plain zlib), each opened from the top of the
# reloaded list: the panel lays out under the picture at any shape.
python3 - "$OUT" <<'PY' || fail "could not write the cover pictures"
import struct, sys, zlib
def png(path, w, h, seed):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            band = ((x * 7 // w) + (y * 5 // h) + seed) % 4
            rows += bytes(((40 + 180 * x // w) if band else 230, 60 + 150 * y // h, (200 - 60 * band) % 256))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/square.png", 600, 600, 1)
png(sys.argv[1] + "/portrait.png", 480, 720, 2)
PY
LOG=$OUT/vesk-create.log
mkdir -p "$DATA/create"
(cd "$OUT" && timeout 120 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --data-dir "$DATA/create" \
    --script "$ROOT/tests/e2e/desktop_create.vesk" >"$LOG" 2>&1) || fail "vesk (creation) exited with status $?"
for shot in desktop-published.png desktop-story-square.png desktop-story-portrait.png; do
    expect "[screenshot] $shot"
done
python3 - "$LOG" <<'PY' || fail "the published stories were not confirmed or did not open from the list"
import sys
log = [l.strip() for l in open(sys.argv[1], encoding="utf-8").read().splitlines()]
square = "The Harbour Lighthouse and the Salt Warehouses Along the Old Eastern Quay"
assert "PublishStatus: Story published." in log, "no confirmation of the published story"
assert any(l.endswith("[info] Story published: " + square) for l in log), "the story was not created"
titles = [l for l in log if l.startswith("InfoTabTitle: ")]
assert "InfoTabTitle: <b>%s</b>" % square in titles, titles
assert "InfoTabTitle: <b>Portrait of the Old Pharmacy</b>" in titles, titles
print("desktop e2e: published and opened two stories with a square and a portrait cover")
PY
for shot in desktop-published.png desktop-story-square.png desktop-story-portrait.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done

# The map and immersive scenes, with the map stand-ins (started above).
MAP_DATA=$DATA/map
mkdir -p "$MAP_DATA"
LOG=$OUT/vesk-map.log
(cd "$OUT" && timeout 120 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --data-dir "$MAP_DATA" \
    --script "$ROOT/tests/e2e/desktop_map.vesk" >"$LOG" 2>&1) || fail "vesk (map) exited with status $?"
expect "[scene] Map"
expect "[info] Story Clicked: Mural of the Fishermen, Location: (44.3911, 8.9815)"
expect "[info] Place found: Old Harbour (44.3925, 8.9768)"
expect "[scene] Immersive"
expect "[info] Found story: The Old Market Square"
MAP_SHOTS="desktop-map.png desktop-map-card.png desktop-map-search.png desktop-map-tiles.png desktop-immersive.png desktop-immersive-card.png"
for shot in $MAP_SHOTS; do
    expect "[screenshot] $shot"
done
# The list is asked of the server again: the log cuts an answer after 64 KB.
python3 - "$LOG" "$ROOT/tests/e2e" <<'PY' || fail "the map did not show the server's stories, the tiles or the scenes in order"
import json, re, sys
sys.path.insert(0, sys.argv[2])
from visitor_list import visitor_list
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
published = [s["attributes"]["title"] for s in visitor_list()[:50] if s["attributes"].get("isPublished") is not False]
# The dump after the search: one marker per published story (the reload did
# not double them); stories at one spot show as one marker with their count.
markers, stories = [], 0
for i, l in enumerate(log):
    if l.startswith("      StoryMarker_"):
        markers.append(l.strip()[len("StoryMarker_"):])
        count = log[i + 2].strip() if i + 2 < len(log) else ""
        stories += int(count.split(": ", 1)[1]) if count.startswith("StoryClusterCountText: ") else 1
assert set(markers) <= set(published) and stories == len(published), "markers %r, published %r" % (markers, published)
tiles = [l for l in log if "[info] Successfully fetched tile at " in l]
assert len(tiles) == 28, "%d tiles" % len(tiles)
scenes = [l.split("[scene] ", 1)[1] for l in log if "[scene] " in l]
assert scenes[-4:] == ["Immersive", "Home", "Story", "Map"], scenes
print("desktop e2e: map showed %d stories, 28 tiles; immersive opened its story; story list -> map" % stories)
PY
for shot in $MAP_SHOTS; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done

LOG=$OUT/vesk.log
fi  # screens

if want ar; then
# ARLab: a fresh data directory, so no anchor or save data of the first run counts.
AR_DATA=$DATA/ar
mkdir -p "$AR_DATA"
LOG=$AR_LOG
(cd "$OUT" && timeout 60 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --data-dir "$AR_DATA" \
    --world "$ROOT/tests/e2e/desktop_ar_world.json" --script "$ROOT/tests/e2e/desktop_ar.vesk" >"$LOG" 2>&1) ||
    fail "vesk (ARLab) exited with status $?"
expect "[scene] ARLab"
expect "[object] created HotspotObject0 at (0.00, 1.20, 2.00)"
expect "[object] created MoveTool at"
expect "[anchor] local created #"
expect "[object] created AnchorMarker at (0.00, 0.00, 3.00)"
for shot in desktop-ar-room.png desktop-ar-hotspot.png desktop-ar-readmore.png desktop-ar-picker.png \
    desktop-ar-anchor.png; do
    expect "[screenshot] $shot"
done

python3 - "$LOG" <<'PY' || fail "ARLab did not answer the camera, the keys or the taps as it should"
import json, re, sys
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
response = next(l.split("[info] Response: ", 1)[1] for l in log if "[info] Response: {\"data\":[" in l)
titles = [s["attributes"]["title"] for s in json.loads(response)["data"]]
assert len(titles) == 1, "expected the one seeded story around the room, the server sent %d" % len(titles)
assert any(re.search(r"\[object\] created \w+Model at \(0\.00, 1\.30, 2\.00\)", l) for l in log), "no model over the hotspot"

# W for 0.4 s at 1.5 m/s, then Right for 0.3 s at 90 degrees/s, within a few frames.
poses = [re.search(r"\[pose\] camera at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\) yaw ([-\d.]+) pitch ([-\d.]+)", l)
         for l in log if "[pose] " in l]
assert len(poses) == 2 and all(poses), "pose lines: %r" % poses
start, moved = [[float(v) for v in p.groups()] for p in poses]
assert start == [0, 1.5, 0, 0, 0], start
assert abs(moved[2] - 0.6) < 0.15 and moved[0] == 0 and moved[1] == 1.5, "W moved the camera to %r" % moved[:3]
assert abs(moved[3] - 27) < 8 and moved[4] == 0, "Right turned the camera to yaw %g pitch %g" % (moved[3], moved[4])

# Two dumps: after the hotspot's tap its info box shows the story; after the
# tap on the box's Close button (over the floor) and one on the floor, the box
# is gone and exactly one anchor was placed: the UI's tap did not reach the scene.
dumps, current = [], None
for l in log:
    if l == "AR Session":
        current = []
        dumps.append(current)
    elif current is not None and (l.startswith(" ") or not re.match(r"^\d+\.\d+ \[", l)):
        current.append(l)
    else:
        current = None
assert len(dumps) == 2, "%d dumps" % len(dumps)
assert "    InfoParentTitle: %s" % titles[0] in dumps[0], "the hotspot's tap did not open its story"
assert not any(l.strip() == "info_parent" for l in dumps[1]), "Close did not close the info box"
anchors = [l for l in log if "[anchor] local created" in l]
assert len(anchors) == 1 and "on floor" in anchors[0], anchors
print("desktop e2e: ARLab showed '%s', keys walked %.2f m and turned %.1f degrees" % (titles[0], moved[2], moved[3]))
PY

for shot in desktop-ar-room.png desktop-ar-hotspot.png desktop-ar-readmore.png desktop-ar-picker.png \
    desktop-ar-anchor.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done

# The indoor scene: the curator's flow (tests/e2e/indoor_curator.vesk) on a
# story of its own, placed far from every other one, in a window of the
# script's 1080 x 1920 screen.
IN_DATA=$DATA/indoor
mkdir -p "$IN_DATA"
LOG=$OUT/vesk-indoor.log
story=$(python3 "$ROOT/tests/e2e/indoor_story.py" create "$ROOT/tests/e2e/indoor_world.json" "$IN_DATA/world.json") ||
    fail "could not create the indoor run's story on the story server"
(cd "$OUT" && timeout 120 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --size 1080x1920 --data-dir "$IN_DATA/data" \
    --world "$IN_DATA/world.json" --script "$ROOT/tests/e2e/indoor_curator.vesk" >"$LOG" 2>&1) ||
    fail "vesk (Indoor) exited with status $?"
expect "[scene] Indoor"
expect "[anchor] cloud hosted ua-"
expect "[object] created MoveTool at (0.00, 0.00, 1.50)"
expect "[object] created HotspotObject0 at (0.00, 0.00, 1.80)"
for shot in indoor-guidance.png indoor-move-tool.png indoor-saved.png indoor-hotspot.png indoor-minimap.png; do
    expect "[screenshot] $shot"
done
python3 - "$LOG" "$(python3 "$ROOT/tests/e2e/indoor_story.py" show "$story")" <<'PY' || fail "the story does not hold the hosted anchor and the dragged offset"
import json, re, sys
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
story = json.loads(sys.argv[2])
hosted = next(re.search(r"cloud hosted (\S+) at", l).group(1) for l in log if "[anchor] cloud hosted " in l)
assert story["anchor_id"] == hosted, "anchor %r, hosted %r" % (story["anchor_id"], hosted)
t = story["object_transform"][0]
# Dragged 0.3 m along x from the marker: stored as (-z, y, -x).
assert abs(t["x"]) < 1e-3 and abs(t["y"]) < 1e-3 and abs(t["z"] + 0.3) < 1e-3, t
assert any("cloud resolved %s at (0.00, 0.00, 1.50)" % hosted in l for l in log), "not resolved again"
# The last dump: the minimap shows the story's dot.
last = max(i for i, l in enumerate(log) if l == "AR Session")
assert any(l.strip() == "MinimapDot" for l in log[last:]), "no dot on the minimap"
print("desktop e2e: Indoor hosted %s, saved into story '%s', resolved it at its new place" % (hosted, story["title"]))
PY
for shot in indoor-guidance.png indoor-move-tool.png indoor-saved.png indoor-hotspot.png indoor-minimap.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done

# The outdoor scene (tests/e2e/outdoor_curator.vesk): a story of its own
# stored 3 m ahead of the camera and 1.5 m up, placed there; the curator
# gives it a new place 0.3 m to the right of a tap on the ground.
OUT_DATA=$DATA/outdoor
mkdir -p "$OUT_DATA"
LOG=$OUT/vesk-outdoor.log
read -r story lat lon alt < <(python3 "$ROOT/tests/e2e/outdoor_story.py" create "$ROOT/tests/e2e/outdoor_world.json" \
    "$OUT_DATA/world.json" 3 0 1.5) || fail "could not create the outdoor run's story on the story server"
(cd "$OUT" && timeout 120 xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --size 1080x1920 --data-dir "$OUT_DATA/data" \
    --world "$OUT_DATA/world.json" --script "$ROOT/tests/e2e/outdoor_curator.vesk" >"$LOG" 2>&1) ||
    fail "vesk (Outdoor) exited with status $?"
expect "[scene] Outdoor"
expect "InfoText: Horizontal Accuracy: 1.500000m\nVertical Accuracy: 2.00m\nOrientation Yaw Accuracy: 12.3°"
expect "[object] created MoveTool at (0.00, 0.00, 1.50)"
for shot in outdoor-hotspot.png outdoor-move-tool.png outdoor-saved.png outdoor-replaced.png; do
    expect "[screenshot] $shot"
done
python3 - "$LOG" "$(python3 "$ROOT/tests/e2e/outdoor_story.py" show "$story")" <<'PY' || fail "the story was not placed at its place, or does not hold the hosted one"
import json, math, re, sys
log = open(sys.argv[1], encoding="utf-8").read().splitlines()
story = json.loads(sys.argv[2])
made = [re.search(r"geospatial created #\d+ at \S+ \S+ \S+ \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)", l) for l in log]
made = [[float(v) for v in m.groups()] for m in made if m]
assert len(made) == 3, "geospatial anchors: %r" % made
stored, hosted, placed = made
# 32-bit coordinates: within a fifth of a metre of the points they stand for.
assert math.dist(stored, [0, 1.5, 3]) < 0.25, "the stored story stands at %r" % stored
assert math.dist(hosted, [0.3, 0, 1.5]) < 0.01, "hosted at %r" % hosted
assert math.dist(placed, hosted) < 0.25, "placed again at %r, hosted at %r" % (placed, hosted)
m = re.fullmatch(r"Lat(\S+)Lon(\S+)Alt(\S+)", story["anchor_id"])
assert m and float(m.group(1)) == story["latitude"] and float(m.group(2)) == story["longitude"], story
print("desktop e2e: Outdoor placed '%s', gave it the place %s" % (story["title"], story["anchor_id"]))
PY
for shot in outdoor-hotspot.png outdoor-move-tool.png outdoor-saved.png outdoor-replaced.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done

# Capture: a short recording in the same room, sent to a processing-server
# stand-in of its own (its port, and a data folder whose uploads are checked).
CAPTURE_DATA=$DATA/capture
STANDIN_DATA=$DATA/standin
mkdir -p "$CAPTURE_DATA" "$STANDIN_DATA"
STANDIN_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$ROOT/standins/capture/run" --port "$STANDIN_PORT" --data-dir "$STANDIN_DATA" --quiet 2>"$OUT/standin.log" &
CAPTURE_STANDIN_PID=$!
python3 - "$STANDIN_PORT" <<'PY' || fail "the capture stand-in did not start: $(cat "$OUT/standin.log")"
import sys, time, urllib.request
for _ in range(100):
    try:
        urllib.request.urlopen("http://127.0.0.1:%s/health" % sys.argv[1], timeout=1)
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit(1)
PY
LOG=$OUT/vesk-capture.log
(cd "$OUT" && VESK_CAPTURE_SERVER_URL="http://127.0.0.1:$STANDIN_PORT" timeout 60 \
    xvfb-run -a -s "-screen 0 1080x1920x24" "$BIN" --data-dir "$CAPTURE_DATA" \
    --world "$ROOT/tests/e2e/desktop_ar_world.json" --script "$ROOT/tests/e2e/desktop_capture.vesk" >"$LOG" 2>&1) ||
    fail "vesk (Record) exited with status $?"
expect "[scene] Record"
expect "[snackbar] Connected to the server successfully!"
expect "[info] Hit location: ((0.00, 0.00, 2.60), "
expect "[object] created CaptureAnchorMarker at (0.00, 0.00, 2.60)"
expect "[snackbar] Hosting Succefull with anchor id: ua-"
expect "[snackbar] Files uploaded successfully!"
for shot in desktop-capture-anchor.png desktop-capture-recording.png desktop-capture-sent.png; do
    expect "[screenshot] $shot"
done
python3 - "$LOG" "$STANDIN_DATA/uploads" <<'PY' || fail "the stand-in did not receive the capture as it was sent"
import json, os, re, sys
log = open(sys.argv[1], encoding="utf-8").read()
anchor = re.search(r"\[snackbar\] Hosting Succefull with anchor id: (\S+)", log).group(1)
uploads = [os.path.join(sys.argv[2], n) for n in os.listdir(sys.argv[2]) if not n.startswith(".")]
assert len(uploads) == 1, "%d uploads" % len(uploads)
manifest = json.load(open(os.path.join(uploads[0], "upload.json")))
assert manifest["anchor_id"] == anchor, (manifest["anchor_id"], anchor)
pictures = manifest["pictures"]
assert len(pictures) >= 3, "%d pictures" % len(pictures)
z = [p["position"]["z"] for p in pictures]
assert z == sorted(z) and z[-1] - z[0] > 1, "the positions do not follow the walk: %r" % z
assert all(p["height"] == 480 for p in pictures), [p["height"] for p in pictures]
print("desktop e2e: the stand-in received %d pictures along z %s with anchor %s" % (len(pictures), z, anchor))
PY
for shot in desktop-capture-anchor.png desktop-capture-recording.png desktop-capture-sent.png; do
    python3 "$ROOT/tests/e2e/png_check.py" "$OUT/$shot" || fail "$shot is not a real frame"
done
first=$(ls "$STANDIN_DATA"/uploads/*/image0.png)
python3 "$ROOT/tests/e2e/png_check.py" "$first" || fail "the uploaded picture $first holds no real frame"
fi  # ar

# The tour of every scene, the creation form and the test panel in the window.
if [[ $tour -eq 1 ]]; then
    LOG=$OUT/tour.log
    VESK_REQUIRE_STORY_SERVER=1 python3 "$ROOT/tests/tour/check_tour.py" --xvfb --out "$OUT" "$BIN" ||
        fail "the tour in the window"
else
    echo "desktop e2e: the tour left out (--no-tour)"
fi
echo "desktop e2e: PASS"
