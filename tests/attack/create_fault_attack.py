#!/usr/bin/env python3
"""Creates that reach the server more than once, and creates under a fault.

- The same create with one Idempotency-Key sent ten times at once: one story,
  every answer 200 with it.
- A create whose answer is lost (the connection closed as soon as it was
  sent), then sent again with its key, as the app does: one story.
- Lists read while stories are being created: no listed story is ever
  without its author and picture (the create and its relations are one
  transaction).
- With a scaled set-up (--scaled-url and --scaled-dir, or --url being one):
  creates sent with the app's retries (five attempts, two seconds apart, one
  key per story) while an instance is killed (SIGKILL) among them: every story
  stored once, with its author and picture. The killed instance is started
  again.

usage: create_fault_attack.py --url URL --server-dir DIR [--scaled-url URL] [--scaled-dir DIR]
Last line: "N passed, M failed"."""
import json
import os
import random
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attacklib import (ROOT, accounts, arguments, check, figure, finish, instances, png, request, scaled_dir,
                       upload)


def story_body(title, picture):
    # Far from the seeded stories, so the location queries of whatever runs
    # next on the same server do not meet these.
    return {"data": {"title": title, "content": "<p>Under a fault</p>", "user": "1", "anchor_id": "0",
                     "latitude": "-45.5", "longitude": "-120.5", "altitude": "0", "tag": "art", "isPublished": True,
                     "object_transform": [{"x": 0, "y": 0, "z": 0}], "cover_image": [{"id": str(picture)}]}}


def titled(url, token, title):
    query = urllib.parse.urlencode({"filters[title][$eq]": title, "populate": "*", "pagination[limit]": 100})
    answer = request(url + "/api/stories?" + query, token=token)
    return (answer.json() or {}).get("data") or []


def complete(entry):
    a = entry["attributes"]
    return bool((a.get("user") or {}).get("data")) and bool((a.get("cover_image") or {}).get("data"))


def picture_id(url, token):
    # Large enough for the server to make its thumbnail, as for the app's pictures.
    answer = upload(url, token, "fault.png", png(320, 240, (random.randrange(256), 40, 90)), "image/png")
    return (answer.json() or [{}])[0].get("id")


def create(url, token, title, picture, key, timeout=30):
    return request(url + "/api/stories", "POST", token=token, body=story_body(title, picture),
                   headers={"Idempotency-Key": key}, timeout=timeout)


