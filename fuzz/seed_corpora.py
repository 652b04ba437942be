#!/usr/bin/env python3
"""Writes the fuzzers' seeds from real answers of a running story server.

usage: fuzz/seed_corpora.py [SERVER_URL]   (default: VESK_STORY_SERVER_URL)

Runs the scripted tour (tests/tour/tour.vesk) in build/bin/vesk-headless and
keeps every answer the app logged (story lists, a story, the neighbour
array, a creation), logs in and uploads a picture itself for the answers the
app does not log, and fetches a few of the server's thumbnails. The token of
the login answer is replaced by one of the same shape, so no seed holds a
credential. Writes fuzz/corpus/<target>/real-*; other files there (earlier
findings, hand-made cases) are left alone. The tour adds two stories to the
server, so point it at a server of its own.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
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
    for target in ("story_list_scene", "map_scene", "immersive_scene"):
        write(target, "list-2.json", short_list)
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
    print("seeds written: %s" % ", ".join(sorted(os.listdir(CORPUS))))


if __name__ == "__main__":
    main()
