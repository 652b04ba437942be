#!/usr/bin/env python3
"""The shared app account (its password ships with the app: public) against
every story: it tries to unpublish, retitle, move and delete each one, to
read drafts by list, by filter and by id, to list, replace, rename and attach
files, and to upload a video. All of it must be refused and nothing may have
changed. Its story submission must land unpublished, authored by it, and
invisible to it. Cloud anchors: only curators host them, the shared account
only resolves them, hostile bodies and identifiers are refused, and an
expired record is refused and gone.

usage: roles_attack.py --url URL --server-dir DIR [--scaled-url URL]
Last line: "N passed, M failed"."""
import os
import sqlite3
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attacklib import (ROOT, accounts, all_stories, arguments, check, deployment, figure, finish, png, request,
                       upload)


def main():
    opts = arguments(__doc__)
    url = opts.url
    tokens = accounts(url)
    visitor, curator = tokens["visitor"], tokens["curator"]
    before = all_stories(url, curator)
    drafts = sorted(i for i, a in before.items() if a["isPublished"] is not True)
    check("the server holds stories and drafts to attack", len(before) >= 12 and drafts, "%d, drafts %s" % (len(before), drafts))

    # Writes, each story: unpublish, retitle, move, delete.
    started = time.monotonic()
    writes = {}
    for sid in sorted(before):
        for name, method, body in (("unpublish", "PUT", {"data": {"isPublished": False}}),
                                   ("retitle", "PUT", {"data": {"title": "Defaced"}}),
                                   ("move", "PUT", {"data": {"latitude": "0", "anchor_id": "x"}}),
                                   ("delete", "DELETE", None)):
            writes[(sid, name)] = request("%s/api/stories/%d" % (url, sid), method, token=visitor, body=body).status
    took = time.monotonic() - started
    allowed = {k: v for k, v in writes.items() if v not in (403, 405)}
    check("every update and delete by the shared account is refused (403)", not allowed, str(list(allowed.items())[:5]))
    after = all_stories(url, curator)
    changed = [i for i in before if after.get(i) != before[i]]
    check("no story changed or went", not changed, str(changed))
    figure("%d writes at %d stories refused in %.2f s, none changed" % (len(writes), len(before), took))

    # Drafts: the list, filters that ask for them, each id.
    listed = all_stories(url, visitor)
    check("the shared account's list holds the published stories only",
          sorted(listed) == sorted(i for i in before if i not in drafts), "got drafts %s" % [i for i in listed if i in drafts])
    leaks = []
    for query in ({"filters[isPublished][$eq]": "false"},
                  {"filters[$or][0][isPublished][$eq]": "false", "filters[$or][1][id][$gt]": "0"},
                  {"filters[isPublished][$null]": "true"},
                  {"filters[id][$in][0]": str(drafts[0]), "populate": "*"},
                  {"_sort": "id:desc", "_limit": "100", "filters[isPublished][$ne]": "true"}):
        answer = request(url + "/api/stories?" + urllib.parse.urlencode(query), token=visitor)
        data = answer.json() or {}
        got = [e["id"] for e in data.get("data") or [] if e["id"] in drafts]
        if answer.status not in (200, 400) or got:
            leaks.append((query, answer.status, got))
    check("no filter brings a draft into the shared account's list", not leaks, str(leaks)[:300])
    # Through the pictures: a file's "related" names every entry using it.
    answer = request(url + "/api/stories?" + urllib.parse.urlencode(
        {"populate[cover_image][populate][related]": "*", "pagination[limit]": "100"}), token=visitor)
    check("no picture's related entries are served to the shared account",
          answer.status in (200, 400) and b'"related"' not in answer.body, "status %s" % answer.status)
    by_id = {d: request("%s/api/stories/%d?populate=*" % (url, d), token=visitor).status for d in drafts}
    check("a draft by id is 404 to the shared account", all(s == 404 for s in by_id.values()), str(by_id))
    check("a draft by id is there for the curator",
          all(request("%s/api/stories/%d" % (url, d), token=curator).status == 200 for d in drafts))

    # Files: list, one file, replace, rename, attach, a video.
    statuses = {
        "list files": request(url + "/api/upload/files", token=visitor).status,
        "one file": request(url + "/api/upload/files/1", token=visitor).status,
        "delete a file": request(url + "/api/upload/files/1", "DELETE", token=visitor).status,
        "replace a file": upload(url, visitor, "x.png", png(), "image/png", "?id=1").status,
        "attach to a story": None,
    }
    body = png()
    import uuid
    boundary = uuid.uuid4().hex
    form = b"".join(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" % (boundary, k, v)).encode()
                    for k, v in (("ref", "api::story.story"), ("refId", str(sorted(before)[0])), ("field", "cover_image")))
    form += ("--%s\r\nContent-Disposition: form-data; name=\"files\"; filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n"
             % boundary).encode() + body + ("\r\n--%s--\r\n" % boundary).encode()
    statuses["attach to a story"] = request(url + "/api/upload", "POST", token=visitor, body=form,
                                            headers={"Content-Type": "multipart/form-data; boundary=" + boundary}).status
    video = open(os.path.join(ROOT, "server", "seed", "assets", "garden-clip.mp4"), "rb").read()
    statuses["upload a video"] = upload(url, visitor, "clip.mp4", video, "video/mp4").status
    rename = request(url + "/api/upload?id=1", "POST", token=visitor, body={"fileInfo": {"name": "defaced"}})
    statuses["rename a file"] = rename.status
    check("file listing, replacing, renaming, attaching, deleting and videos are refused",
          all(s in (403, 405) for s in statuses.values()), str(statuses))
    check("the first story's pictures are as they were", all_stories(url, curator)[sorted(before)[0]] == before[sorted(before)[0]])
    picture = upload(url, visitor, "pic.png", png(), "image/png")
    check("the shared account uploads a picture", picture.status == 200, "status %s" % picture.status)

    # A submission: stored unpublished, authored by the visitor, invisible to it.
    cfg = deployment()
    pic_id = (picture.json() or [{}])[0].get("id")
    title = "Submission %d" % os.getpid()
    create = request(url + "/api/stories", "POST", token=visitor, body={"data": {
        "title": title, "content": "<p>For review</p>", "user": "1", "isPublished": True, "tag": "art",
        "latitude": "-45.5", "longitude": "-120.5", "altitude": "0", "anchor_id": "0",
        "object_transform": [{"x": 0, "y": 0, "z": 0}], "cover_image": [{"id": str(pic_id)}]}})
    if cfg.get("visitorSubmissions"):
        new = ((create.json() or {}).get("data") or {}).get("id")
        check("a submission is accepted", create.status == 200 and new, "status %s" % create.status)
        stored = request("%s/api/stories/%s?populate=*" % (url, new), token=curator).json() or {}
        attrs = (stored.get("data") or {}).get("attributes") or {}
        author = (((attrs.get("user") or {}).get("data") or {}).get("attributes") or {}).get("username")
        check("it is stored unpublished, authored by the shared account, with its picture",
              attrs.get("isPublished") is False and author == cfg["username"]
              and [m["id"] for m in (attrs.get("cover_image") or {}).get("data") or []] == [pic_id],
              "isPublished %s, author %s" % (attrs.get("isPublished"), author))
        check("the shared account sees it neither listed nor by id",
              new not in all_stories(url, visitor)
              and request("%s/api/stories/%s" % (url, new), token=visitor).status == 404)
    else:
        check("submissions are refused where the deployment does not allow them", create.status == 403,
              "status %s" % create.status)
    cloud_anchors(url, visitor, curator, opts.server_dir)
    return finish()


