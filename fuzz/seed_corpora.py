#!/usr/bin/env python3
"""Writes the fuzzers' seeds from real answers of a running story server.

usage: fuzz/seed_corpora.py [SERVER_URL]   (default: VESK_STORY_SERVER_URL)

Runs the scripted tour (tests/tour/tour.vesk) in build/bin/vesk-headless and
keeps every answer the app logged (story lists, a story, the neighbour
array, a creation), logs in and uploads a picture itself for the answers the
app does not log, and fetches a few of the server's thumbnails. Opens the
street map against the tile stand-in for entries of the tile cache. The token of
the login answer is replaced by one of the same shape, so no seed holds a
credential. Writes fuzz/corpus/<target>/real-*; other files there (earlier
findings, hand-made cases) are left alone. The tour adds two stories to the
server, so point it at a server of its own.
"""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
FAKE_TOKEN = ("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpZCI6MSwiaWF0IjoxNzAwMDAwMDAwLCJleHAiOjE3MDI1OTIwMDB9."
              "c2VlZC1vbmx5LW5vdC1hLXJlYWwtc2lnbmF0dXJlMDA")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "real-" + name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def deployment():
    with open(os.environ.get("VESK_CONFIG") or os.path.join(ROOT, "config", "deployment.json"), encoding="utf-8") as f:
        config = json.load(f)
    user = os.environ.get("VESK_STORY_USERNAME") or config["story_username"]
    password = os.environ.get("VESK_STORY_PASSWORD") or config["story_password"]
    return user, password


def tour_answers(url):
    data = tempfile.mkdtemp(prefix="vesk-seeds-")
    run = subprocess.run([os.path.join(ROOT, "build", "bin", "vesk-headless"), "--data-dir", data, "--script",
                          os.path.join(ROOT, "tests", "tour", "tour.vesk")], cwd=ROOT, capture_output=True,
                         env=dict(os.environ, VESK_STORY_SERVER_URL=url), timeout=600, check=True)
    subprocess.run(["rm", "-rf", data], check=True)
    answers = {}
    for line in run.stdout.decode("utf-8").splitlines():
        m = re.match(r"^[\d.]+ \[info\] (Response|Related Stories JSON|GetStoriesByLocation response): (.+)$", line)
        if m:
            answers.setdefault(m.group(1), []).append(m.group(2))
    return answers


# The tile whose entry the cache-entry target looks up (fuzz/http_cache_entry.cpp).
CACHE_ENTRY_URL = "http://127.0.0.1:60081/18/137610/94920.png"
MAP_SCRIPT = """await AckCloseBtn 30
press AckCloseBtn
wait 0.5
press SwitchToMapScene
await PlayerMarker 30
press StreetMapToggle
wait 4
"""


def tile_cache_entries(story_url):
    """Entries the map's tile cache keeps from the tile stand-in (on a free
    port, in folders of its own): one of them as the target's tile, one as
    another tile's."""
    work = tempfile.mkdtemp(prefix="vesk-seeds-tiles-")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    standin = subprocess.Popen([os.path.join(ROOT, "standins", "map_tiles", "run"), "--port", str(port),
                                "--data-dir", os.path.join(work, "standin")], stdout=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:%d/health" % port,
                                                              headers={"User-Agent": "vesk-seeds/1"}), timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        with open(os.path.join(work, "map.vesk"), "w", encoding="utf-8") as f:
            f.write(MAP_SCRIPT)
        env = dict(os.environ, VESK_STORY_SERVER_URL=story_url,
                   VESK_MAP_TILE_URL="http://127.0.0.1:%d/{z}/{x}/{y}.png" % port)
        subprocess.run([os.path.join(ROOT, "build", "bin", "vesk-headless"), "--data-dir", os.path.join(work, "data"),
                        "--script", os.path.join(work, "map.vesk")], cwd=ROOT, env=env, capture_output=True,
                       timeout=120, check=True)
        folder = os.path.join(work, "data", "tile_cache")
        entries = []
        for name in sorted(os.listdir(folder))[:2]:
            with open(os.path.join(folder, name), "rb") as f:
                entries.append(f.read())
    finally:
        standin.terminate()
        standin.wait()
        subprocess.run(["rm", "-rf", work], check=True)
    magic, meta, body = entries[0].split(b"\n", 2)
    record = json.loads(meta)
    record["url"] = CACHE_ENTRY_URL
    write("http_cache_entry", "tile.entry", magic + b"\n" + json.dumps(record, separators=(",", ":")).encode() +
          b"\n" + body)
    write("http_cache_entry", "other-tile.entry", entries[1])


