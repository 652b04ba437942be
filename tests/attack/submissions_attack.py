#!/usr/bin/env python3
"""The shared visitor account (public) spamming stories for review:

- from one client address, more stories than the hourly limit: exactly the
  limit is taken, the rest is 429 with Retry-After and the message the app
  shows; a create sent again with its Idempotency-Key (the app's retry of a
  lost answer) still answers its story; another address is not held back;
- against the scaled set-up, the same address straight to both instances at
  once: the limit is one count for the set-up, not one per instance;
- from many addresses, until the cap on stories waiting for review: the
  number waiting ends exactly at the cap.

The attack's stories are deleted again as the super admin. Loopback only,
bounded in time (each address is one of 127.0.0.0/8, chosen for this run).

usage: submissions_attack.py --url URL --server-dir DIR [--scaled-url URL]
Last line: "N passed, M failed"."""
import http.client
import json
import os
import random
import subprocess
import sys
import threading
import time
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attacklib import (ROOT, accounts, all_stories, arguments, check, deployment, figure, finish, instances, request,
                       scaled_dir)


def settings():
    out = subprocess.run(["node", "-e", "process.stdout.write(JSON.stringify(require(process.argv[1]).submissionSettings()))",
                          os.path.join(ROOT, "server", "lib", "submission-limits.js")],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


class Addresses:
    """Loopback addresses of this run's own (127.x.y.z are all this machine's)."""

    def __init__(self):
        self.rng = random.Random(os.getpid() ^ int(time.time()))
        self.used = set()

    def fresh(self):
        while True:
            a = "127.%d.%d.%d" % (self.rng.randint(20, 250), self.rng.randint(0, 255), self.rng.randint(1, 254))
            if a not in self.used:
                self.used.add(a)
                return a


def submit(base, token, source, title, key=None):
    """A story for review from `source`: (status, headers, body json)."""
    parts = urllib.parse.urlsplit(base)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=30, source_address=(source, 0))
    body = json.dumps({"data": {"title": title, "content": "<p>For review</p>", "tag": "art", "latitude": "-45.5",
                                "longitude": "-120.5", "altitude": "0", "anchor_id": "0",
                                "object_transform": [{"x": 0, "y": 0, "z": 0}]}})
    head = {"Content-Type": "application/json", "Authorization": "Bearer " + token}
    if key:
        head["Idempotency-Key"] = key
    try:
        conn.request("POST", "/api/stories", body, head)
        answer = conn.getresponse()
        data = answer.read()
        try:
            parsed = json.loads(data)
        except ValueError:
            parsed = None
        return answer.status, {k.lower(): v for k, v in answer.getheaders()}, parsed
    finally:
        conn.close()


def message(body):
    return (((body or {}).get("error") or {}).get("message") or "") if isinstance(body, dict) else ""


def story_id(body):
    return ((body or {}).get("data") or {}).get("id") if isinstance(body, dict) else None


def waiting(base, curator, visitor_name):
    """Ids of the stories waiting for review (unpublished, by the visitor account)."""
    query = urllib.parse.urlencode({"filters[isPublished][$eq]": "false", "populate[user][fields][0]": "username",
                                    "pagination[pageSize]": 100})
    ids, page = [], 1
    while True:
        answer = request("%s/api/stories?%s&pagination[page]=%d" % (base, query, page), token=curator)
        data = answer.json() or {}
        for e in data.get("data") or []:
            user = (((e["attributes"].get("user") or {}).get("data") or {}).get("attributes") or {}).get("username")
            if user == visitor_name:
                ids.append(e["id"])
        if page >= ((data.get("meta") or {}).get("pagination") or {}).get("pageCount", 1):
            return ids
        page += 1


def admin_token(base, cfg):
    answer = request(base + "/admin/login", "POST", body={"email": cfg["admin"]["email"], "password": cfg["admin"]["password"]})
    return ((answer.json() or {}).get("data") or {}).get("token")


def delete_stories(base, admin, ids):
    gone = 0
    for sid in ids:
        answer = request("%s/content-manager/collection-types/api::story.story/%d" % (base, sid), "DELETE", token=admin)
        gone += answer.status == 200
    return gone


