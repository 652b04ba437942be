#!/usr/bin/env bash
# End-to-end check of a running story server with the requests the app sends:
# form login, the four story queries (the shared visitor account), picture
# upload, story create and update (the curator account), a visitor's story
# sent for review, media formats, and what must not leak or be writable.
# Adds one story (tag "history") per run, and a submission where visitors may
# send them; scripts/reset.sh restores the seed data.
#
# usage: scripts/smoke.sh [--rate-limit]
#   --rate-limit  also check the login limit: guesses at another account get
#                 429 after five, and the app's accounts still log in (uses up
#                 this address's attempts at that made-up name for a minute)
set -uo pipefail
SCRIPT_NAME=smoke
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v curl >/dev/null || die "curl is needed"
command -v python3 >/dev/null || die "python3 is needed"

check_rate_limit=0
[[ "${1:-}" == "--rate-limit" ]] && check_rate_limit=1

BASE="$(deployment_value url)"
USERNAME="$(deployment_value username)"
CURATOR="$(deployment_value curator)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The passwords go to curl through private files, never on a command line
# or the screen.
(umask 077
 node -e "process.stdout.write(require(process.argv[1]).load().password)" "$SERVER_DIR/lib/deployment.js" > "$WORK/password"
 node -e "process.stdout.write(require(process.argv[1]).load().appCurator.password)" "$SERVER_DIR/lib/deployment.js" > "$WORK/curator-password")
SUBMISSIONS="$(node -e "process.stdout.write(String(require(process.argv[1]).load().visitorSubmissions))" "$SERVER_DIR/lib/deployment.js")"
passed=0
failed=0

ok() { passed=$((passed + 1)); echo "ok   - $1"; }
not_ok() { failed=$((failed + 1)); echo "FAIL - $1${2:+: $2}"; }

# check NAME FILE PYTHON_EXPR: `d` is the parsed JSON of FILE, `raw` its text.
# The expression may also be a block of statements that sets `result`.
check() {
  local name="$1" file="$2" expr="$3" out
  if out="$(python3 - "$file" "$expr" 2>&1 <<'PY'
import json, sys
raw = open(sys.argv[1], encoding="utf-8").read()
try:
    d = json.loads(raw)
except ValueError:
    d = None
ns = {"d": d, "raw": raw, "json": json}
src = sys.argv[2]
try:
    ok = eval(src, ns)
except SyntaxError:
    exec(src, ns)
    ok = ns.get("result")
if ok is not True:
    print(ns.get("why") or repr(ok)[:200])
    sys.exit(1)
PY
)"; then ok "$name"; else not_ok "$name" "$out"; fi
}

# http METHOD PATH OUTFILE [curl args...] -> prints the status code
http() {
  local method="$1" path="$2" out="$3"
  shift 3
  curl -sg -o "$out" -w '%{http_code}' -X "$method" "$@" "$BASE$path" || echo 000
}

expect_status() {
  local name="$1" want="$2" got="$3"
  if [[ "$got" == "$want" ]]; then ok "$name"; else not_ok "$name" "status $got, expected $want"; fi
}

answers "$BASE" || die "no story server answers at $BASE (scripts/start.sh)"

# --- login ----------------------------------------------------------------
st=$(http POST /api/auth/local "$WORK/login.json" -H 'Content-Type: application/x-www-form-urlencoded' \
  --data-urlencode "identifier=$USERNAME" --data-urlencode "password@$WORK/password")
expect_status "form login answers 200" 200 "$st"
TOKEN="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("jwt",""))' "$WORK/login.json" 2>/dev/null)"
if [[ -n "$TOKEN" ]]; then ok "login response has a jwt"; else
  not_ok "login response has a jwt"; echo "$passed passed, $failed failed"; exit 1
