#!/usr/bin/env python3
"""A story of its own for the outdoor scene's end-to-end runs, on the story server.

  outdoor_story.py create WORLD_IN WORLD_OUT NORTH EAST UP
      logs in, picks a random place far from any other story, writes
      WORLD_IN with its origin moved there to WORLD_OUT, creates a
      published story NORTH, EAST and UP metres from that origin with a
      geospatial anchor identifier of the form the outdoor scene writes,
      and prints the story's id and its latitude, longitude and altitude.
  outdoor_story.py show ID
      prints the story's attributes as JSON.

The coordinates are 32-bit floats already, so the scene's narrowing moves
the story by nothing. The server and the login come from the deployment
configuration as for indoor_story.py (the same helpers).
"""
import json
import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from indoor_story import call, login, server_url  # noqa: E402


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def shortest(value):
    """The shortest text that reads back as the same 32-bit float, as the scene writes it."""
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if float32(float(text)) == value:
            return text
    return repr(value)


def offset(lat, lon, alt, north, east, up):
    """A place `north`, `east` and `up` metres from another, on the WGS84 ellipsoid (to a millimetre over metres)."""
    a, f = 6378137.0, 1 / 298.257223563
    e2 = f * (2 - f)
    s = math.sin(math.radians(lat))
    meridian = a * (1 - e2) / (1 - e2 * s * s) ** 1.5
    normal = a / math.sqrt(1 - e2 * s * s)
    return (lat + math.degrees(north / (meridian + alt)),
            lon + math.degrees(east / ((normal + alt) * math.cos(math.radians(lat)))), alt + up)


def create(base, world_in, world_out, north, east, up):
    token = login(base)
    with open(world_in, encoding="utf-8") as f:
        world = json.load(f)
    origin = world.setdefault("origin", {})
    # Far from the seeded stories and the indoor runs' and, by chance, from
    # any other run's; where a float's step is a fifth of a metre at most.
    origin["latitude"] = round(random.uniform(-30, 30), 5)
    origin["longitude"] = round(random.uniform(34, 62), 5)
    alt0 = origin.get("altitude", 0)
    lat, lon, alt = offset(origin["latitude"], origin["longitude"], alt0, north, east, up)
    lat, lon, alt = float32(lat), float32(lon), float32(alt)
    texts = [shortest(v) for v in (lat, lon, alt)]
    tag = "outdoor-e2e-%d" % random.randrange(10**9)
    story = call(base, token, "/api/stories", "POST", {"data": {
        "title": "Outdoor end-to-end " + tag[len("outdoor-e2e-"):],
        "content": "A story placed by the outdoor scene's end-to-end run.",
        "latitude": texts[0], "longitude": texts[1], "altitude": texts[2],
        "tag": "history", "isPublished": True, "anchor_id": "Lat%sLon%sAlt%s" % tuple(texts),
        "object_transform": [{"x": 0, "y": 0, "z": 0}]}})
    with open(world_out, "w", encoding="utf-8") as f:
        json.dump(world, f, indent=2)
    print(story["data"]["id"], *texts)


def show(base, story_id):
    token = login(base)
    print(json.dumps(call(base, token, "/api/stories/%d" % int(story_id))["data"]["attributes"]))


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "create":
        create(server_url(), sys.argv[2], sys.argv[3], *map(float, sys.argv[4:7]))
    elif len(sys.argv) == 3 and sys.argv[1] == "show":
        show(server_url(), sys.argv[2])
    else:
        sys.exit(__doc__)