def per_address(label, targets, token, limits, addresses, parallel):
    """More than the hourly limit from one address (to each target in turn,
    `parallel` at a time). Returns the ids stored."""
    source = addresses.fresh()
    tries = limits["perHour"] + 4
    answers = [None] * tries
    keys = [uuid.uuid4().hex for _ in range(tries)]

    def send(i):
        answers[i] = submit(targets[i % len(targets)], token, source, "Spam %d" % i, keys[i])

    started = time.monotonic()
    for at in range(0, tries, parallel):
        batch = [threading.Thread(target=send, args=(i,)) for i in range(at, min(tries, at + parallel))]
        for t in batch:
            t.start()
        for t in batch:
            t.join()
    seconds = time.monotonic() - started
    taken = [i for i, a in enumerate(answers) if a[0] == 200]
    refused = [a for a in answers if a[0] == 429]
    good_refusals = all(message(a[2]) == "Too many stories sent for review from here; try again later."
                        and a[1].get("retry-after", "").isdigit() for a in refused)
    check("%s%d stories from one address: %d taken (limit %d), the rest 429 with Retry-After and the message"
          % (label, tries, len(taken), limits["perHour"]),
          len(taken) == limits["perHour"] and len(refused) == tries - len(taken) and good_refusals,
          "statuses %s, %s" % (sorted({a[0] for a in answers}), [message(a[2]) for a in refused][:1]))
    figure("%s%d submissions from one address in %.2f s (%d at a time over %d server(s)): %d taken, %d refused (429)"
           % (label, tries, seconds, parallel, len(targets), len(taken), len(refused)))
    ids = [story_id(answers[i][2]) for i in taken]
    if taken:
        again = submit(targets[0], token, source, "Spam again", keys[taken[0]])
        check("%sa taken story sent again with its Idempotency-Key answers that story, not 429" % label,
              again[0] == 200 and story_id(again[2]) == ids[0], "status %s" % again[0])
    other = submit(targets[0], token, addresses.fresh(), "Another address")
    check("%sanother address is not held back" % label, other[0] == 200, "status %s %s" % (other[0], message(other[2])))
    return [i for i in ids + [story_id(other[2])] if i]


def pending_cap(label, base, token, curator, visitor_name, limits, addresses):
    """Stories from ever new addresses until the cap on those waiting."""
    started = time.monotonic()
    ids, last, source, sent_here = [], None, addresses.fresh(), 0
    for i in range(limits["pending"] + 5):
        if sent_here >= limits["perHour"]:
            source, sent_here = addresses.fresh(), 0
        last = submit(base, token, source, "Flood %d" % i)
        sent_here += 1
        if last[0] != 200:
            break
        ids.append(story_id(last[2]))
    seconds = time.monotonic() - started
    count = len(waiting(base, curator, visitor_name))
    check("%sstories waiting for review stop at the cap of %d: %d waiting, then 429 \"%s\""
          % (label, limits["pending"], count, message(last[2]) if last else ""),
          count == limits["pending"] and last and last[0] == 429
          and message(last[2]) == "Too many stories are waiting for review; try again later.",
          "last status %s" % (last[0] if last else None))
    figure("%s%d more stories sent from ever new addresses in %.1f s: %d waiting at the cap of %d, the next one 429"
           % (label, len(ids) + 1, seconds, count, limits["pending"]))
    return ids


def main():
    opts = arguments(__doc__)
    cfg = deployment()
    if not cfg.get("visitorSubmissions"):
        check("visitor submissions are off in this deployment: nothing to attack", True)
        return finish()
    limits = settings()
    addresses = Addresses()
    for label, base, targets, parallel in [("", opts.url, [opts.url], 1)] + (
            [("scaled: ", opts.scaled_url.rstrip("/"), None, 4)] if opts.scaled_url else []):
        tokens = accounts(base)
        admin = admin_token(base, cfg)
        created = []
        try:
            if targets is None:
                run = scaled_dir(opts)
                targets = ["http://127.0.0.1:%d" % port for port, _ in instances(run).values()] if run else []
                check("scaled: both instances found", len(targets) >= 2, str(run))
                if len(targets) < 2:
                    continue
            if limits["perHour"]:
                created += per_address(label, targets, tokens["visitor"], limits, addresses, parallel)
            if limits["pending"] and not label:
                created += pending_cap(label, base, tokens["visitor"], tokens["curator"], cfg["username"], limits,
                                       addresses)
        finally:
            gone = delete_stories(base, admin, created) if admin else 0
            check("%sthe attack's %d stories deleted again as the super admin" % (label, len(created)),
                  gone == len(created), "%d deleted" % gone)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
