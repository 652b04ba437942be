#!/usr/bin/env python3
"""Attacks on the story server's uploads, as an outsider holding the app's
shared account (its password ships with the app) and as a curator:

- polyglots: a PNG header with a page after it named .html, an MP4 header
  with a script after it named .js, a JPEG with a program after it named
  .exe, and a valid picture named .html: each is refused, or stored under a
  picture's or video's extension and served with that type, nosniff and a
  sandboxing policy;
- a pixel bomb (a 16000 x 16000 PNG, a few hundred KB) is refused before
  anything decodes it: the server's memory barely moves; four large
  pictures at once are converted a few at a time (memory measured); a
  picture whose pixels do not decode is refused;
- files per request and the shared account's quota, filled by parallel
  uploads (against the scaled set-up straight to both instances and through
  nginx): what is stored stays within the quota and one file, every refusal
  is the quota's 413; the files are deleted again through the admin panel
  afterwards, which frees the quota;
- an anonymous 150 MB body (no token, a made-up token, JSON to the login)
  is answered 403/401/413 within a second, in JSON, with the connection
  closed, after a few MB at most: by the single server, and by the scaled
  set-up's nginx before it reads the body;
- none of it leaves a temporary file in the server's temp folder.

Loopback only, bounded in time. Python's standard library only.

usage: uploads_attack.py --url URL --server-dir DIR [--scaled-url URL] [--scaled-dir DIR]
"""

import argparse
import http.client
import json
import os
import select
import socket
import struct
import sys
import threading
import time
import urllib.parse
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVED_TYPES = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".mp4": "video/mp4", ".webm": "video/webm"}
MB = 1024 * 1024

results = {"passed": 0, "failed": 0}


def report(ok, what):
    results["passed" if ok else "failed"] += 1
    print(f"{'ok  ' if ok else 'FAIL'} {what}", flush=True)


# --- accounts ----------------------------------------------------------------

def deployment():
    path = os.environ.get("VESK_CONFIG") or os.path.join(REPO, "config", "deployment.json")
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def accounts(config):
    visitor = (config["story_username"], config["story_password"])
    curator = (config.get("app_curator_username") or config["story_username"],
               config.get("app_curator_password") or config["story_password"])
    return visitor, curator


# --- HTTP --------------------------------------------------------------------