fi
check "login response does not expose the e-mail" "$WORK/login.json" '"email" not in raw'
st=$(http POST /api/auth/local "$WORK/curator-login.json" -H 'Content-Type: application/x-www-form-urlencoded' \
  --data-urlencode "identifier=$CURATOR" --data-urlencode "password@$WORK/curator-password")
expect_status "the curator logs in" 200 "$st"
CTOKEN="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("jwt",""))' "$WORK/curator-login.json" 2>/dev/null)"
CURATOR_ID="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["user"]["id"])' "$WORK/curator-login.json" 2>/dev/null)"
VISITOR_ID="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["user"]["id"])' "$WORK/login.json" 2>/dev/null)"

st=$(http POST /api/auth/local "$WORK/badlogin.json" -H 'Content-Type: application/x-www-form-urlencoded' \
  --data-urlencode "identifier=$USERNAME" --data-urlencode "password=not-the-password")
expect_status "wrong password is refused with 400" 400 "$st"
check "wrong password gives no jwt" "$WORK/badlogin.json" '"jwt" not in raw'

AUTH=(-H "Authorization: Bearer $TOKEN")
CAUTH=(-H "Authorization: Bearer $CTOKEN")

# --- newest stories (GetAllStories 50) ------------------------------------
st=$(http GET '/api/stories?populate=*&_sort=id:desc&pagination[limit]=50' "$WORK/all.json" "${AUTH[@]}")
expect_status "newest-stories query answers 200" 200 "$st"
check "newest first, all stories up to 50" "$WORK/all.json" '
ids = [e["id"] for e in d["data"]]
total = d["meta"]["pagination"]["total"]
result = ids == sorted(ids, reverse=True) and len(ids) == min(50, total) and total >= 12
why = f"ids {ids}, total {total}"'
check "the shared account is served published stories only" "$WORK/all.json" '
flags = [e["attributes"]["isPublished"] for e in d["data"]]
result = bool(flags) and all(f is True for f in flags)'
st=$(http GET '/api/stories?populate=*&_sort=id:desc&pagination[limit]=50' "$WORK/call.json" "${CAUTH[@]}")
check "the curator is also served the unpublished ones, with isPublished false" "$WORK/call.json" '
flags = [e["attributes"]["isPublished"] for e in d["data"]]
result = False in flags and True in flags and all(isinstance(f, bool) for f in flags)'
DRAFT="$(python3 -c 'import json,sys; print(next(e["id"] for e in json.load(open(sys.argv[1]))["data"] if not e["attributes"]["isPublished"]))' "$WORK/call.json" 2>/dev/null)"
st=$(http GET "/api/stories/$DRAFT" /dev/null "${AUTH[@]}")
expect_status "a draft by id is 404 to the shared account" 404 "$st"
st=$(http GET "/api/stories/$DRAFT" /dev/null "${CAUTH[@]}")
expect_status "a draft by id is there for the curator" 200 "$st"
st=$(http GET /api/upload/files /dev/null "${AUTH[@]}")
expect_status "the shared account lists no files" 403 "$st"
st=$(http PUT /api/stories/1 /dev/null "${AUTH[@]}" -H 'Content-Type: application/json' --data '{"data":{"isPublished":false}}')
expect_status "the shared account updates nothing" 403 "$st"
st=$(http DELETE /api/stories/1 /dev/null "${AUTH[@]}")
expect_status "the shared account deletes nothing" 403 "$st"
check "coordinates and transform are numbers" "$WORK/all.json" '
a = [e["attributes"] for e in d["data"]]
result = all(isinstance(x[k], (int, float)) for x in a for k in ("latitude", "longitude", "altitude")) \
  and all(isinstance(x["object_transform"], list) and set(x["object_transform"][0]) >= {"x", "y", "z"} for x in a)'
check "first pictures have thumbnail and small formats" "$WORK/all.json" '
covers = [e["attributes"]["cover_image"]["data"] for e in d["data"]]
seeded = [c for c in covers if c]
result = len(seeded) >= 12 and all(c[0]["attributes"]["formats"]["thumbnail"]["url"].startswith("/uploads/")
  and "small" in c[0]["attributes"]["formats"] for c in seeded)'
