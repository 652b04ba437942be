#!/usr/bin/env bash
# Installs what is needed, builds, starts the local story server and the
# stand-ins of standins/ on their dev ports (both stay running:
# server/scripts/stop.sh and scripts/standins.sh stop end them) and opens
# the app against them: the desktop app in a window when there is a display
# (or under Xvfb when asked), else the headless runner for ten virtual
# seconds. Extra arguments go to the app.
#
# usage: scripts/run-app.sh [--headless] [--xvfb] [--scaled] [APP ARGS...]
#   --scaled  the story server's scaled set-up (server/scripts/start.sh --scaled)
# VESK_JOBS caps the build's parallel jobs (default: all cores).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

mode=auto
args=()
server_args=()
for a in "$@"; do
  case "$a" in
    --scaled) server_args+=(--scaled) ;;
    --headless) mode=headless ;;
    --xvfb) mode=xvfb ;;
    *) args+=("$a") ;;
  esac
done

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${VESK_JOBS:-$(nproc)}"
server/scripts/start.sh "${server_args[@]}"
standins="$(scripts/standins.sh start --dev)"
eval "$standins"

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
