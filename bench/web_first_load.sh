#!/usr/bin/env bash
# The web app's first load (bench/web_first_load.mjs): bytes as served and
# time to the page's "ready" signal on loopback, median of VESK_BENCH_RUNS
# (5) cold loads in Chromium; with the real app also the home screen's frame
# p50/p99 in the browser. The app: build-web/app/ when built, else the
# browser test's stand-in page (the row says so). Against a story server of
# its own (server/scripts/test-server.sh, free port, removed at the end), or
# --url URL of one that serves the real app. VESK_WEB_APP=DIR measures a
# build in another folder.
#
# usage: bench/web_first_load.sh [--url URL] [--tsv]
#   --tsv   rows as scripts/bench.sh collects them (figure, ours, baseline,
#           ratio, goal, tab-separated); else a small table
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
url=""
tsv=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --url) url="$2"; shift 2 ;;
    --tsv) tsv=1; shift ;;
    *) sed -n '11,13p' "$0" >&2; exit 2 ;;
  esac
done

# playwright-core, as the browser test installs it.
(cd "$ROOT/tests/e2e/web" && want="$({ cat package-lock.json; node -v; } | sha256sum | cut -d' ' -f1)" &&
  if [[ ! -f node_modules/.vesk-lock-hash || "$(cat node_modules/.vesk-lock-hash)" != "$want" ]]; then
    npm ci --no-audit --no-fund --loglevel=error >&2 && echo "$want" > node_modules/.vesk-lock-hash
  fi)

work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-web-bench.XXXXXX")"
started=0
cleanup() {
  [[ $started -eq 0 ]] || "$ROOT/server/scripts/test-server.sh" stop "$work/server" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

app_dir="$ROOT/build-web/app"
if [[ -n "${VESK_WEB_APP:-}" ]]; then app_dir="$(realpath -m "$VESK_WEB_APP")"; url=""; fi
if [[ -f "$app_dir/vesk.wasm" ]]; then
  export VESK_WEB_REAL=1
  node "$ROOT/web/stage.mjs" "$app_dir" --precompress >&2
else
  export VESK_WEB_REAL=0
  url=""
  app_dir="$work/app"
  echo "web bench: no web build in build-web/app/; measuring the stand-in page" >&2
  "$ROOT/tests/e2e/web/make_standin_app.sh" "$app_dir" >&2
fi
if [[ -z "$url" ]]; then
  url="$(VESK_WEB_APP_DIR="$app_dir" "$ROOT/server/scripts/test-server.sh" start "$work/server" 2>"$work/server.log")" ||
    { cat "$work/server.log" >&2; exit 1; }
  started=1
fi
# The story list answer read natively, in this run, by the release build's
# bench_story_list_read (scripts/bench.sh builds it); the page reads the same text.
reader="$ROOT/build/bin/bench_story_list_read"
if [[ $VESK_WEB_REAL -eq 1 && -x "$reader" ]]; then
  native="$("$reader" --write-answer "$work/answer.json")" || { echo "web bench: $reader failed" >&2; exit 1; }
  export VESK_STORY_ANSWER="$work/answer.json" VESK_NATIVE_READ_MS="${native#*$'\t'}"
else
  echo "web bench: no $reader (cmake --build --preset release): the story list read is not compared" >&2
fi
VESK_WEB_BASE="$url" node "$ROOT/bench/web_first_load.mjs" >"$work/rows.tsv"
if [[ $tsv -eq 1 ]]; then
  cat "$work/rows.tsv"
else
  echo "| figure | ours | baseline | ratio | goal |"
  echo "|---|---|---|---|---|"
  while IFS=$'\t' read -r figure ours baseline ratio goal; do
    echo "| $figure | $ours | $baseline | $ratio | $goal |"
  done <"$work/rows.tsv"
fi