check "a story with 10+ pictures and one with a video exist" "$WORK/all.json" '
a = [e["attributes"] for e in d["data"]]
result = any(len(x["cover_image"]["data"]) >= 10 for x in a) and any(x["video"]["data"] for x in a)'
check "populate shows the author name and no e-mail" "$WORK/all.json" '
users = [e["attributes"]["user"]["data"] for e in d["data"] if e["attributes"]["user"]["data"]]
result = bool(users) and all(u["attributes"]["username"] for u in users) and "email" not in raw \
  and "password" not in raw and "resetPasswordToken" not in raw'

thumb="$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
print(next(e["attributes"]["cover_image"]["data"][0]["attributes"]["formats"]["thumbnail"]["url"] for e in d["data"] if e["attributes"]["cover_image"]["data"]))' "$WORK/all.json" 2>/dev/null)"
video="$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
print(next(e["attributes"]["video"]["data"][0]["attributes"]["url"] for e in d["data"] if e["attributes"]["video"]["data"]))' "$WORK/all.json" 2>/dev/null)"
st=$(curl -s -o "$WORK/thumb" -w '%{http_code} %{content_type}' "$BASE$thumb")
[[ "$st" == "200 image/"* ]] && ok "thumbnail downloads without a token" || not_ok "thumbnail downloads without a token" "$st for $thumb"
st=$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$BASE$video")
[[ "$st" == "200 video/mp4"* ]] && ok "video downloads without a token" || not_ok "video downloads without a token" "$st for $video"

# Legacy page size: without the rewrite Strapi would answer its default 25.
st=$(http GET '/api/stories?populate=*&_sort=id:desc&_limit=3' "$WORK/limit.json" "${AUTH[@]}")
check "_limit pages and _sort orders" "$WORK/limit.json" '
ids = [e["id"] for e in d["data"]]
result = len(ids) == 3 and ids == sorted(ids, reverse=True)
why = f"ids {ids}"'

# --- stories of one tag (GetAllStoriesByTag 10, "place") -------------------
st=$(http GET '/api/stories?sort[0]=id:desc&pagination[limit]=10&filters[tag][$eq]=place&populate=*' "$WORK/tag.json" "${AUTH[@]}")
expect_status "tag query answers 200" 200 "$st"
check "tag query returns only that tag, newest first" "$WORK/tag.json" '
ids = [e["id"] for e in d["data"]]
result = len(ids) >= 2 and ids == sorted(ids, reverse=True) and all(e["attributes"]["tag"] == "place" for e in d["data"])
why = f"ids {ids}"'

