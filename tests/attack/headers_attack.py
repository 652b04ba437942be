#!/usr/bin/env python3
"""What the story server's headers give away or allow, tried from outside:

- CORS: a page of another origin gets no Access-Control-Allow-Origin, for a
  read or a preflighted PUT; the server's own origin does;
- no Strict-Transport-Security over plain HTTP, no X-Powered-By;
- the admin panel's pages allow no inline script;
- "forgot password" (the app's and the admin panel's) answers a known and an
  unknown address alike, and quickly (no mail is tried).

Loopback only. Python's standard library only.

usage: headers_attack.py --url URL --server-dir DIR [--scaled-url URL]
"""

import argparse
import http.client
import json
import os
import sys
import time
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
results = {"passed": 0, "failed": 0}


def report(ok, what):
    results["passed" if ok else "failed"] += 1
    print(f"{'ok  ' if ok else 'FAIL'} {what}", flush=True)


def request(base, method, path, body=None, headers=None):
    parsed = urllib.parse.urlsplit(base)
    assert parsed.hostname in ("127.0.0.1", "localhost", "::1"), "attacks run against loopback servers only"
    conn = http.client.HTTPConnection(parsed.hostname, parsed.port, timeout=30)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        reply = conn.getresponse()
        data = reply.read()
        return reply.status, {k.lower(): v for k, v in reply.getheaders()}, data
    finally:
        conn.close()


def check_server(base, label):
    own = base.rstrip("/")
    evil = "http://evil.example"
    _, read, _ = request(base, "GET", "/api/stories", headers={"Origin": evil})
    _, preflight, _ = request(base, "OPTIONS", "/api/stories/1", headers={
        "Origin": evil, "Access-Control-Request-Method": "PUT", "Access-Control-Request-Headers": "authorization"})
    _, mine, _ = request(base, "OPTIONS", "/api/stories/1", headers={
        "Origin": own, "Access-Control-Request-Method": "PUT"})
    leaked = [h.get("access-control-allow-origin") for h in (read, preflight) if h.get("access-control-allow-origin")]
    report(not leaked and mine.get("access-control-allow-origin") == own,
           f"{label}CORS: another origin gets {leaked or 'no Allow-Origin'} (read, PUT preflight); "
           f"the server's own gets {mine.get('access-control-allow-origin')}")

    _, admin, _ = request(base, "GET", "/admin")
    policy = admin.get("content-security-policy", "")
    scripts = next((d.strip() for d in policy.split(";") if d.strip().startswith("script-src ")), "")
    report("'unsafe-inline'" not in scripts and scripts != "",
           f"{label}admin panel: \"{scripts}\"")
    found = [h for h in ("strict-transport-security", "x-powered-by") if h in admin or h in read]
    report(not found, f"{label}over plain HTTP: {', '.join(found) or 'no Strict-Transport-Security, no X-Powered-By'}")

    config = json.load(open(os.environ.get("VESK_CONFIG") or os.path.join(REPO, "config", "deployment.json")))
    for route, known, status in (("/api/auth/forgot-password", config.get("curator_email") or "curator@vesk.local", None),
                                 ("/admin/forgot-password", config.get("admin_email") or "admin@vesk.local", None)):
        answers = []
        for email in (known, "nobody-here@example.org"):
            started = time.monotonic()
            st, _, body = request(base, "POST", route, json.dumps({"email": email}), {"Content-Type": "application/json"})
            answers.append((st, body, time.monotonic() - started))
        same = answers[0][:2] == answers[1][:2]
        quick = max(a[2] for a in answers) < 1.0
        report(same and quick and answers[0][0] < 300,
               f"{label}{route}: known address {answers[0][0]} {answers[0][1][:20]!r}, unknown {answers[1][0]} "
               f"{answers[1][1][:20]!r}, {max(a[2] for a in answers) * 1000:.0f} ms at most")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--server-dir", required=True)
    parser.add_argument("--scaled-url")
    parser.add_argument("--scaled-dir")
    args = parser.parse_args()
    check_server(args.url, "")
    if args.scaled_url:
        check_server(args.scaled_url, "scaled: ")
    print(f"{results['passed']} passed, {results['failed']} failed", flush=True)
    return 0 if results["failed"] == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as err:  # a broken attack must show, not pass silently
        print(f"FAIL the header attacks stopped: {err!r}")
        print(f"{results['passed']} passed, {results['failed'] + 1} failed")
        sys.exit(1)
