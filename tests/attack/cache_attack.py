#!/usr/bin/env python3
"""The story answers' cache against the roles: each instance keeps the
answers of the app's reads per role and URL, so a draft a curator was
served, or a curator's whole list, must never reach the shared account or
an anonymous caller, a made-up or expired token must not be answered from
it, and a write must be seen by the very next read, on every instance (the
scaled set-up's instances each keep their own).

The curator adds a draft (the newest story: in the lists, its tag's and the
box); curator reads of every read the app makes come first (so the curator's
answers are kept), then the same URLs as the shared account, as nobody,
with a made-up token and with a token signed for another account; then a
draft is published, retitled and unpublished again by the curator through
one instance and read back through the other at once.

usage: cache_attack.py --url URL --server-dir DIR [--scaled-url URL]
Last line: "N passed, M failed"."""
import gzip
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attacklib import accounts, arguments, check, figure, finish, instances, request, scaled_dir

LIST = "/api/stories?populate=*&_sort=id:desc&pagination[limit]=50"


def app_reads(url, curator):
    """The URLs of the app's reads around the seed: lists, tag lists, the box, each story."""
    listed = request(url + LIST, token=curator).json()["data"]
    paths = [LIST,
             "/api/stories?populate=*&filters[latitude][$gte]=44.382&filters[latitude][$lte]=44.400"
             "&filters[longitude][$gte]=8.967&filters[longitude][$lte]=8.993&pagination[limit]=50"]
    for tag in sorted({s["attributes"]["tag"] for s in listed if s["attributes"].get("tag")}):
        paths.append("/api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=" + urllib.parse.quote(tag))
        paths.append("/api/stories?sort[0]=id:desc&pagination[limit]=10&filters[tag][$eq]=%s&populate=*" % tag)
    paths += ["/api/stories/%d" % s["id"] for s in listed]
    paths += ["/api/stories/%d?populate=*" % s["id"] for s in listed]
    return paths, {s["id"] for s in listed if s["attributes"]["isPublished"] is not True}


def ids_of(answer):
    data = (answer.json() or {}).get("data")
    if isinstance(data, dict):
        return {data["id"]}
    return {e["id"] for e in data or []}


def forged(token):
    """The token with its account id changed, signature kept: must not verify."""
    head, payload, signature = token.split(".")
    body = json.loads(urllib.parse.unquote(__import__("base64").urlsafe_b64decode(payload + "==").decode()))
    body["id"] = body["id"] + 1 if body["id"] < 10 else 1
    raw = __import__("base64").urlsafe_b64encode(json.dumps(body).encode()).decode().rstrip("=")
    return ".".join((head, raw, signature))


def attack(url, bases):
    """The whole attack on one server (`url`), its writes and read-backs
    through each of `bases` (the scaled set-up's instances, or `url` itself)."""
    tokens = accounts(url)
    visitor, curator = tokens["visitor"], tokens["curator"]
    # A draft of its own, the newest story: in the lists, its tag's, the box.
    made = request(url + "/api/stories", "POST", token=curator, body={"data": {
        "title": "Cache draft", "isPublished": False, "tag": "art", "latitude": "44.391", "longitude": "8.980"}})
    check("the curator's draft is stored" + (" (%s)" % url), made.status == 200, str(made.status))
    paths, drafts = app_reads(url, curator)
    where = " (%s)" % ("%d instances" % len(bases) if len(bases) > 1 else "one server")
    check("the server holds drafts to leak" + where, drafts, "none")

    for _ in range(2):  # the second time from the kept answers
        curator_sees = {p: ids_of(request(url + p, token=curator)) for p in paths}
    check("the curator's reads hold the drafts" + where, drafts <= set().union(*curator_sees.values()))

    leaks, refused = [], []
    for base in bases:
        for p in paths:
            request(base + p, token=curator)  # each instance keeps the curator's answers too
            for who, token in (("visitor", visitor), ("nobody", None), ("made-up token", "x.y.z"),
                               ("forged token", forged(visitor))):
                answer = request(base + p, token=token, headers={"Accept-Encoding": "gzip"})
                body = gzip.decompress(answer.body) if answer.headers.get("Content-Encoding") == "gzip" else answer.body
                if who == "visitor":
                    got = ids_of(type(answer)(answer.status, body, answer.headers)) if answer.status == 200 else set()
                    if got & drafts:
                        leaks.append((who, base, p, sorted(got & drafts)))
                elif answer.status not in (401, 403):
                    refused.append((who, base, p, answer.status))
    check("no kept answer gives the shared account a draft" + where, not leaks, str(leaks)[:300])
    check("nobody, a made-up and a forged token are refused, never answered from the kept answers" + where,
          not refused, str(refused)[:300])
    figure("%d app reads kept for the curator, then asked by the visitor, nobody and two bad tokens%s" % (len(paths), where))

    # A write is seen at once, through each instance.
    draft = min(drafts)
    story = "/api/stories/%d" % draft
    stale = []
    for step, (data, visible) in enumerate((({"isPublished": True, "title": "Cache step 1"}, True),
                                            ({"title": "Cache step 2"}, True),
                                            ({"isPublished": False}, False))):
        for p in (LIST, story):
            for base in bases:
                request(base + p, token=visitor)  # warm every instance's kept answers
        writer = bases[step % len(bases)]
        put = request(writer + story, "PUT", token=curator, body={"data": data})
        check("step %d: the curator's write is taken%s" % (step + 1, where), put.status == 200, str(put.status))
        for base in bases:
            answer = request(base + story, token=visitor)
            listed = ids_of(request(base + LIST, token=visitor))
            title = ((answer.json() or {}).get("data") or {}).get("attributes", {}).get("title")
            want_title = "Cache step 2" if step >= 1 else "Cache step 1"
            if visible and (answer.status != 200 or title != want_title or draft not in listed):
                stale.append((step + 1, base, answer.status, title, draft in listed))
            if not visible and (answer.status != 404 or draft in listed):
                stale.append((step + 1, base, answer.status, draft in listed))
    check("each write is seen by the next read, published, retitled, a draft again" + where, not stale, str(stale))


def main():
    opts = arguments(__doc__)
    run = scaled_dir(opts)
    through = lambda: ["http://127.0.0.1:%d" % port for port, _ in instances(run).values()]
    if os.path.isdir(os.path.join(opts.server_dir, "run", "scaled")):  # --url is a scaled set-up itself
        attack(opts.url, through())
    else:
        attack(opts.url, [opts.url])
        if opts.scaled_url and run:
            attack(opts.scaled_url.rstrip("/"), through())
    return finish()


if __name__ == "__main__":
    sys.exit(main())