# --- stories around a position (GetStoriesByLocation 44.391, 8.980, 1 km) ---
read -r LAT_MIN LAT_MAX LON_MIN LON_MAX < <(python3 -c '
import math, struct
f32 = lambda v: struct.unpack("f", struct.pack("f", v))[0]
lat, lon, r = f32(44.391), f32(8.98), 1000.0
dlat = r / 111000.0
c = f32(math.cos(f32(lat * f32(0.017453292))))
dlon = r / (c * 111000.0)
print(*("%.15g" % v for v in (lat - dlat, lat + dlat, lon - dlon, lon + dlon)))')
loc="/api/stories?populate=*&filters[latitude][\$gte]=$LAT_MIN&filters[latitude][\$lte]=$LAT_MAX&filters[longitude][\$gte]=$LON_MIN&filters[longitude][\$lte]=$LON_MAX&pagination[limit]=50"
st=$(http GET "$loc" "$WORK/loc.json" "${AUTH[@]}")
expect_status "location query answers 200" 200 "$st"
check "location query returns exactly the stories inside the box" "$WORK/loc.json" "
import json as j
all_ = j.load(open('$WORK/all.json'))['data']
inside = lambda a: $LAT_MIN <= a['latitude'] <= $LAT_MAX and $LON_MIN <= a['longitude'] <= $LON_MAX
want = sorted(e['id'] for e in all_ if inside(e['attributes']))
got = sorted(e['id'] for e in d['data'])
result = got == want and 0 < len(got) < len(all_)
why = f'got {got}, want {want}'"
enc="$(printf '%s' "$loc" | sed -e 's/\[/%5B/g' -e 's/\]/%5D/g' -e 's/\$/%24/g')"
st=$(http GET "$enc" "$WORK/loc-enc.json" "${AUTH[@]}")
check "percent-encoded filter keys give the same answer" "$WORK/loc-enc.json" "
import json as j
result = [e['id'] for e in d['data']] == [e['id'] for e in j.load(open('$WORK/loc.json'))['data']]"

# --- related stories (GetStoryConnections "3") -----------------------------
st=$(http GET /api/stories/3 "$WORK/one.json" "${AUTH[@]}")
expect_status "single story answers 200" 200 "$st"
TAG="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["data"]["attributes"]["tag"] or "")' "$WORK/one.json" 2>/dev/null)"
[[ -n "$TAG" ]] && ok "single story has a tag ($TAG)" || not_ok "single story has a tag"
st=$(http GET "/api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][\$eq]=$TAG" "$WORK/rel.json" "${AUTH[@]}")
check "related query: that tag only, newest first, includes the story" "$WORK/rel.json" "
ids = [e['id'] for e in d['data']]
result = 3 in ids and len(ids) >= 3 and ids == sorted(ids, reverse=True) and all(e['attributes']['tag'] == '$TAG' for e in d['data'])
why = f'ids {ids}'"

# --- admin panel -------------------------------------------------------------
st=$(http GET /admin "$WORK/admin.html")
if [[ "$st" == 200 ]] && grep -q '<div id="strapi">' "$WORK/admin.html"; then ok "the admin panel is served at /admin"
else not_ok "the admin panel is served at /admin" "status $st"; fi

# --- authorisation -----------------------------------------------------------
st=$(http GET '/api/stories' /dev/null -H 'Authorization: Bearer not-a-token')
expect_status "a malformed token is 401" 401 "$st"
st=$(http POST /api/stories /dev/null -H 'Content-Type: application/json' --data '{"data":{"title":"x"}}')
expect_status "create without a token is 403" 403 "$st"
st=$(http POST /api/auth/local/register /dev/null -H 'Content-Type: application/json' \
  --data '{"username":"intruder","email":"intruder@example.org","password":"intruder-pass"}')
[[ "$st" == 4* ]] && ok "self-registration is closed" || not_ok "self-registration is closed" "status $st"

# --- picture upload ----------------------------------------------------------
python3 - "$WORK/cover-image.png" <<'PY'
import struct, sys, zlib
w, h = 640, 480
rows = b"".join(b"\x00" + bytes(v for x in range(w) for v in (x * 255 // w, y * 255 // h, 128)) for y in range(h))
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
st=$(http POST /api/upload /dev/null -H 'Authorization: Bearer ' -F "files=@$WORK/cover-image.png;filename=cover-image.png;type=image/png")
expect_status "upload with an empty bearer is 403" 403 "$st"
st=$(http POST /api/upload "$WORK/upload.json" "${CAUTH[@]}" -F "files=@$WORK/cover-image.png;filename=cover-image.png;type=image/png")
expect_status "upload answers 200" 200 "$st"
check "upload answers an array whose element 0 has an id and a thumbnail" "$WORK/upload.json" '
isinstance(d, list) and isinstance(d[0]["id"], int) and d[0]["formats"]["thumbnail"]["url"].startswith("/uploads/")'
PIC="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["id"])' "$WORK/upload.json" 2>/dev/null)"

# --- create (body exactly as the app writes it) ------------------------------
body="{\"data\":{\"content\":\"<p>Smoke test &amp; check</p>\",\"title\":\"Smoke test story\",\"user\":\"$VISITOR_ID\",\"anchor_id\":\"0\",\"latitude\":\"44.3912\",\"longitude\":\"8.9801\",\"altitude\":\"0\",\"tag\":\"history\",\"isPublished\":true,\"object_transform\":[{\"x\":0,\"y\":0,\"z\":0}],\"cover_image\":[{\"id\":\"$PIC\"}]}}"
KEY="smoke-$$-$RANDOM$RANDOM"
st=$(http POST /api/stories "$WORK/created.json" "${CAUTH[@]}" -H "Idempotency-Key: $KEY" -H 'Content-Type: application/json' --data "$body")
expect_status "create answers 200" 200 "$st"
NEW="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["data"]["id"])' "$WORK/created.json" 2>/dev/null)"
check "the create answer shows no idempotency key" "$WORK/created.json" '"idempotency" not in raw and "'"$KEY"'" not in raw'
st=$(http GET "/api/stories/$NEW?populate=*" "$WORK/new.json" "${AUTH[@]}")
check "created story keeps its picture and numeric coordinates, and its author is the curator whatever the body says" "$WORK/new.json" "
a = d['data']['attributes']
result = a['user']['data']['id'] == $CURATOR_ID and a['user']['data']['attributes']['username'] == '$CURATOR' \
  and [m['id'] for m in a['cover_image']['data']] == [$PIC] \
  and a['latitude'] == 44.3912 and a['longitude'] == 8.9801 and a['altitude'] == 0 \
  and a['anchor_id'] == '0' and a['isPublished'] is True and a['object_transform'] == [{'x': 0, 'y': 0, 'z': 0}]
why = json.dumps(a)[:300]"
# The app sends a create again, with the same key, when its answer was lost:
# the story it already made answers, and there is still one.
st=$(http POST /api/stories "$WORK/again.json" "${CAUTH[@]}" -H "Idempotency-Key: $KEY" -H 'Content-Type: application/json' --data "$body")
expect_status "a create sent again answers 200" 200 "$st"
check "a create sent again answers with the story it made, in the same shape" "$WORK/again.json" "
import json as j
first = j.load(open('$WORK/created.json'))
result = d['data']['id'] == $NEW and set(d) == set(first) and set(d['data']['attributes']) == set(first['data']['attributes'])
why = raw[:300]"
st=$(http GET '/api/stories?populate=*&_sort=id:desc&pagination[limit]=50' "$WORK/all2.json" "${AUTH[@]}")
check "the new story comes first in the newest-stories query, once" "$WORK/all2.json" "
ids = [e['id'] for e in d['data'] if e['attributes']['title'] == 'Smoke test story' and e['id'] >= $NEW]
result = d['data'][0]['id'] == $NEW and ids == [$NEW]
why = f'ids {ids}'"

# --- update (SetStory) -------------------------------------------------------
upd='{"data":{"latitude":"44.3915","longitude":"8.9805","altitude":"3.5","anchor_id":"ua-smoke-anchor","object_transform":[{"x":1.5,"y":0,"z":-2}]}}'
st=$(http PUT "/api/stories/$NEW" "$WORK/updated.json" "${CAUTH[@]}" -H 'Content-Type: application/json' --data "$upd")
expect_status "update answers 200" 200 "$st"
st=$(http GET "/api/stories/$NEW?populate=*" "$WORK/new2.json" "${AUTH[@]}")
check "update changes anchor and position and keeps the rest" "$WORK/new2.json" "
a = d['data']['attributes']
result = (a['latitude'], a['longitude'], a['altitude'], a['anchor_id']) == (44.3915, 8.9805, 3.5, 'ua-smoke-anchor') \
  and a['object_transform'] == [{'x': 1.5, 'y': 0, 'z': -2}] and a['title'] == 'Smoke test story' \
  and a['user']['data'] is not None and len(a['cover_image']['data']) == 1"
st=$(http PUT "/api/stories/$NEW" /dev/null "${CAUTH[@]}" -H 'Content-Type: application/json' --data '{"data":{"latitude":"north"}}')
expect_status "a non-numeric latitude is 400" 400 "$st"

# --- a visitor's story, sent for review ----------------------------------------
st=$(http POST /api/upload "$WORK/vupload.json" "${AUTH[@]}" -F "files=@$WORK/cover-image.png;filename=visitor.png;type=image/png")
expect_status "the shared account uploads a picture" 200 "$st"
VPIC="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["id"])' "$WORK/vupload.json" 2>/dev/null)"
sub="{\"data\":{\"title\":\"Smoke submission\",\"content\":\"<p>For review</p>\",\"user\":\"$CURATOR_ID\",\"tag\":\"history\",\"isPublished\":true,\"latitude\":\"44.39\",\"longitude\":\"8.98\",\"altitude\":\"0\",\"anchor_id\":\"0\",\"cover_image\":[{\"id\":\"$VPIC\"}]}}"
st=$(http POST /api/stories "$WORK/sub.json" "${AUTH[@]}" -H "Idempotency-Key: $KEY" -H 'Content-Type: application/json' --data "$sub")
if [[ "$SUBMISSIONS" == true ]]; then
  expect_status "a visitor's story is taken for review" 200 "$st"
  SUB="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["data"]["id"])' "$WORK/sub.json" 2>/dev/null)"
  [[ -n "$SUB" && "$SUB" != "$NEW" ]] && ok "the same key from another account is another story" ||
    not_ok "the same key from another account is another story" "ids $SUB and $NEW"
  st=$(http GET "/api/stories/$SUB?populate=*" "$WORK/sub2.json" "${CAUTH[@]}")
  check "it is stored unpublished, by the visitor" "$WORK/sub2.json" "
a = d['data']['attributes']
result = a['isPublished'] is False and a['user']['data']['attributes']['username'] == '$USERNAME' and len(a['cover_image']['data']) == 1"
  st=$(http GET "/api/stories/$SUB" /dev/null "${AUTH[@]}")
  expect_status "the shared account does not see it" 404 "$st"
else
  expect_status "visitors' stories are refused (visitor_submissions off)" 403 "$st"
fi

# --- login rate limit (optional) ---------------------------------------------
if [[ $check_rate_limit -eq 1 ]]; then
  codes=()
  for _ in $(seq 1 8); do
    codes+=("$(http POST /api/auth/local "$WORK/guess.json" -D "$WORK/guess.head" \
      -H 'Content-Type: application/x-www-form-urlencoded' \
      --data-urlencode "identifier=someone-else-$$" --data-urlencode "password=guess")")
  done
  if [[ "${codes[*]}" == "400 400 400 400 400 429 429 429" ]]; then
    ok "guesses at another account get 429 after five a minute"
  else
    not_ok "guesses at another account get 429 after five a minute" "statuses ${codes[*]}"
  fi
  grep -qi '^retry-after: [0-9]' "$WORK/guess.head" && ok "a refused login says when to retry" ||
    not_ok "a refused login says when to retry" "$(head -c 300 "$WORK/guess.head")"
  st=$(http POST /api/auth/local /dev/null -H 'Content-Type: application/x-www-form-urlencoded' \
    --data-urlencode "identifier=$USERNAME" --data-urlencode "password@$WORK/password")
  expect_status "the guesses do not lock the app's account out" 200 "$st"
  st=$(http POST /api/auth/local /dev/null -H 'Content-Type: application/x-www-form-urlencoded' \
    --data-urlencode "identifier=$CURATOR" --data-urlencode "password@$WORK/curator-password")
  expect_status "nor the curator's" 200 "$st"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
