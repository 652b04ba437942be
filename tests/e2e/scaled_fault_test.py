#!/usr/bin/env python3
"""One instance of the scaled story server dies during a scripted tour.

Runs vesk-headless with tests/e2e/scaled_tour.vesk against the proxy of a
scaled test server (server/scripts/test-server.sh start DIR --scaled). As soon
as the proxy has passed on the tour's first story list, the app is paused, the
instance that answered its login is killed (SIGKILL, as a crash: the proxy
sends every login from one address to one instance, so all later logins and
about half of the other requests, some of them in flight, must move to the
other), and the app goes on. The tour must still complete through the other instance (the proxy's
failover and the client's retries), and no story may be lost: every story the
server had is still there, and the tour's new one is there once.

usage: scaled_fault_test.py --url URL --server-dir DIR --bin VESK_HEADLESS
Last line: "N passed, M failed".
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MARKER = re.compile(r'"GET /api/stories\?[^"]*" 200 ')
LOGIN = re.compile(r'"POST /api/auth/local [^"]*" 200 .*upstream=([\d.]+:\d+) ')

passed = 0
failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok   - " + name)
    else:
        failed += 1
        print("FAIL - " + name + (": " + detail if detail else ""))


def deployment():
    out = subprocess.run(["node", "-e", "process.stdout.write(JSON.stringify(require(process.argv[1]).load()))",
                          os.path.join(ROOT, "server", "lib", "deployment.js")],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def token(url, account):
    """A login of the deployment's visitor ("visitor") or curator ("curator") account."""
    cfg = deployment()
    user, password = ((cfg["username"], cfg["password"]) if account == "visitor"
                      else (cfg["appCurator"]["username"], cfg["appCurator"]["password"]))
    body = urllib.parse.urlencode({"identifier": user, "password": password}).encode()
    return json.load(urllib.request.urlopen(url + "/api/auth/local", body, timeout=30))["jwt"]


def get(url, path, query, jwt):
    request = urllib.request.Request(url + path + "?" + urllib.parse.urlencode(query),
                                     headers={"Authorization": "Bearer " + jwt})
    return json.load(urllib.request.urlopen(request, timeout=30))


def stories(url):
    """Every story on the server, drafts too (the curator reads them): {id: title}."""
    jwt = token(url, "curator")
    out, page = {}, 1
    while True:
        answer = get(url, "/api/stories", {"pagination[page]": page, "pagination[pageSize]": 100, "sort[0]": "id:asc"}, jwt)
        out.update({e["id"]: e["attributes"]["title"] for e in answer["data"]})
        if page >= answer["meta"]["pagination"]["pageCount"]:
            return out
        page += 1


def story_to_open(url):
    """A story of the test's own for the tour to open: published, with two
    pictures, made by the curator just before the tour, so it is among the
    newest the app lists however many stories the server holds. Its id."""
    jwt = token(url, "curator")
    ids = []
    for name in ("background_1.jpg", "background_2.jpg"):
        data = open(os.path.join(ROOT, "assets", "resources", "backgrounds", name), "rb").read()
        boundary = uuid.uuid4().hex
        body = (("--%s\r\nContent-Disposition: form-data; name=\"files\"; filename=\"%s\"\r\n"
                 "Content-Type: image/jpeg\r\n\r\n" % (boundary, name)).encode() + data
                + ("\r\n--%s--\r\n" % boundary).encode())
        request = urllib.request.Request(url + "/api/upload", body, headers={
            "Authorization": "Bearer " + jwt, "Content-Type": "multipart/form-data; boundary=" + boundary})
        ids.append(json.load(urllib.request.urlopen(request, timeout=60))[0]["id"])
    story = {"data": {"title": "Fault tour's story %d" % os.getpid(), "content": "<p>Opened during the tour.</p>",
                      "latitude": "44.391", "longitude": "8.98", "altitude": "0", "tag": "place", "isPublished": True,
                      "cover_image": [{"id": str(i)} for i in ids]}}
    request = urllib.request.Request(url + "/api/stories", json.dumps(story).encode(), headers={
        "Authorization": "Bearer " + jwt, "Content-Type": "application/json"})
    return json.load(urllib.request.urlopen(request, timeout=30))["data"]["id"]