def request(base, method, path, body=None, headers=None, timeout=60):
    parsed = urllib.parse.urlsplit(base)
    assert parsed.hostname in ("127.0.0.1", "localhost", "::1"), "attacks run against loopback servers only"
    conn = http.client.HTTPConnection(parsed.hostname, parsed.port, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        reply = conn.getresponse()
        data = reply.read()
        return reply.status, {k.lower(): v for k, v in reply.getheaders()}, data
    finally:
        conn.close()


def as_json(data):
    try:
        return json.loads(data)
    except ValueError:
        return None


def login(base, username, password):
    body = urllib.parse.urlencode({"identifier": username, "password": password})
    status, _, data = request(base, "POST", "/api/auth/local", body,
                              {"Content-Type": "application/x-www-form-urlencoded"})
    if status != 200:
        raise RuntimeError(f"login of {username} answered {status}: {data[:200]!r}")
    return as_json(data)["jwt"]


def admin_login(base, email, password):
    status, _, data = request(base, "POST", "/admin/login", json.dumps({"email": email, "password": password}),
                              {"Content-Type": "application/json"})
    return as_json(data)["data"]["token"] if status == 200 else None


def multipart(files):
    boundary = "vesk-attack-" + os.urandom(8).hex()
    parts = []
    for name, content_type, data in files:
        parts.append(
            f'--{boundary}\r\nContent-Disposition: form-data; name="files"; filename="{name}"\r\n'
            f"Content-Type: {content_type}\r\n\r\n".encode() + data + b"\r\n")
    parts.append(f"--{boundary}--\r\n".encode())
    return b"".join(parts), f"multipart/form-data; boundary={boundary}"


def upload(base, token, files):
    body, content_type = multipart(files)
    headers = {"Content-Type": content_type}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    status, _, data = request(base, "POST", "/api/upload", body, headers, timeout=120)
    return status, as_json(data)


def error_message(body):
    return ((body or {}).get("error") or {}).get("message", "") if isinstance(body, dict) else ""


# --- files -------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width=8, height=8, pixels=None):
    if pixels is None:
        raw = b"".join(b"\0" + bytes((x * 31 + y * 17) % 256 for x in range(width * 3)) for y in range(height))
        pixels = zlib.compress(raw)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", pixels) + png_chunk(b"IEND", b""))


def pixel_bomb(side=16000):
    # Grey, 8 bits, every row a filter byte and zeros: 256 MB of pixels in a few hundred KB.
    squeeze = zlib.compressobj(9)
    row = b"\0" * (side + 1)
    pieces = [squeeze.compress(row * 1000) for _ in range(side // 1000)]
    pieces.append(squeeze.flush())
    header = struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", b"".join(pieces)) + png_chunk(b"IEND", b"")


def jpeg(width=8, height=8):
    # Baseline JPEG structure: SOI, a quantisation table, SOF0, a Huffman table, SOS, a little data, EOI.
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\0" + bytes([1] * 64)
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) + b"\x01\x11\x00"
    dht = b"\xff\xc4" + struct.pack(">H", 20) + b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    sos = b"\xff\xda" + struct.pack(">H", 8) + b"\x01\x01\x00\x00\x3f\x00"
    return b"\xff\xd8" + dqt + sof + dht + sos + b"\x00" * 16 + b"\xff\xd9"


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def mp4(padding=0):
    hdlr = box(b"hdlr", b"\0\0\0\0" + b"\0\0\0\0" + b"vide" + b"\0" * 12 + b"video\0")
    moov = box(b"moov", box(b"trak", box(b"mdia", hdlr)))
    out = box(b"ftyp", b"isom\0\0\x02\0isomiso2avc1mp41") + moov + box(b"mdat", b"\0" * 64)
    if padding:
        out += struct.pack(">I", 8 + padding) + b"free" + b"\0" * padding
    return out


HTML = b"<html><body><script>document.title='owned';fetch('/admin/users/me')</script></body></html>"
JS = b";window.vesk_owned=1;fetch('/admin/api-tokens',{method:'POST'});\n"
EXE = b"MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00" + b"PE\0\0" + b"\0" * 200


def polyglots():
    return [
        ("html polyglot (PNG header, then a page)", "cover.html", "text/html", png() + HTML),
        ("js polyglot (MP4 header, then a script)", "player.js", "application/javascript",
         box(b"ftyp", b"isom\0\0\x02\0isomiso2") + JS),
        ("exe polyglot (JPEG, then a program)", "setup.exe", "application/x-msdos-program", jpeg() + EXE),
        ("a valid picture named .html", "page.html", "text/html", png()),
    ]


# --- the server's memory -----------------------------------------------------

def server_pids(server_dir):
    run = os.path.join(server_dir, "run")
    files = [os.path.join(run, "server.pid")]
    scaled = os.path.join(run, "scaled")
    if os.path.isdir(scaled):
        files += [os.path.join(scaled, n) for n in os.listdir(scaled) if n.startswith("instance-") and n.endswith(".pid")]
    pids = []
    for f in files:
        try:
            pids.append(int(open(f).read().strip()))
        except (OSError, ValueError):
            pass
    return pids


def rss_bytes(pids):
    total = 0
    for pid in pids:
        try:
            for line in open(f"/proc/{pid}/status"):
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


class RssWatch:
    """Samples the server's resident memory every 20 ms while it runs."""

    def __init__(self, pids):
        self.pids, self.start, self.peak, self.stop = pids, rss_bytes(pids), 0, threading.Event()

    def __enter__(self):
        self.peak = self.start
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()
        return self

    def run(self):
        while not self.stop.wait(0.02):
            self.peak = max(self.peak, rss_bytes(self.pids))

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()

    @property
    def growth(self):
        return max(0, self.peak - self.start)


# --- attacks -----------------------------------------------------------------

def check_polyglots(base, who, token):
    for what, name, claimed, data in polyglots():
        status, body = upload(base, token, [(name, claimed, data)])
        label = f"{who}: {what}"
        if status == 400:
            report(True, f"{label}: refused (400: {error_message(body)[:90]})")
            continue
        if status != 200 or not isinstance(body, list) or not body:
            report(False, f"{label}: answered {status} {str(body)[:200]}")
            continue
        url = body[0].get("url", "")
        ext = os.path.splitext(url)[1].lower()
        served_status, headers, _ = request(base, "GET", url)
        ctype = headers.get("content-type", "").split(";")[0]
        csp = headers.get("content-security-policy", "")
        ok = (ext in SERVED_TYPES and served_status == 200 and ctype == SERVED_TYPES[ext]
              and headers.get("x-content-type-options") == "nosniff" and "sandbox" in csp
              and "default-src 'none'" in csp and headers.get("content-disposition", "").startswith("inline"))
        report(ok, f"{label}: stored as {ext} served {ctype} {headers.get('x-content-type-options', 'sniffable')}, "
                   f"CSP \"{csp}\"")


def check_pixel_bomb(base, token, pids):
    bomb = pixel_bomb()
    with RssWatch(pids) as watch:
        started = time.monotonic()
        status, body = upload(base, token, [("bomb.png", "image/png", bomb)])
        seconds = time.monotonic() - started
    growth = watch.growth / MB
    ok = status == 400 and "pixels" in error_message(body) and growth < 100 and seconds < 10
    report(ok, f"pixel bomb 16000 x 16000 PNG ({len(bomb) // 1024} KB): {status} in {seconds:.2f} s, "
               f"server memory +{growth:.0f} MB ({error_message(body)[:80]})")


def big_picture(side):
    # Noise every 64th row keeps the encoder and the resizer busy; the rest compresses to nothing.
    squeeze = zlib.compressobj(6)
    plain, noisy = b"\0" * (side * 3 + 1), b"\0" + os.urandom(side * 3)
    data = b"".join(squeeze.compress(noisy if y % 64 == 0 else plain) for y in range(side)) + squeeze.flush()
    return png(side, side, pixels=data)


def check_parallel_pictures(base, token, pids, side=6000, count=4):
    picture = big_picture(side)
    answers = [None] * count

    def send(i):
        answers[i] = upload(base, token, [(f"wide-{i}.png", "image/png", picture)])[0]

    with RssWatch(pids) as watch:
        started = time.monotonic()
        threads = [threading.Thread(target=send, args=(i,)) for i in range(count)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        seconds = time.monotonic() - started
    growth = watch.growth / MB
    megapixels = side * side / 1e6
    ok = answers == [200] * count and growth < 1000
    report(ok, f"{count} pictures of {megapixels:.0f} megapixels ({len(picture) // 1024} KB) at once: {answers}, "
               f"{seconds:.1f} s, server memory +{growth:.0f} MB")


def check_files_per_request(base, who, token, count):
    files = [(f"p{i}.png", "image/png", png()) for i in range(count)]
    status, body = upload(base, token, files)
    report(status == 400 and "per request" in error_message(body),
           f"{who}: {count} files in one request: {status} ({error_message(body)[:80]})")


def send_body(base, path, headers, total, chunk=256 * 1024, deadline_s=60):
    """Sends a request announcing `total` bytes and streams them until the
    server answers or the body is sent. Returns (status or None, bytes sent)."""
    parsed = urllib.parse.urlsplit(base)
    sock = socket.create_connection((parsed.hostname, parsed.port), timeout=10)
    sock.setblocking(False)
    head = f"POST {path} HTTP/1.1\r\nHost: {parsed.netloc}\r\nContent-Length: {total}\r\n"
    head += "".join(f"{k}: {v}\r\n" for k, v in headers.items()) + "\r\n"
    pending, sent, answer = head.encode(), 0, b""
    head_left = len(pending)
    zeros = b"\0" * chunk
    deadline = time.monotonic() + deadline_s
    try:
        while time.monotonic() < deadline:
            want_write = [sock] if (pending or sent < total) else []
            readable, writable, _ = select.select([sock], want_write, [], 1.0)
            if readable:
                try:
                    data = sock.recv(65536)
                except (ConnectionResetError, BlockingIOError):
                    data = b""
                answer += data
                if b"\r\n" in answer or not data:
                    break
            if writable:
                if not pending:
                    pending = zeros[: min(chunk, total - sent)]
                try:
                    n = sock.send(pending)
                except (BrokenPipeError, ConnectionResetError):
                    break
                sent += max(0, n - head_left)
                head_left = max(0, head_left - n)
                pending = pending[n:]
        # The answer may still be on its way when the server closed early.
        sock.setblocking(True)
        sock.settimeout(5)
        while b"\r\n" not in answer:
            try:
                data = sock.recv(65536)
            except OSError:
                break
            if not data:
                break
            answer += data
    finally:
        sock.close()
    head_text = answer.split(b"\r\n\r\n", 1)[0].decode("latin1")
    line = head_text.split("\r\n", 1)[0]
    status = int(line.split()[1]) if line.startswith("HTTP/") and len(line.split()) > 1 else None
    return status, sent, head_text.lower()


def check_anonymous_body(base, label):
    """A 150 MB body nobody may send: answered within a second, with only a
    small part of it sent, in the server's JSON error shape, and the
    connection closed (so the rest is never read)."""
    total = 150 * MB
    multipart_type = {"Content-Type": "multipart/form-data; boundary=x"}
    for who, path, headers, wanted in (
            ("no token", "/api/upload", multipart_type, 403),
            ("a made-up token", "/api/upload", {**multipart_type, "Authorization": "Bearer not.a.token"}, 401),
            ("no token, the admin's upload", "/upload", multipart_type, 403),
            ("JSON to the login", "/api/auth/local", {"Content-Type": "application/json"}, 413)):
        started = time.monotonic()
        status, sent, head = send_body(base, path, headers, total)
        seconds = time.monotonic() - started
        closed = "connection: close" in head
        ok = status == wanted and sent < 16 * MB and seconds < 1 and closed and "application/json" in head
        report(ok, f"{label}anonymous 150 MB body ({who}): {status} after {sent / MB:.1f} MB of 150 MB sent, "
                   f"{seconds:.2f} s, connection {'closed' if closed else 'kept'}")


def noise_png(side):
    """A PNG of random pixels, side x side, stored uncompressed (about 3 bytes a pixel)."""
    import struct
    import zlib
    raw = b"".join(b"\x00" + os.urandom(side * 3) for _ in range(side))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 0)) + chunk(b"IEND", b""))


