#!/usr/bin/env python3
"""The location query nearest first, against a running test server.

    nearest_first.py URL [--stories N]

Adds N stories (5000) through the API as the curator, scattered over a
2 km square around a point away from the seed's, one in ten unpublished,
then asks the app's location query (a 1 km box, 50 stories) around four
points, as the visitor and as the curator, and checks that the 50 answered
are the 50 of the box nearest to its middle, nearest first (distance on the
plane of the box's middle: north-south metres and east-west metres), that
the visitor gets no draft and that the total counts the whole box. Its own
stories are the only ones around that point, so it can be run on a server
that has other stories. Last line "N passed, M failed".
"""
import argparse
import concurrent.futures
import json
import math
import os
import random
import sys
import urllib.parse
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CENTRE = (44.30, 9.10)  # no seed story within kilometres
M_PER_DEG = 111000.0


def config():
    with open(os.environ.get("VESK_CONFIG", os.path.join(ROOT, "config", "deployment.json"))) as f:
        return json.load(f)


def call(url, token=None, body=None, form=None):
    headers = {}
    data = None
    if token:
        headers["Authorization"] = "Bearer " + token
    if body is not None:
        headers["Content-Type"] = "application/json"
        data = json.dumps(body).encode()
    elif form is not None:
        data = urllib.parse.urlencode(form).encode()
    with urllib.request.urlopen(urllib.request.Request(url, data, headers), timeout=60) as answer:
        return json.load(answer)


def sign_in(url, user, password):
    return call(url + "/api/auth/local", form={"identifier": user, "password": password})["jwt"]


def box_query(lat, lon, radius=1000.0):
    d_lat = radius / M_PER_DEG
    d_lon = radius / (math.cos(math.radians(lat)) * M_PER_DEG)
    return (lat - d_lat, lat + d_lat, lon - d_lon, lon + d_lon), (
        "/api/stories?populate=*"
        f"&filters[latitude][$gte]={lat - d_lat!r}&filters[latitude][$lte]={lat + d_lat!r}"
        f"&filters[longitude][$gte]={lon - d_lon!r}&filters[longitude][$lte]={lon + d_lon!r}"
        "&pagination[limit]=50")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("--stories", type=int, default=5000)
    args = parser.parse_args()
    url = args.url.rstrip("/")
    cfg = config()
    curator = sign_in(url, os.environ.get("VESK_APP_CURATOR_USERNAME", cfg["app_curator_username"]),
                      os.environ.get("VESK_APP_CURATOR_PASSWORD", cfg["app_curator_password"]))
    visitor = sign_in(url, os.environ.get("VESK_STORY_USERNAME", cfg["story_username"]),
                      os.environ.get("VESK_STORY_PASSWORD", cfg["story_password"]))

    rng = random.Random(26)
    stories = []
    for i in range(args.stories):
        lat = CENTRE[0] + rng.uniform(-1, 1) * 1000 / M_PER_DEG
        lon = CENTRE[1] + rng.uniform(-1, 1) * 1000 / (math.cos(math.radians(CENTRE[0])) * M_PER_DEG)
        stories.append({"title": f"Near {i}", "latitude": repr(lat), "longitude": repr(lon),
                        "tag": "place", "isPublished": i % 10 != 3})

    def create(story):
        made = call(url + "/api/stories", curator, {"data": story})["data"]
        return made["id"], float(story["latitude"]), float(story["longitude"]), story["isPublished"]

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        made = list(pool.map(create, stories))

    passed = failed = 0

    def check(ok, what):
        nonlocal passed, failed
        print(("ok   " if ok else "FAIL ") + what)
        passed, failed = passed + bool(ok), failed + (not ok)

    points = [CENTRE, (CENTRE[0] + 0.004, CENTRE[1] - 0.003), (CENTRE[0] - 0.006, CENTRE[1] + 0.008),
              (CENTRE[0] + 0.0095, CENTRE[1] + 0.0125)]
    for lat, lon in points:
        (la0, la1, lo0, lo1), path = box_query(lat, lon)
        mid_lat, mid_lon = (la0 + la1) / 2, (lo0 + lo1) / 2
        scale = math.cos(math.radians(mid_lat))

        def dist(s):
            return math.hypot(s[1] - mid_lat, (s[2] - mid_lon) * scale) * M_PER_DEG

        for who, token, drafts in (("visitor", visitor, False), ("curator", curator, True)):
            inside = [s for s in made if la0 <= s[1] <= la1 and lo0 <= s[2] <= lo1 and (drafts or s[3])]
            want = sorted(inside, key=lambda s: (dist(s), s[0]))[:50]
            answer = call(url + path, token)
            got = [entry["id"] for entry in answer["data"]]
            label = f"{who} at {lat:.4f}, {lon:.4f}"
            check(got == [s[0] for s in want],
                  f"{label}: the {len(want)} nearest of {len(inside)}, nearest first "
                  f"(farthest {dist(want[-1]):.0f} m)" if want else f"{label}: none")
            check(answer["meta"]["pagination"]["total"] == len(inside), f"{label}: total {len(inside)}")
            if not drafts:
                check(all(entry["attributes"]["isPublished"] for entry in answer["data"]), f"{label}: no draft")
    # A query with its own order keeps it: the server orders only the plain box.
    _, path = box_query(*CENTRE)
    answer = call(url + path + "&sort=id:asc", visitor)
    ids = [entry["id"] for entry in answer["data"]]
    check(ids == sorted(ids), "a box query with a sort keeps its order")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as err:  # a server that fails counts as a failure, with its reason
        print(f"FAIL the test could not finish: {err!r}")
        print("0 passed, 1 failed")
        sys.exit(1)
