"""Shared by the attack scripts of this folder: arguments, the deployment's
accounts, HTTP on loopback, and the "ok"/"FAIL" lines with the closing
"N passed, M failed". Standard library only."""
import argparse
import json
import os
import subprocess
import sys
import urllib.error
import urllib.parse
import urllib.request
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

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
    sys.stdout.flush()


def figure(text):
    """The figure an attack holds, one line."""
    print("figure: " + text)
    sys.stdout.flush()


def finish():
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def arguments(description, need_scaled=False):
    args = argparse.ArgumentParser(description=description)
    args.add_argument("--url", required=True, help="the story server (single or the scaled set-up's proxy)")
    args.add_argument("--server-dir", required=True, help="its folder (test-server.sh start DIR)")
    args.add_argument("--scaled-url", help="a scaled set-up's proxy, for the attacks that need one")
    args.add_argument("--scaled-dir", help="that set-up's folder (test-server.sh start DIR --scaled)")
    opts = args.parse_args()
    opts.url = opts.url.rstrip("/")
    for url in (opts.url, opts.scaled_url):
        host = urllib.parse.urlsplit(url).hostname if url else "127.0.0.1"
        if host not in ("127.0.0.1", "localhost", "::1"):
            sys.exit("attacks run against loopback servers only, not " + url)
    return opts


def deployment():
    """The deployment config as the server reads it (passwords included)."""
    out = subprocess.run(["node", "-e", "process.stdout.write(JSON.stringify(require(process.argv[1]).load()))",
                          os.path.join(ROOT, "server", "lib", "deployment.js")],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


class Answer:
    def __init__(self, status, body, headers):
        self.status, self.body, self.headers = status, body, headers

    def json(self):
        try:
            return json.loads(self.body)
        except ValueError:
            return None


def request(url, method="GET", token=None, body=None, headers=None, timeout=30):
    """One HTTP request; never raises for an HTTP status. `body` a dict is
    sent as JSON, bytes as they are."""
    head = dict(headers or {})
    data = None
    if isinstance(body, (dict, list)):
        data = json.dumps(body).encode()
        head.setdefault("Content-Type", "application/json")
    elif body is not None:
        data = body
    if token:
        head["Authorization"] = "Bearer " + token
    req = urllib.request.Request(url, data=data, method=method, headers=head)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return Answer(r.status, r.read(), dict(r.headers))
    except urllib.error.HTTPError as e:
        return Answer(e.code, e.read(), dict(e.headers))


def login(url, identifier, password, headers=None):
    """(status, jwt or None)."""
    body = urllib.parse.urlencode({"identifier": identifier, "password": password}).encode()
    head = {"Content-Type": "application/x-www-form-urlencoded", **(headers or {})}
    answer = request(url + "/api/auth/local", "POST", body=body, headers=head)
    data = answer.json() or {}
    return answer.status, data.get("jwt")


def accounts(url):
    """{"visitor": jwt, "curator": jwt} of the deployment's two app accounts."""
    cfg = deployment()
    out = {}
    for name, user, password in (("visitor", cfg["username"], cfg["password"]),
                                 ("curator", cfg["appCurator"]["username"], cfg["appCurator"]["password"])):
        status, token = login(url, user, password)
        if not token:
            sys.exit("%s login failed (%s) at %s" % (name, status, url))
        out[name] = token
    return out


def multipart(field, filename, content, mime):
    """(body, content type) of a form with one file."""
    boundary = uuid.uuid4().hex
    body = (("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n"
             % (boundary, field, filename, mime)).encode() + content + ("\r\n--%s--\r\n" % boundary).encode())
    return body, "multipart/form-data; boundary=" + boundary


def upload(url, token, filename, content, mime, query=""):
    body, ctype = multipart("files", filename, content, mime)
    return request(url + "/api/upload" + query, "POST", token=token, body=body, headers={"Content-Type": ctype})


def png(width=64, height=48, colour=(0, 128, 128)):
    """A small valid PNG."""
    import struct
    import zlib
    rows = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def all_stories(url, token):
    """Every story the token may read: {id: attributes}."""
    out, page = {}, 1
    while True:
        query = urllib.parse.urlencode({"pagination[page]": page, "pagination[pageSize]": 100, "sort[0]": "id:asc"})
        answer = request(url + "/api/stories?" + query, token=token)
        data = answer.json()
        if answer.status != 200 or not data:
            raise RuntimeError("story list answered %s" % answer.status)
        out.update({e["id"]: e["attributes"] for e in data["data"]})
        if page >= data["meta"]["pagination"]["pageCount"]:
            return out
        page += 1


def post_form(base, path, fields, headers=None, source=None, timeout=30):
    """A form POST over http.client, from loopback address `source` when
    given (127.0.0.N are all this machine's): (status, headers)."""
    import http.client
    parts = urllib.parse.urlsplit(base)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=timeout,
                                      source_address=(source, 0) if source else None)
    try:
        body = urllib.parse.urlencode(fields)
        conn.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded", **(headers or {})})
        answer = conn.getresponse()
        answer.read()
        return answer.status, dict(answer.getheaders())
    finally:
        conn.close()


def scaled_dir(opts):
    """The run folder of the scaled set-up the attack is given: --scaled-dir;
    else the folder beside --server-dir that test-server.sh started at
    --scaled-url (a test run keeps its servers side by side); else --url's
    own when that is a scaled set-up. None without."""
    candidates = [getattr(opts, "scaled_dir", None)]
    if opts.scaled_url:
        parent = os.path.dirname(os.path.abspath(opts.server_dir))
        for name in sorted(os.listdir(parent)) if os.path.isdir(parent) else []:
            try:
                url = open(os.path.join(parent, name, "url")).read().strip().rstrip("/")
            except OSError:
                continue
            if url == opts.scaled_url.rstrip("/"):
                candidates.append(os.path.join(parent, name))
    candidates.append(opts.server_dir)
    for d in candidates:
        if d and os.path.isdir(os.path.join(d, "run", "scaled")):
            return os.path.join(d, "run", "scaled")
    return None


def instances(run_scaled):
    """{number: (port, pid)} of a scaled set-up's instances."""
    out = {}
    for name in sorted(os.listdir(run_scaled)):
        if name.startswith("instance-") and name.endswith(".port"):
            n = name[len("instance-"):-len(".port")]
            port = int(open(os.path.join(run_scaled, name)).read().strip())
            try:
                pid = int(open(os.path.join(run_scaled, "instance-%s.pid" % n)).read().strip())
            except (OSError, ValueError):
                pid = None
            out[int(n)] = (port, pid)
    return out
