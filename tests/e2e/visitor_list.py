"""The story list as the app reads it (the first 50 stories, newest first,
with the shared visitor account of the deployment), asked of the story server
by the end-to-end checks: the app's log cuts an answer after 64 KB, so the
checks compare with this instead. Only the standard library is used."""
import json
import os
import urllib.parse
import urllib.request

from indoor_story import call, deployment, server_url


def visitor_list(limit=50):
    """The "data" array of the list answer the app gets."""
    base = server_url()
    config = deployment()
    body = urllib.parse.urlencode({"identifier": os.environ.get("VESK_STORY_USERNAME") or config["story_username"],
                                   "password": os.environ.get("VESK_STORY_PASSWORD") or config["story_password"]})
    with urllib.request.urlopen(base + "/api/auth/local", body.encode(), timeout=20) as r:
        token = json.load(r)["jwt"]
    return call(base, token, "/api/stories?populate=*&_sort=id:desc&pagination%5Blimit%5D=" + str(limit))["data"]