def cloud_anchors(url, visitor, curator, server_dir):
    record = {"ttlDays": 1, "anchor": {"position": [0, 0, 2], "rotation": [0, 0, 0, 1]},
              "host": {"latitude": 44.39, "longitude": 8.98, "altitude": 19, "eunRotation": [0, 0, 0, 1],
                       "horizontalAccuracy": 3, "verticalAccuracy": 4, "headingAccuracy": 10}}
    base = url + "/api/cloud-anchors"
    refused = {"the shared account hosts": request(base, "POST", token=visitor, body={"data": record}).status,
               "a client without a token hosts": request(base, "POST", body={"data": record}).status}
    check("only curators host cloud anchors (403)", all(s == 403 for s in refused.values()), str(refused))
    hosted = request(base, "POST", token=curator, body={"data": record})
    anchor_id = ((hosted.json() or {}).get("data") or {}).get("id")
    check("a curator hosts one (201, an identifier)", hosted.status == 201 and anchor_id, "status %s" % hosted.status)
    resolved = request("%s/%s" % (base, anchor_id), token=visitor)
    check("the shared account resolves it to the record",
          resolved.status == 200 and ((resolved.json() or {}).get("data") or {}).get("anchor") == record["anchor"],
          "status %s" % resolved.status)
    check("a client without a token resolves nothing", request("%s/%s" % (base, anchor_id)).status == 403)
    hostile = {
        "a lifetime of ten years": dict(record, ttlDays=3650),
        "a latitude off the Earth": dict(record, host=dict(record["host"], latitude=400)),
        "a rotation of text": dict(record, anchor={"position": [0, 0, 1], "rotation": "'; DROP TABLE cloud_anchors"}),
        "an anchor a kilometre and more away": dict(record, anchor={"position": [0, 0, 5000], "rotation": [0, 0, 0, 1]}),
    }
    statuses = {name: request(base, "POST", token=curator, body={"data": body}).status for name, body in hostile.items()}
    check("hostile anchor records are refused (400)", all(s == 400 for s in statuses.values()), str(statuses))
    ids = {i: request("%s/%s" % (base, urllib.parse.quote(i, safe="")), token=visitor).status
           for i in ("x' OR '1'='1", "../stories/1", "A" * 22, "A" * 400)}
    check("identifiers that were never given are 404", all(s == 404 for s in ids.values()), str(ids))
    others = {"list": request(base, token=curator).status,
              "update": request("%s/%s" % (base, anchor_id), "PUT", token=curator, body={"data": record}).status,
              "delete": request("%s/%s" % (base, anchor_id), "DELETE", token=curator).status}
    check("nobody lists, changes or deletes anchors", all(s in (403, 404, 405) for s in others.values()), str(others))
    # Expiry on the single server's own database: the record's lifetime made past.
    db = os.path.join(server_dir, "data", "data.db")
    if anchor_id and os.path.exists(db):
        with sqlite3.connect(db) as con:
            con.execute("UPDATE cloud_anchors SET expires_at = ? WHERE anchor_id = ?", (1000, anchor_id))
        gone = request("%s/%s" % (base, anchor_id), token=curator).status
        with sqlite3.connect(db) as con:
            left = con.execute("SELECT COUNT(*) FROM cloud_anchors WHERE anchor_id = ?", (anchor_id,)).fetchone()[0]
        check("an expired anchor is refused (404) and removed", gone == 404 and left == 0, "status %s, %d left" % (gone, left))


if __name__ == "__main__":
    sys.exit(main())
