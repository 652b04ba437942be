#!/usr/bin/env bash
# The AR scenes' frame times in the browser under the emulated WebXR runtime:
# runs the browser AR test (tests/e2e/web/xr_e2e.sh, its own story server and
# stand-ins) and turns the frame times it kept (the app's part of each
# session frame: update and drawing; the whole session callback, with
# reading the runtime's poses, planes and anchors) into rows: per scene, the
# p99 against the median, and the app's part against the whole frame. Also
# the hosted anchor's error after it was resolved in a new page.
#
# usage: bench/web_ar_frames.sh [--tsv]
#   --tsv   rows as scripts/bench.sh collects them (figure, ours, baseline,
#           ratio, goal, tab-separated); else a small table
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tsv=0
[[ "${1:-}" == "--tsv" ]] && tsv=1
work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-ar-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
VESK_E2E_OUT="$work/shots" VESK_XR_FIGURES="$work/figures.json" "$ROOT/tests/e2e/web/xr_e2e.sh" >"$work/test.log" 2>&1 ||
  { tail -n 30 "$work/test.log" >&2; echo "web AR bench: the browser AR test failed" >&2; exit 1; }
node - "$work/figures.json" >"$work/rows.tsv" <<'JS'
const figures = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const ms = (n) => `${n.toFixed(1)} ms`;
const label = 'web app AR (emulated WebXR, SwiftShader)';
for (const [scene, f] of Object.entries(figures)) {
  if (typeof f !== 'object') continue;
  console.log([`${label}, ${scene}: app part p99 vs p50 (${f.frames} frames)`, ms(f.app_p99_ms), ms(f.app_p50_ms),
    (f.app_p99_ms / f.app_p50_ms).toFixed(2), '-'].join('\t'));
  console.log([`${label}, ${scene}: whole frame p99 vs p50`, ms(f.whole_p99_ms), ms(f.whole_p50_ms),
    (f.whole_p99_ms / f.whole_p50_ms).toFixed(2), '-'].join('\t'));
  console.log([`${label}, ${scene}: app part p50 vs whole frame p50`, ms(f.app_p50_ms), ms(f.whole_p50_ms),
    (f.app_p50_ms / f.whole_p50_ms).toFixed(2), '-'].join('\t'));
}
if (typeof figures.anchor_round_trip_m === 'number') {
  console.log([`${label}: hosted anchor resolved in a new page, error (simulated store)`,
    `${figures.anchor_round_trip_m.toFixed(3)} m`, '0.05 m', (figures.anchor_round_trip_m / 0.05).toFixed(2), '<= 0.05 m'].join('\t'));
}
JS
if [[ $tsv -eq 1 ]]; then
  cat "$work/rows.tsv"
else
  echo "| figure | ours | baseline | ratio | goal |"
  echo "|---|---|---|---|---|"
  while IFS=$'\t' read -r figure ours baseline ratio goal; do
    echo "| $figure | $ours | $baseline | $ratio | $goal |"
  done <"$work/rows.tsv"
fi
