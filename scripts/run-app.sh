#!/usr/bin/env bash
# Installs what is needed, builds (the web app too, with scripts/build-web.sh),
# starts the local story server and the stand-ins of standins/ on their dev
# ports (both stay running: server/scripts/stop.sh and scripts/standins.sh
# stop end them), prints the web app's address (/app/ of the story server)
# and opens the app against them: the desktop app in a window when there is
# a display (or under Xvfb when asked), else the headless runner for ten
# virtual seconds. Extra arguments go to the app.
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
# The web app (build-web/app/), which the story server serves at /app/.
if [[ -x scripts/build-web.sh ]]; then
  { scripts/build-web.sh && node web/stage.mjs build-web/app --precompress; } ||
    echo "run-app: the web build failed; /app/ serves what build-web/app/ holds"
else
  echo "run-app: scripts/build-web.sh is not there yet: no web build (/app/ says so)"
fi
# The stand-ins first: the story server gives their addresses to the web app.
standins="$(scripts/standins.sh start --dev)"
eval "$standins"
server/scripts/start.sh "${server_args[@]}"
server_url="$(node server/lib/deployment.js url)"
server_host="$(node server/lib/deployment.js host)"
echo "run-app: the web app: $server_url/app/"
case "$server_host" in
  127.*|localhost|::1|\[::1\])
    echo "run-app: the story server listens on this machine only; for a phone on the same network, start it on"
    echo "         this machine's network address: VESK_STORY_SERVER_URL=http://ADDRESS:60000 (addresses: $(hostname -I 2>/dev/null | xargs))"
    ;;
  0.0.0.0)
    for address in $(hostname -I 2>/dev/null); do
      [[ "$address" == *:* ]] || echo "run-app: a phone on the same network opens http://$address:$(node server/lib/deployment.js port)/app/"
    done
    ;;
  *) echo "run-app: a phone on the same network opens $server_url/app/" ;;
esac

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