def main():
    url = (sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VESK_STORY_SERVER_URL", "")).rstrip("/")
    if not url:
        sys.exit(__doc__)
    answers = tour_answers(url)
    responses = answers["Response"]
    lists = [r for r in responses if r.startswith('{"data":[')]
    singles = [r for r in responses if r.startswith('{"data":{')]
    location = answers["GetStoriesByLocation response"][0]
    neighbours = answers["Related Stories JSON"][0]
    biggest = max(lists, key=len)
    two = json.loads(biggest)
    two["data"] = two["data"][:2]
    short_list = json.dumps(two, ensure_ascii=False, separators=(",", ":"))

    user, password = deployment()
    form = urllib.parse.urlencode({"identifier": user, "password": password}).encode()
    with urllib.request.urlopen(url + "/api/auth/local", data=form, timeout=10) as r:
        login = json.loads(r.read())
    token = login["jwt"]
    login["jwt"] = FAKE_TOKEN
    login_answer = json.dumps(login, separators=(",", ":"))

    with open(os.path.join(ROOT, "assets", "resources", "backgrounds", "background_1.jpg"), "rb") as f:
        picture = f.read()
    boundary = "vesk-seed-boundary"
    body = (("--%s\r\nContent-Disposition: form-data; name=\"files\"; filename=\"seed.jpg\"\r\n"
             "Content-Type: image/jpeg\r\n\r\n" % boundary).encode() + picture + ("\r\n--%s--\r\n" % boundary).encode())
    request = urllib.request.Request(url + "/api/upload", data=body, headers={
        "Content-Type": "multipart/form-data; boundary=" + boundary, "Authorization": "Bearer " + token})
    with urllib.request.urlopen(request, timeout=30) as r:
        upload_answer = r.read().decode("utf-8")
    upload = json.loads(upload_answer)

    for name, text in [("login.json", login_answer), ("upload.json", upload_answer), ("story.json", singles[0]),
                       ("list-2.json", short_list), ("neighbours.json", neighbours)]:
        write("story_answers", name, text)
    write("secret_mask", "login.json", login_answer)
    write("secret_mask", "list-2.json", short_list)
    write("story_list_scene", "list.json", biggest)
    for target in ("story_list_scene", "map_scene", "immersive_scene", "story_reader"):
        write(target, "list-2.json", short_list)
    write("story_reader", "story.json", singles[0])
    write("ar_nodes_scene", "location-and-neighbours.json", location + "\0" + neighbours)
    write("ar_nodes_scene", "list-2-and-neighbours.json", short_list + "\0" + neighbours)

    # A thumbnail of each kind the server makes, the smallest of each type.
    thumbs = {}
    for entry in json.loads(biggest)["data"]:
        covers = (entry["attributes"].get("cover_image") or {}).get("data") or []
        for cover in covers:
            thumb = ((cover["attributes"].get("formats") or {}).get("thumbnail") or {}).get("url")
            if thumb:
                ext = thumb.rsplit(".", 1)[-1].lower()
                with urllib.request.urlopen(url + thumb, timeout=10) as r:
                    data = r.read()
                if ext not in thumbs or len(data) < len(thumbs[ext]):
                    thumbs[ext] = data
    thumb = ((upload[0].get("formats") or {}).get("thumbnail") or {}).get("url")
    if thumb:
        with urllib.request.urlopen(url + thumb, timeout=10) as r:
            thumbs.setdefault("jpg", r.read())
    for ext, data in thumbs.items():
        write("picture_decode", "thumbnail." + ext, data)
    tile_cache_entries(url)
    print("seeds written: %s" % ", ".join(sorted(os.listdir(CORPUS))))


if __name__ == "__main__":
    main()