def same_key_at_once(url, token, tag):
    title, key, picture = "Same key %s" % tag, uuid.uuid4().hex, picture_id(url, token)
    answers = [None] * 10

    def send(i):
        try:
            answers[i] = create(url, token, title, picture, key)
        except Exception as err:  # noqa: BLE001 - a refused connection is an answer here
            answers[i] = err
    threads = [threading.Thread(target=send, args=(i,)) for i in range(10)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ids = {((a.json() or {}).get("data") or {}).get("id") for a in answers if hasattr(a, "status")}
    statuses = [getattr(a, "status", repr(a)) for a in answers]
    stored = titled(url, token, title)
    check("one key sent ten times at once: every answer 200 with one story",
          statuses == [200] * 10 and len(ids) == 1, "statuses %s, ids %s" % (statuses, ids))
    check("... and one story stored, complete", len(stored) == 1 and complete(stored[0]), "%d stored" % len(stored))
    return len(stored)


def lost_answer(url, token, tag):
    title, key, picture = "Lost answer %s" % tag, uuid.uuid4().hex, picture_id(url, token)
    parts = urllib.parse.urlsplit(url)
    body = json.dumps(story_body(title, picture)).encode()
    head = ("POST /api/stories HTTP/1.1\r\nHost: %s\r\nAuthorization: Bearer %s\r\nContent-Type: application/json\r\n"
            "Idempotency-Key: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
            % (parts.netloc, token, key, len(body))).encode()
    with socket.create_connection((parts.hostname, parts.port), timeout=10) as s:
        s.sendall(head + body)
    # The server goes on with the create; the app, with no answer, sends it again.
    deadline = time.monotonic() + 10
    while not titled(url, token, title) and time.monotonic() < deadline:
        time.sleep(0.1)
    again = create(url, token, title, picture, key)
    stored = titled(url, token, title)
    check("a create sent again after its answer was lost answers 200 with the stored story",
          again.status == 200 and len(stored) == 1 and (again.json() or {})["data"]["id"] == stored[0]["id"],
          "status %s, %d stored" % (again.status, len(stored)))


def lists_while_creating(url, token, tag, count=30):
    prefix = "Listed %s " % tag
    pictures = [picture_id(url, token) for _ in range(count)]
    done, seen, incomplete, lists = threading.Event(), set(), [], [0]

    def reader():
        query = "/api/stories?populate=*&sort[0]=id:desc&pagination[limit]=10"
        while not done.is_set():
            answer = request(url + query, token=token)
            lists[0] += 1
            for e in (answer.json() or {}).get("data") or []:
                if e["attributes"]["title"].startswith(prefix):
                    seen.add(e["id"])
                    if not complete(e):
                        incomplete.append(e["id"])
    readers = [threading.Thread(target=reader) for _ in range(3)]
    for t in readers:
        t.start()
    for i, picture in enumerate(pictures):
        create(url, token, prefix + str(i), picture, uuid.uuid4().hex)
    done.set()
    for t in readers:
        t.join()
    check("no list read during %d creates shows a story without its author or picture" % count,
          seen and not incomplete, "%d lists, %d stories seen, incomplete %s" % (lists[0], len(seen), incomplete))
    figure("%d lists read during %d creates: %d new stories seen, %d without author or picture"
           % (lists[0], count, len(seen), len(incomplete)))


def with_retries(url, token, title, picture, key):
    """The app's way: five attempts, two seconds apart, one key. (status, attempts)."""
    status = None
    for attempt in range(1, 6):
        try:
            status = create(url, token, title, picture, key, timeout=20).status
        except Exception as err:  # noqa: BLE001 - a dropped connection, as the app sees it
            status = type(err).__name__
        if status == 200:
            return status, attempt
        time.sleep(2)
    return status, 5


def instance_killed(url, run, token, tag, server_home):
    ports = instances(run)
    victims = [n for n, (_, pid) in ports.items() if pid]
    if len(ports) < 2 or not victims:
        check("the scaled set-up has two instances running", False, str(ports))
        return
    stories, results, lock = 48, {}, threading.Lock()
    pictures = [picture_id(url, token) for _ in range(stories)]
    work = list(enumerate(pictures))

    def writer():
        while True:
            with lock:
                if not work:
                    return
                i, picture = work.pop(0)
            title = "Killed %s %d" % (tag, i)
            results[title] = with_retries(url, token, title, picture, uuid.uuid4().hex)
    writers = [threading.Thread(target=writer) for _ in range(8)]
    for t in writers:
        t.start()
    # Once creates are under way on both instances.
    while len(work) > stories - 12:
        time.sleep(0.01)
    victim = random.choice(victims)
    os.kill(ports[victim][1], signal.SIGKILL)
    for t in writers:
        t.join()
    retried = sum(1 for _, attempts in results.values() if attempts > 1)
    failed = {t: r for t, r in results.items() if r[0] != 200}
    check("every create with retries succeeded although instance %d was killed among them" % victim, not failed,
          str(failed)[:300])
    counts = {t: titled(url, token, t) for t in results}
    twice = {t: len(v) for t, v in counts.items() if len(v) != 1}
    check("each story stored once", not twice, str(twice)[:300])
    check("each with its author and picture", all(complete(v[0]) for v in counts.values() if v))
    figure("%d creates, instance %d killed among them: %d retried, %d stored twice, %d lost"
           % (stories, victim, retried, sum(1 for v in counts.values() if len(v) > 1),
              sum(1 for v in counts.values() if not v)))
    # Put the set-up back as it was for whatever runs next.
    env = dict(os.environ, VESK_SERVER_HOME=server_home, VESK_STORY_SERVER_URL=url)
    started = subprocess.run([os.path.join(ROOT, "server", "scripts", "start.sh"), "--scaled"], env=env,
                             capture_output=True, text=True, timeout=180)
    check("the killed instance starts again", started.returncode == 0, started.stderr[-300:])


def main():
    opts = arguments(__doc__)
    tag = "%d-%d" % (os.getpid(), int(time.time()))
    token = accounts(opts.url)["curator"]
    same_key_at_once(opts.url, token, tag)
    lost_answer(opts.url, token, tag)
    lists_while_creating(opts.url, token, tag)
    run = scaled_dir(opts)
    # The set-up's proxy: --scaled-url, or --url when that is the scaled set-up.
    scaled_url = (opts.scaled_url or opts.url) if run else None
    if run and scaled_url:
        scaled_token = accounts(scaled_url)["curator"]
        lists_while_creating(scaled_url, scaled_token, tag + "-scaled")
        instance_killed(scaled_url, run, scaled_token, tag, os.path.dirname(os.path.dirname(run)))
    else:
        print("note: no scaled set-up folder given (--scaled-dir): no instance is killed")
    return finish()


if __name__ == "__main__":
    sys.exit(main())
