#!/usr/bin/env bash
# The web build's first load: each file the page fetches before the app runs
# (index.html, vesk.js, vesk.wasm, vesk.data), raw, gzip -9 and brotli -q 11,
# and the totals; the budget is 6 MB compressed (brotli, as a browser asks for).
#
#   scripts/web-size.sh [APP_DIR]     (default: build-web/app)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="${1:-$ROOT/build-web/app}"
command -v brotli >/dev/null || { echo "web-size: brotli is not installed (scripts/install-deps.sh)" >&2; exit 1; }
budget=$((6 * 1000 * 1000))
total_raw=0 total_gz=0 total_br=0
printf '%-12s %10s %10s %10s\n' file raw gzip brotli
for f in index.html vesk.js vesk.wasm vesk.data; do
  [[ -f "$DIR/$f" ]] || { echo "web-size: no $DIR/$f (scripts/build-web.sh)" >&2; exit 1; }
  raw=$(stat -c %s "$DIR/$f")
  gz=$(gzip -9 -c "$DIR/$f" | wc -c)
  br=$(brotli -q 11 -c "$DIR/$f" | wc -c)
  printf '%-12s %10d %10d %10d\n' "$f" "$raw" "$gz" "$br"
  total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz)) total_br=$((total_br + br))
done
printf '%-12s %10d %10d %10d\n' total "$total_raw" "$total_gz" "$total_br"
if ((total_br > budget)); then
  echo "web-size: the first load is $total_br bytes with brotli, over the budget of $budget" >&2
  exit 1
fi
echo "web-size: first load $total_br bytes with brotli ($total_gz with gzip), within $budget"
