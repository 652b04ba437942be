#!/usr/bin/env python3
"""Runs the scripted tour (tests/tour/tour.vesk) in one of the programs
against the story server and reads every line it writes, stdout and stderr:

- neither the story server's password nor any access token (a JWT) shows;
- "***" shows only where a secret was masked (a jwt or password member, a
  password field, an Authorization header), never inside ordinary text;
- the tour did what it says: every "# visit SCENE" of the script was
  loaded, the story list and the story arrived, the creation form and the
  test panel's buttons got their answers.

usage: check_tour.py [--xvfb] [--out DIR] PROGRAM

The server is VESK_STORY_SERVER_URL only, never the deployment's default
address: the tour adds two stories, which must not land on a server someone
works with. The password is the deployment configuration's (VESK_CONFIG or
config/deployment.json; VESK_STORY_PASSWORD overrides). Without that
variable or a server answering there, the check is skipped (exit 77) unless
VESK_REQUIRE_STORY_SERVER=1. The program runs in a data directory of its
own, removed at the end; with --out its output is kept there as tour.log.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOUR = os.path.join(ROOT, "tests", "tour", "tour.vesk")
SKIP = 77

# Header and payload of a JSON Web Token: base64url of '{"'.
JWT = re.compile(r"eyJ[A-Za-z0-9_-]{4,}\.eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}")
# Where a mask belongs: right after a secret's name.
MASK_PLACES = re.compile(r'(?:"(?:jwt|password|authorization)"\s*:\s*"|(?:^|[&?\s])password=|'
                         r"(?:^|\s)authorization\s*:\s)$", re.IGNORECASE)


def deployment():
    path = os.environ.get("VESK_CONFIG") or os.path.join(ROOT, "config", "deployment.json")
    try:
        with open(path, encoding="utf-8") as f:
            config = json.load(f)
    except FileNotFoundError:
        config = {}
    url = os.environ.get("VESK_STORY_SERVER_URL", "")
    password = os.environ.get("VESK_STORY_PASSWORD") or config.get("story_password") or ""
    # The curator the tour signs in as (scripts/test.sh exports it; else the config's).
    curator = (os.environ.get("VESK_TEST_CURATOR_USERNAME")
               or config.get("app_curator_username") or config.get("story_username") or "",
               os.environ.get("VESK_TEST_CURATOR_PASSWORD")
               or config.get("app_curator_password") or config.get("story_password") or "")
    return url.rstrip("/"), password, curator


def server_answers(url):
    try:
        with urllib.request.urlopen(url + "/_health", timeout=3) as r:
            return r.status < 400
    except OSError:
        return False


def visits(script):
    return [m.group(1) for m in re.finditer(r"^# visit (\S+)\s*$", script, re.MULTILINE)]


def masked_fragments(line):
    """The places of "***" that do not follow a secret's name."""
    bad = []
    for m in re.finditer(r"\*\*\*", line):
        if not MASK_PLACES.search(line[: m.start()]):
            bad.append(line[max(0, m.start() - 30): m.end() + 30])
    return bad


def check(lines, passwords, script):
    problems = []
    for n, line in enumerate(lines, 1):
        if any(p and p in line for p in passwords):
            problems.append("line %d holds a password" % n)
        if JWT.search(line):
            problems.append("line %d holds a token: %s" % (n, JWT.sub("<token>", line)[:200]))
        for fragment in masked_fragments(line):
            problems.append("line %d has a masked fragment in ordinary text: ...%s..." % (n, fragment))

    text = "\n".join(lines)
    for scene in visits(script):
        if not re.search(r"\[scene\] %s$" % re.escape(scene), text, re.MULTILINE):
            problems.append("the tour never reached the scene %s" % scene)
    expected = [
        ("the curator signed in", "[info] Curator signed in: "),
        ("a scene used the curator's sign-in", "[info] Signed in as curator "),
        ("the visitor's login succeeded", "[info] Strapi Login Successful."),
        ("the story list arrived", '[info] Response: {"data":[{"id":'),
        ("story 1 was opened", "[info] Item 1 clicked"),
        ("the creation form created its story", '"title":"Tour story"'),
        ("the panel listed the stories", '[info] All stories response: {"data":['),
        ("the panel listed the stories of a tag", '[info] All stories by tag response: {"data":['),
        ("the panel got the related stories", "[info] Related Stories JSON: ["),
        ("the panel asked around a place", "[info] GetStoriesByLocation response: {"),
        ("the panel's update of a missing story failed for good", "[info] SetStory response: \n"),
        ("the panel created its story", '[info] Story creation response: {"data":{"id":'),
    ]
    for what, needle in expected:
        if needle not in text + "\n":
            problems.append("not seen: %s (%r)" % (what, needle.strip()))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--xvfb", action="store_true", help="run the program under xvfb-run")
    parser.add_argument("--out", help="keep the program's output in DIR/tour.log")
    args = parser.parse_args()

    url, password, curator = deployment()
    if not url or not server_answers(url):
        message = "no story server answers at %s" % url if url else "VESK_STORY_SERVER_URL is not set"
        if os.environ.get("VESK_REQUIRE_STORY_SERVER") == "1":
            print("tour: FAIL: " + message)
            return 1
        print("tour: skipped: " + message)
        return SKIP

    with open(TOUR, encoding="utf-8") as f:
        script = f.read()
    data = tempfile.mkdtemp(prefix="vesk-tour-")
    try:
        command = [os.path.abspath(args.program), "--data-dir", data, "--script", TOUR]
        if args.xvfb:
            command = ["xvfb-run", "-a", "-s", "-screen 0 1080x1920x24"] + command
        env = dict(os.environ, VESK_STORY_SERVER_URL=url, VESK_TEST_CURATOR_USERNAME=curator[0],
                   VESK_TEST_CURATOR_PASSWORD=curator[1])
        # From the repository's root: the script picks a packaged picture by its relative path.
        run = subprocess.run(command, cwd=ROOT, env=env, capture_output=True, timeout=600)
    finally:
        shutil.rmtree(data, ignore_errors=True)
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    lines = out.splitlines() + err.splitlines()
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        with open(os.path.join(args.out, "tour.log"), "w", encoding="utf-8") as f:
            f.write(out + err)

    problems = [] if run.returncode == 0 else ["%s exited with status %d" % (args.program, run.returncode)]
    problems += check(lines, [password, curator[1]], script)
    if problems:
        for p in problems:
            print("tour: FAIL: " + p)
        print("--- last lines:")
        print("\n".join(lines[-30:]))
        return 1
    print("tour: PASS: %d scenes, %d lines, no password, no token, no masked fragment in ordinary text"
          % (len(visits(script)), len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
