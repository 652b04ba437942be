#!/usr/bin/env python3
"""A story of its own for the indoor scene's end-to-end runs, on the story server.

  indoor_story.py create WORLD_IN WORLD_OUT
      logs in, creates a published story at a random place far from any
      other, writes WORLD_IN with its origin moved there to WORLD_OUT, and
      prints the story's id.
  indoor_story.py show ID
      prints the story's attributes as JSON.

The server and the login come from the deployment configuration
($VESK_CONFIG or config/deployment.json) with the VESK_STORY_SERVER_URL,
VESK_STORY_USERNAME and VESK_STORY_PASSWORD overrides, as the app reads
them. Only the standard library is used.
"""
import json
import os
import random
import sys
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def deployment():
    path = os.environ.get("VESK_CONFIG") or os.path.join(ROOT, "config", "deployment.json")
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def server_url():
    return (os.environ.get("VESK_STORY_SERVER_URL") or deployment()["story_server_url"]).rstrip("/")


def login(base):
    """A curator's token: the shared visitor account cannot write."""
    config = deployment()
    user = (os.environ.get("VESK_TEST_CURATOR_USERNAME") or os.environ.get("VESK_APP_CURATOR_USERNAME")
            or config.get("app_curator_username") or config["story_username"])
    password = (os.environ.get("VESK_TEST_CURATOR_PASSWORD") or os.environ.get("VESK_APP_CURATOR_PASSWORD")
                or config.get("app_curator_password") or config["story_password"])
    body = urllib.parse.urlencode({"identifier": user, "password": password}).encode()
    with urllib.request.urlopen(urllib.request.Request(base + "/api/auth/local", data=body), timeout=20) as r:
        return json.load(r)["jwt"]


def call(base, token, path, method="GET", data=None):
    request = urllib.request.Request(base + path, method=method,
                                     data=None if data is None else json.dumps(data).encode(),
                                     headers={"Authorization": "Bearer " + token,
                                              "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=20) as r:
        return json.load(r)


def create(base, world_in, world_out):
    token = login(base)
    # Far from the seeded stories and, by chance, from any other run's.
    lat = round(random.uniform(-50, 30), 5)
    lon = round(random.uniform(-170, -20), 5)
    tag = "indoor-e2e-%d" % random.randrange(10**9)
    story = call(base, token, "/api/stories", "POST", {"data": {
        "title": "Indoor end-to-end " + tag[len("indoor-e2e-"):],
        "content": "A story placed by the indoor scene's end-to-end run.",
        "latitude": str(lat), "longitude": str(lon), "altitude": "20",
        "tag": "history", "isPublished": True, "anchor_id": "",
        "object_transform": [{"x": 0, "y": 0, "z": 0}]}})
    with open(world_in, encoding="utf-8") as f:
        world = json.load(f)
    world.setdefault("origin", {}).update({"latitude": lat, "longitude": lon})
    with open(world_out, "w", encoding="utf-8") as f:
        json.dump(world, f, indent=2)
    print(story["data"]["id"])


def show(base, story_id):
    token = login(base)
    print(json.dumps(call(base, token, "/api/stories/%d" % int(story_id))["data"]["attributes"]))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "create":
        create(server_url(), sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "show":
        show(server_url(), sys.argv[2])
    else:
        sys.exit(__doc__)
