#!/usr/bin/env python3
"""Fills the bench's story server up to 50 published stories, the story
list's full answer: each story added gets a cover picture drawn by the seed's
own code (server/src/bootstrap/pictures.js, with the server's sharp: 640 x 480,
JPEG, every third PNG), uploaded through the API so the server makes its
thumbnail and small formats, as the seeded stories have them.

usage: bench/seed_stories.py URL PICTURE_DIR
The app's account counts the published stories, the tests' curator
(tests/scripts/test_curator.py) writes; both from the deployment
configuration (VESK_CONFIG or config/deployment.json) unless overridden.
"""
import json, os, subprocess, sys, urllib.parse, urllib.request, uuid
url, pictures = sys.argv[1], sys.argv[2]
config = json.load(open(os.environ.get("VESK_CONFIG", "config/deployment.json")))
def sign_in(user, password):
    login = urllib.parse.urlencode({"identifier": user, "password": password}).encode()
    return {"Authorization": "Bearer " + json.load(urllib.request.urlopen(url + "/api/auth/local", login))["jwt"]}
# The app's own account counts what a visitor's list holds (the published
# stories); the curator writes (a visitor's story waits for review).
app = sign_in(os.environ.get("VESK_STORY_USERNAME", config["story_username"]),
              os.environ.get("VESK_STORY_PASSWORD", config["story_password"]))
curator_account = [subprocess.run([sys.executable, "tests/scripts/test_curator.py", what], check=True,
                                  capture_output=True, text=True).stdout for what in ("username", "password")]
auth = sign_in(*curator_account)
have = json.load(urllib.request.urlopen(urllib.request.Request(
    url + "/api/stories?pagination[limit]=1", headers=app)))["meta"]["pagination"]["total"]
wanted = list(range(have, 50))
os.makedirs(pictures, exist_ok=True)
# Drawn by the seed's own code (with the server's sharp), one file a story.
subprocess.run(["node", "-e", """
const fs = require('fs');
const { drawPicture } = require(process.argv[1]);
(async () => {
  for (const i of JSON.parse(process.argv[3])) {
    const p = await drawPicture(100 + i, i % 3);
    fs.writeFileSync(`${process.argv[2]}/bench-${i + 1}.${p.ext}`, p.buffer);
  }
})().catch((e) => { console.error(e); process.exit(1); });
""", os.path.abspath("server/src/bootstrap/pictures.js"), pictures, json.dumps(wanted)], check=True)
def upload(path):
    boundary = uuid.uuid4().hex
    name = os.path.basename(path)
    mime = "image/png" if name.endswith(".png") else "image/jpeg"
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"files\"; filename=\"{name}\"\r\n"
            f"Content-Type: {mime}\r\n\r\n").encode() + open(path, "rb").read() + f"\r\n--{boundary}--\r\n".encode()
    headers = dict(auth, **{"Content-Type": "multipart/form-data; boundary=" + boundary})
    return json.load(urllib.request.urlopen(urllib.request.Request(url + "/api/upload", body, headers)))[0]["id"]
for i in wanted:
    ext = "png" if i % 3 == 2 else "jpg"
    cover = upload(f"{pictures}/bench-{i + 1}.{ext}")
    body = {"data": {"title": f"Bench story {i + 1}", "content": f"<p>Story {i + 1} of the bench tour.</p>",
                     "latitude": "44.3912", "longitude": "8.9805", "altitude": "10", "tag": "place",
                     "isPublished": True, "link": "https://example.org/vesk", "cover_image": [cover]}}
    urllib.request.urlopen(urllib.request.Request(url + "/api/stories", json.dumps(body).encode(),
                                                  dict(auth, **{"Content-Type": "application/json"})))