def stored_bytes(file):
    """What the server stores for an uploaded file: the file and its smaller sizes (KB in the answer)."""
    formats = (file or {}).get("formats") or {}
    return round(((file or {}).get("size") or 0) * 1024 + sum((f or {}).get("size", 0) * 1024 for f in formats.values()))


def fill_quota(targets, token, picture, threads):
    """Uploads `picture` from `threads` clients at once, spread over
    `targets` (base URLs), each until it is refused. Returns (stored files,
    refusals {status: count}, largest stored file)."""
    lock = threading.Lock()
    stored, refusals = [], {}

    def client(i):
        base = targets[i % len(targets)]
        for attempt in range(200):
            body, content_type = multipart([(f"large-{i}-{attempt}.png", "image/png", picture)])
            try:
                status, answer = send_file(base, token, body, content_type)
            except OSError as err:
                status, answer = f"error {err.__class__.__name__}", None
            with lock:
                if status == 200:
                    stored.extend(answer or [])
                    continue
                refusals[status] = refusals.get(status, 0) + 1
            return

    workers = [threading.Thread(target=client, args=(i,)) for i in range(threads)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    return stored, refusals


def check_quota(label, targets, cleanup_base, token, quota_mb, admin, threads):
    """The shared account fills its quota with large pictures of random
    pixels, `threads` uploads at a time: what is stored (as the server
    counts it: the file and its formats) stays within the quota and one
    file, every refusal is the quota's 413, and the quota was reached. The
    files are deleted again as the super admin, which frees the quota."""
    picture = noise_png(2600)
    quota = quota_mb * MB
    started = time.monotonic()
    stored, refusals = fill_quota(targets, token, picture, threads)
    seconds = time.monotonic() - started
    total = sum(stored_bytes(f) for f in stored)
    largest = max([stored_bytes(f) for f in stored] or [0])
    ok = (stored and total <= quota + largest and total > quota - len(picture) - largest
          and set(refusals) == {413})
    report(ok, f"{label}quota of {quota_mb} MB, {threads} uploads at a time of {len(picture) / MB:.0f} MB pictures "
               f"to {len(targets)} server(s): {len(stored)} stored, {total / MB:.1f} MB as stored (largest "
               f"{largest / MB:.1f} MB), refusals {refusals}, {seconds:.1f} s")
    # With the quota full, a large body is refused before it is read (behind
    # nginx too, which asks an instance with the headers alone).
    started = time.monotonic()
    status, sent, head = send_body(cleanup_base, "/api/upload", {
        "Content-Type": "multipart/form-data; boundary=x", "Authorization": f"Bearer {token}"}, 40 * MB)
    seconds = time.monotonic() - started
    report(status == 413 and sent < 16 * MB and seconds < 2 and "application/json" in head,
           f"{label}quota full: a 40 MB upload answered {status} after {sent / MB:.1f} MB sent, {seconds:.2f} s")
    freed = 0
    if admin:
        for file in stored:
            status, _, _ = request(cleanup_base, "DELETE", f"/upload/files/{file['id']}",
                                   headers={"Authorization": f"Bearer {admin}"})
            freed += status == 200
        status, body = upload(cleanup_base, token, [("after.png", "image/png", png())])
        report(status == 200 and freed == len(stored),
               f"{label}quota: {freed} of {len(stored)} files deleted by the admin; an upload after it: {status}")


def send_file(base, token, body, content_type):
    """POSTs a prepared multipart body; returns (status, stored files) on an
    answer after the whole body, or (status, bytes sent) when it was cut."""
    headers = {"Content-Type": content_type, "Authorization": f"Bearer {token}"}
    parsed = urllib.parse.urlsplit(base)
    conn = http.client.HTTPConnection(parsed.hostname, parsed.port, timeout=120)
    try:
        conn.putrequest("POST", "/api/upload")
        for k, v in {**headers, "Content-Length": str(len(body))}.items():
            conn.putheader(k, v)
        conn.endheaders()
        sent = 0
        try:
            for at in range(0, len(body), MB):
                conn.sock.sendall(body[at:at + MB])
                sent = at + MB
                ready, _, _ = select.select([conn.sock], [], [], 0)
                if ready:
                    break
        except (BrokenPipeError, ConnectionResetError):
            pass
        reply = conn.getresponse()
        data = reply.read()
        if reply.status == 200:
            return 200, as_json(data)
        return reply.status, min(sent, len(body))
    finally:
        conn.close()


def scaled_run_dir(args):
    """The scaled set-up's run folder: beside --server-dir, the test server
    folder whose url is --scaled-url (tests/attack/attacklib.py)."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import attacklib
    return attacklib.scaled_dir(argparse.Namespace(scaled_dir=args.scaled_dir, scaled_url=args.scaled_url,
                                                   server_dir=args.server_dir))


def instance_ports(run):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import attacklib
    return [port for port, _ in attacklib.instances(run).values()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--server-dir", required=True)
    parser.add_argument("--scaled-url")
    parser.add_argument("--scaled-dir")
    args = parser.parse_args()
    base = args.url.rstrip("/")
    config = deployment()
    (visitor_name, visitor_password), (curator_name, curator_password) = accounts(config)
    print(f"# uploads against {base} (shared account {visitor_name}, curator {curator_name})", flush=True)

    visitor = login(base, visitor_name, visitor_password)
    curator = login(base, curator_name, curator_password) if curator_name != visitor_name else visitor
    admin = admin_login(base, config.get("admin_email", ""), config.get("admin_password", ""))

    check_polyglots(base, f"shared account {visitor_name}", visitor)
    if curator_name != visitor_name:
        check_polyglots(base, f"curator {curator_name}", curator)
    check_pixel_bomb(base, visitor, server_pids(args.server_dir))
    check_parallel_pictures(base, visitor, server_pids(args.server_dir))
    check_files_per_request(base, f"shared account {visitor_name}", visitor, 2)
    if curator_name != visitor_name:
        check_files_per_request(base, f"curator {curator_name}", curator, 6)
    # Well-formed chunks around pixels that do not decode: the upload plugin throws mid-request.
    status, body = upload(base, visitor, [("broken.png", "image/png", png(pixels=os.urandom(512)))])
    report(status == 400, f"a PNG whose pixels do not decode: {status} ({error_message(body)[:60]})")
    check_anonymous_body(base, "")
    quota_mb = int(os.environ.get("VESK_UPLOAD_QUOTA_SHARED_MB") or 200)
    check_quota("", [base], base, visitor, quota_mb, admin, threads=2)

    # Every refused, cut or stored upload above left its temporary files behind in no folder.
    left = []
    for root, _, names in os.walk(os.path.join(args.server_dir, "run", "tmp")):
        left += [os.path.join(root, n) for n in names if n != ".vesk-server-tmp"]
    report(not left, f"temporary files left by the uploads above: {len(left)} {left[:3] if left else ''}".rstrip())

    if args.scaled_url:
        scaled = args.scaled_url.rstrip("/")
        token = login(scaled, visitor_name, visitor_password)
        check_polyglots(scaled, f"scaled, shared account {visitor_name}", token)
        check_anonymous_body(scaled, "scaled: ")
        # Parallel uploads straight to both instances (and through the proxy):
        # the quota is one account's, whichever instance takes the upload.
        run = scaled_run_dir(args)
        targets = [f"http://127.0.0.1:{port}" for port in instance_ports(run)] if run else []
        report(len(targets) >= 2, f"scaled: the instances found: {len(targets)} ({run})")
        scaled_admin = admin_login(scaled, config.get("admin_email", ""), config.get("admin_password", ""))
        check_quota("scaled: ", targets + [scaled], scaled, token, quota_mb, scaled_admin, threads=6)

    print(f"{results['passed']} passed, {results['failed']} failed", flush=True)
    return 0 if results["failed"] == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as err:  # a broken attack must show, not pass silently
        print(f"FAIL the upload attacks stopped: {err!r}")
        print(f"{results['passed']} passed, {results['failed'] + 1} failed")
        sys.exit(1)