def stored_as(url, title):
    """The stories of this title, drafts too, found by a filter: [published?]."""
    answer = get(url, "/api/stories", {"filters[title][$eq]": title, "pagination[limit]": 100}, token(url, "curator"))
    return [e["attributes"]["isPublished"] for e in answer["data"]]


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--url", required=True)
    args.add_argument("--server-dir", required=True)
    args.add_argument("--bin", required=True)
    opts = args.parse_args()
    scaled = os.path.join(opts.server_dir, "run", "scaled")
    access_log = os.path.join(scaled, "nginx", "access.log")
    instances = {}
    for name in os.listdir(scaled):
        m = re.fullmatch(r"instance-(\d+)\.port", name)
        if m:
            port = open(os.path.join(scaled, name)).read().strip()
            instances["127.0.0.1:" + port] = m.group(1)
    check("the scaled set-up has two instances", len(instances) == 2, str(instances))

    opened = story_to_open(opts.url)
    before = stories(opts.url)
    title = "Tour story %d" % os.getpid()
    picture = os.path.join(ROOT, "assets", "resources", "backgrounds", "background_1.jpg")
    script = open(os.path.join(ROOT, "tests", "e2e", "scaled_tour.vesk")).read()
    script = script.replace("@PICTURE@", picture).replace("@TITLE@", title).replace("@STORY@", str(opened))

    work = tempfile.mkdtemp(prefix="vesk-fault-")
    output = open(os.path.join(work, "tour.out"), "w+")
    log = open(access_log)
    log.seek(0, os.SEEK_END)
    user, password = curator()
    env = dict(os.environ, VESK_STORY_SERVER_URL=opts.url, VESK_TEST_CURATOR_USERNAME=user,
               VESK_TEST_CURATOR_PASSWORD=password)
    app = subprocess.Popen([opts.bin, "--data-dir", os.path.join(work, "data"), "--script", "-"],
                           stdin=subprocess.PIPE, stdout=output, stderr=subprocess.STDOUT, env=env, text=True)
    app.stdin.write(script)
    app.stdin.close()

    killed, login_instance, served_after = None, None, []
    deadline = time.monotonic() + 120
    pending = ""
    while app.poll() is None and time.monotonic() < deadline:
        pending += log.read()
        *lines, pending = pending.split("\n")
        for line in lines:
            if killed:
                served_after.append(line)
                continue
            login = LOGIN.search(line)
            if login and login.group(1) in instances:
                login_instance = login.group(1)
            if MARKER.search(line) and login_instance:
                app.send_signal(signal.SIGSTOP)
                number = instances[login_instance]
                pid = int(open(os.path.join(scaled, "instance-%s.pid" % number)).read())
                os.kill(pid, signal.SIGKILL)
                killed = login_instance
                print("killed instance %s (%s, pid %d), which answered the login, after: %s" % (number, killed, pid, line))
                app.send_signal(signal.SIGCONT)
        time.sleep(0.005)
    if app.poll() is None:
        app.kill()
    app.wait()
    time.sleep(0.2)
    served_after += (pending + log.read()).split("\n")
    served_after = [l for l in served_after if l.strip()]
    output.seek(0)
    tour = output.read().splitlines()

    check("an instance was killed during the tour", killed is not None)
    check("the tour ends normally", app.returncode == 0, "exit code %s" % app.returncode)
    scenes = [l.split("[scene] ", 1)[1] for l in tour if "[scene] " in l]
    check("the tour went through every scene",
          scenes == ["Start", "Home", "Story", "Settings", "Story", "ServiceTest", "Story"], str(scenes))
    check("the visitor logged in, then the curator signed in for the writing scenes",
          sum("Strapi Login Successful." in l for l in tour) == 1 and any("Curator signed in: " in l for l in tour)
          and sum("[info] Signed in as curator " in l for l in tour) == 3)
    check("no request gave up", not any("Max retries reached" in l or "Login failed" in l for l in tour),
          next((l for l in tour if "Max retries" in l or "Login failed" in l), ""))
    survivor = next(a for a in instances if a != killed) if killed else None
    late = [l for l in served_after if " 200 " in l]
    # "upstream=A, B": the proxy tried A, then B answered.
    answered_by = [re.search(r"upstream=([^ ]+(?:, [^ ]+)*) upstream_status", l).group(1).split(", ")[-1] for l in late]
    check("after the kill the other instance answered the rest of the tour",
          bool(survivor) and len(late) >= 10 and all(a == survivor for a in answered_by)
          and any('"POST /api/stories ' in l for l in late) and any('"POST /api/auth/local ' in l for l in late),
          "%d answers after the kill" % len(late))
    check("the proxy moved requests away from the killed instance",
          any(("upstream=%s, %s" % (killed, survivor)) in l for l in served_after))
    # Found by its title on the server: a curator's story is published and
    # must be listed, a visitor's waits for review and must not be.
    stored = stored_as(opts.url, title)
    listed = [l.strip() for l in tour if l.strip() == "StoryItemTitle: " + title]
    check("the new story is stored once", len(stored) == 1, "%d times" % len(stored))
    check("the new story is in the last list once if published, else not at all",
          len(listed) == (1 if stored == [True] else 0), "listed %d times, stored as %s" % (len(listed), stored))

    after = stories(opts.url)
    lost = {i: t for i, t in before.items() if after.get(i) != t}
    check("no story was lost", not lost, str(lost))
    new = [t for i, t in after.items() if i not in before]
    check("the tour's story was stored once, and nothing else", new == [title], str(new))
    # Put the set-up back as it was for whatever runs next (the attacks go
    # straight to both instances): start.sh starts the one that is missing.
    env = dict(os.environ, VESK_SERVER_HOME=opts.server_dir, VESK_STORY_SERVER_URL=opts.url)
    started = subprocess.run([os.path.join(ROOT, "server", "scripts", "start.sh"), "--scaled"], env=env,
                             capture_output=True, text=True, timeout=180)
    check("the killed instance starts again", started.returncode == 0, started.stderr[-300:])
    if failed:  # the folder goes either way: the end of the tour's output is shown instead
        print("tour output, last lines:\n" + "\n".join(tour[-40:]))
    output.close()
    subprocess.run(["rm", "-rf", work])
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def curator():
    """The curator the tour signs in as: the environment's (scripts/test.sh), else the config's."""
    tool = os.path.join(ROOT, "tests", "scripts", "test_curator.py")
    return tuple(subprocess.run([sys.executable, tool, what], check=True, capture_output=True, text=True).stdout
                 for what in ("username", "password"))


if __name__ == "__main__":
    sys.exit(main())
