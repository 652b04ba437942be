#!/usr/bin/env python3
"""About 1,000 slow connections against the scaled set-up's proxy: half of
them say nothing, half send a request's headers a few bytes a second and
never finish. Meanwhile /_health must keep answering within a few seconds,
and the proxy must cut the slow connections itself within seconds. Bounded:
about 20 s, every socket closed at the end.

usage: flood_attack.py --url URL --server-dir DIR [--scaled-url URL]
(the flood goes to --scaled-url, or to --url when that is a scaled set-up)
Last line: "N passed, M failed"."""
import http.client
import json
import os
import resource
import socket
import sys
import threading
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attacklib import arguments, check, figure, finish, request

CONNECTIONS = 1000
FLOOD_SECONDS = 14       # longer than the proxy's header time-out (5 s)
HEALTH_LIMIT = 3.0       # seconds an answer to /_health may take meanwhile
CUT_WITHIN = 10.0        # seconds by which the proxy must have cut the slow ones


def health(base, timeout):
    started = time.monotonic()
    try:
        with urllib.request.urlopen(base + "/_health", timeout=timeout) as r:
            ok = r.status == 204
    except Exception:
        ok = False
    return ok, time.monotonic() - started


BURST_ADDRESS = "127.0.0.9"  # a loopback address of its own: the run's other clients keep their share
BURST_THREADS = 16
BURST_LIMIT = 6000           # requests at most; the proxy allows a burst of 2000 over 200 a second


def burst(address):
    """Requests from BURST_ADDRESS as fast as they go until the proxy refuses
    them: (requests sent, the first refusal's status, headers and body)."""
    sent, refusal, lock, stop = [0], [], threading.Lock(), threading.Event()

    def client():
        connection = http.client.HTTPConnection(*address, timeout=10, source_address=(BURST_ADDRESS, 0))
        try:
            while not stop.is_set():
                with lock:
                    if sent[0] >= BURST_LIMIT:
                        return
                    sent[0] += 1
                connection.request("GET", "/api/stories?pagination[limit]=1")
                answer = connection.getresponse()
                body = answer.read()
                if answer.status == 429:
                    with lock:
                        if not refusal:
                            refusal.append((answer.status, dict(answer.getheaders()), body))
                    stop.set()
        except OSError:
            stop.set()
        finally:
            connection.close()

    threads = [threading.Thread(target=client) for _ in range(BURST_THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sent[0], refusal[0] if refusal else None


def check_burst(target, address):
    sent, refusal = burst(address)
    status, headers, body = refusal or (None, {}, b"")
    try:
        error = json.loads(body).get("error", {})
    except ValueError:
        error = {}
    check("a burst from one address is refused past its share: 429 in the JSON error shape with Retry-After",
          status == 429 and error.get("status") == 429 and bool(error.get("message"))
          and headers.get("Retry-After", "").isdigit() and headers.get("Content-Type", "").startswith("application/json"),
          "%d sent, %s %r %r" % (sent, status, headers.get("Content-Type"), body[:120]))
    other = request(target + "/api/stories?pagination[limit]=1").status
    check("another address keeps its share meanwhile", other not in (429, None), str(other))
    figure("a burst from one address: refused (429) after %d requests" % sent)


def main():
    opts = arguments(__doc__)
    target = opts.scaled_url or (opts.url if os.path.isdir(os.path.join(opts.server_dir, "run", "scaled")) else None)
    if not target:
        print("note: no scaled set-up given (--scaled-url): nothing to flood")
        return finish()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = min(hard, CONNECTIONS + 256) if hard != resource.RLIM_INFINITY else CONNECTIONS + 256
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    parts = urllib.parse.urlsplit(target)
    address = (parts.hostname, parts.port)

    ok, took = health(target, 5)
    check("/_health answers before the flood", ok, "%.2f s" % took)

    sockets, opened_at = [], time.monotonic()
    for i in range(min(CONNECTIONS, want - 64)):
        try:
            s = socket.create_connection(address, timeout=2)
        except OSError:
            break
        s.setblocking(False)
        if i % 2:
            try:
                s.send(b"GET /api/stories HTTP/1.1\r\nHost: flood\r\n")
            except OSError:
                pass
        sockets.append([s, i % 2 == 1, None])  # socket, slow-header, time the proxy closed it
    check("about 1,000 connections opened", len(sockets) >= CONNECTIONS * 0.95, "%d" % len(sockets))

    probes, stop = [], threading.Event()

    def probe():
        while not stop.is_set():
            probes.append(health(target, HEALTH_LIMIT + 2))
            stop.wait(0.5)

    prober = threading.Thread(target=probe)
    prober.start()
    deadline = opened_at + FLOOD_SECONDS
    while time.monotonic() < deadline:
        now = time.monotonic()
        for entry in sockets:
            s, slow, closed = entry
            if closed is not None:
                continue
            try:
                # Anything back (a 408, or the end of the stream) means the proxy cut it:
                # these requests never finish.
                s.recv(4096)
                entry[2] = now - opened_at
                continue
            except BlockingIOError:
                pass
            except OSError:
                entry[2] = now - opened_at
                continue
            if slow:
                try:
                    s.send(b"X-a: b\r\n")
                except BlockingIOError:
                    pass
                except OSError:
                    entry[2] = now - opened_at
        time.sleep(1.0)
    stop.set()
    prober.join()
    for s, _, _ in sockets:
        s.close()

    answered = [t for ok, t in probes if ok]
    worst = max((t for _, t in probes), default=0.0)
    check("/_health answered every time during the flood, within %.0f s" % HEALTH_LIMIT,
          probes and len(answered) == len(probes) and worst <= HEALTH_LIMIT,
          "%d of %d answered, slowest %.2f s" % (len(answered), len(probes), worst))
    cut = [c for _, _, c in sockets if c is not None]
    check("the proxy cut the slow connections within %.0f s" % CUT_WITHIN,
          len(cut) == len(sockets) and max(cut, default=0) <= CUT_WITHIN,
          "%d of %d cut, last after %.1f s" % (len(cut), len(sockets), max(cut, default=0)))
    ok, took = health(target, 5)
    check("/_health answers after the flood", ok, "%.2f s" % took)
    check_burst(target, address)
    figure("%d slow connections: /_health answered %d of %d probes, slowest %.2f s; all cut after %.1f s at most"
           % (len(sockets), len(answered), len(probes), worst, max(cut, default=0)))
    return finish()


if __name__ == "__main__":
    sys.exit(main())
