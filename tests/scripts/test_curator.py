#!/usr/bin/env python3
"""The curator account the tests write with: prints its "username" or its
"password" (the one asked for), from VESK_TEST_CURATOR_USERNAME /
VESK_TEST_CURATOR_PASSWORD when they are set (or the deployment's overrides
VESK_APP_CURATOR_USERNAME / _PASSWORD), else from the deployment config
($VESK_CONFIG or config/deployment.json): app_curator_username /
app_curator_password, or story_username / story_password on a config from
before the curator account.

usage: tests/scripts/test_curator.py username|password
"""
import json
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("username", "password"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    what = sys.argv[1]
    env = (os.environ.get("VESK_TEST_CURATOR_" + what.upper())
           or os.environ.get("VESK_APP_CURATOR_" + what.upper()))
    if env:
        sys.stdout.write(env)
        return 0
    with open(os.environ.get("VESK_CONFIG") or os.path.join(ROOT, "config", "deployment.json"), encoding="utf-8") as f:
        config = json.load(f)
    sys.stdout.write(config.get("app_curator_" + what) or config.get("story_" + what) or "")
    return 0


if __name__ == "__main__":
    sys.exit(main())
