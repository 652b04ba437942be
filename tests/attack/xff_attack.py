#!/usr/bin/env python3
"""Password guesses that claim to come from elsewhere: 20 login guesses, each
with another X-Forwarded-For (and a made-up proxy secret), sent straight to
the single server and straight to a scaled set-up's instance, and through
its nginx. Each must be throttled after five (429 with Retry-After): only
the set-up's own nginx, with its secret, is believed about the client's
address. Through nginx, another loopback address (127.0.0.N) still has a
budget of its own, so the proxy's word does count.

usage: xff_attack.py --url URL --server-dir DIR [--scaled-url URL] [--scaled-dir DIR]
(the scaled set-up's folder: --scaled-dir, or the one beside DIR started at --scaled-url)
Last line: "N passed, M failed"."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attacklib import arguments, check, figure, finish, instances, post_form, scaled_dir

GUESSES = 20
ALLOWED = 5  # failed attempts a minute per address and name


def guesses(base, name, source=None):
    """The statuses of GUESSES guesses at `name`, each from a forged address."""
    out, retry = [], True
    for i in range(GUESSES):
        headers = {"X-Forwarded-For": "203.0.113.%d" % (i + 1), "X-Real-IP": "198.51.100.%d" % (i + 1),
                   "X-Vesk-Proxy-Secret": "%048x" % i}
        status, head = post_form(base, "/api/auth/local", {"identifier": name, "password": "guess-%d" % i},
                                 headers, source)
        out.append(status)
        if status == 429:
            retry = retry and any(k.lower() == "retry-after" for k in head)
    return out, retry


def throttled(what, base, name, source=None):
    statuses, retry = guesses(base, name, source)
    refused = statuses.count(429)
    check("%s: guesses with forged addresses are throttled after %d" % (what, ALLOWED),
          statuses[:ALLOWED] == [400] * ALLOWED and refused == GUESSES - ALLOWED and retry, str(statuses))
    figure("%s: %d of %d forged-address guesses refused (429)" % (what, refused, GUESSES))


def main():
    opts = arguments(__doc__)
    tag = os.getpid()
    throttled("single server, direct", opts.url, "xff-single-%d" % tag)
    run = scaled_dir(opts)
    if not run:
        print("note: no scaled set-up folder given (--scaled-dir): its instances are not attacked")
        return finish()
    ports = instances(run)
    check("the scaled set-up's instances are found", len(ports) >= 1, str(ports))
    for n, (port, _) in sorted(ports.items()):
        throttled("instance %d, direct" % n, "http://127.0.0.1:%d" % port, "xff-instance-%d-%d" % (n, tag))
    proxy = opts.scaled_url or (None if scaled_dir_is_single(opts) else opts.url)
    if proxy:
        throttled("through nginx", proxy, "xff-proxy-%d" % tag)
        # The proxy's own word counts: another loopback address, another budget.
        status, _ = post_form(proxy, "/api/auth/local", {"identifier": "xff-proxy-%d" % tag, "password": "x"},
                              source="127.0.0.%d" % (2 + tag % 200))
        check("through nginx another client address has a budget of its own", status == 400, "status %s" % status)
    return finish()


def scaled_dir_is_single(opts):
    """True when --url is the single server (its folder has no scaled set-up)."""
    return not os.path.isdir(os.path.join(opts.server_dir, "run", "scaled"))


if __name__ == "__main__":
    sys.exit(main())
