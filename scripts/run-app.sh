#!/usr/bin/env bash
# Installs what is needed, builds, starts the local story server and opens
# the app against it: the desktop app in a window when there is a display
# (or under Xvfb when asked), else the headless runner for ten virtual
# seconds. Extra arguments go to the app.
#
# usage: scripts/run-app.sh [--headless] [--xvfb] [APP ARGS...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

mode=auto
args=()
for a in "$@"; do
  case "$a" in
    --headless) mode=headless ;;
    --xvfb) mode=xvfb ;;
    *) args+=("$a") ;;
  esac
done

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
server/scripts/start.sh

# The map services' stand-ins on their dev ports (config/deployment.json),
# left running like the story server; their data goes to standins/.dev/.
for conf in standins/*/standin.conf; do
  dir=$(dirname "$conf")
  name=$(basename "$dir")
  port=$(source "$conf" && echo "$DEV_PORT")
  if python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=1)' \
      "http://127.0.0.1:$port/health" 2>/dev/null; then
    continue
  fi
  mkdir -p "standins/.dev/$name"
  nohup "$dir/run" --port "$port" --data-dir "standins/.dev/$name" >"standins/.dev/$name/stand-in.log" 2>&1 &
  echo "run-app: stand-in $name on http://127.0.0.1:$port/"
done

if [[ $mode == auto ]]; then
  if [[ -x build/bin/vesk && -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    mode=desktop
  else
    mode=headless
    if [[ -x build/bin/vesk ]]; then
      echo "run-app: no display; running the headless app. For the window under Xvfb:"
      echo "  scripts/run-app.sh --xvfb --script tests/e2e/desktop_story.vesk"
    fi
  fi
fi

case $mode in
  desktop) exec build/bin/vesk "${args[@]}" ;;
  xvfb) exec xvfb-run -a -s "-screen 0 1080x1920x24" build/bin/vesk "${args[@]}" ;;
  headless) exec build/bin/vesk-headless "${args[@]}" ;;
esac
