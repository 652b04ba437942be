#!/usr/bin/env bash
# Builds the release and measures everything the goals table holds, then
# prints that one table: figure, ours, baseline, ratio, goal. Each ratio
# comes from one run: a benchmark against its baseline (interleaved
# repetitions, medians), an AR frame's tail against its own median; a figure
# without a baseline a user could pick instead shows against its goal alone.
#
#   scripts/bench.sh [--frames N] [--runs R] [--quick]
#
# --frames: frames measured per tour stop and program (300); --runs: runs of
# each stop, the median taken (3); --quick: benchmarks with fewer repetitions,
# the story server's capacity (bench/server_capacity.sh) measured once.
# The tour is bench/tour/*.vesk in name order, each stop run in vesk-headless
# and in the window (vesk under Xvfb, at 540 x 960 and at 1080 x 1920)
# against a story server of its own (free port, temporary folder, 50 stories
# with a picture each) and the stand-ins; no frame of the window may pass
# 16.7 ms. A stop's first lines say what it is:
#   # tour: LABEL           its name in the table
#   # world: FILE           the simulated AR world (--world), from the repository
#   # ar: yes               the AR goal applies: p99 <= 1.5 x median
#   # arrival: yes          the story-list goal applies: no frame with more than 2 ms of app work
# The window's measured frames keep the frame cap (--bench-paced), so N
# frames span N/60 s as on a phone, whatever the scene does meanwhile (the
# story list's sign-in check, request and answer; a recording's pictures): a
# frame that would look as the last one is neither drawn nor presented, so
# unpaced frames of a still scene would pass in a blink. In the AR stops the
# camera sways a few degrees to and fro meanwhile (--bench-sway), as a phone
# in a hand does, so each of their frames is drawn.
# A new scene joins the tour with one more file there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
frames=300
runs=3
quick=0
while (($#)); do
  case "$1" in
    --frames) frames="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    *) sed -n '7,8p' "$0" >&2; exit 2 ;;
  esac
done

cd "$root"
bash scripts/install-deps.sh >/dev/null
jobs="${VESK_JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs" >/dev/null

work="$(mktemp -d /tmp/vesk-bench.XXXXXX)"
rows="$work/rows.tsv"
: >"$rows"
server_dir="$work/server"
cleanup() {
  server/scripts/test-server.sh stop "$server_dir" >/dev/null 2>&1 || true
  scripts/standins.sh stop --test "$work/standins" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- benchmarks ---------------------------------------------------------------
bench_args=()
((quick)) && bench_args=(--benchmark_repetitions=5)
for b in engine_frame story_parse camera_picture capture_encode http_engine ar_scene_frame; do
  echo "bench: $b" >&2
  build/bin/bench_$b "${bench_args[@]}" 2>/dev/null | grep '^row' | cut -f2- >>"$rows"
done

# --- the tour -----------------------------------------------------------------
echo "bench: story server and stand-ins" >&2
url="$(server/scripts/test-server.sh start "$server_dir" 2>"$work/server.log")"
eval "$(scripts/standins.sh start --test "$work/standins" 2>>"$work/server.log")"
export VESK_STORY_SERVER_URL="$url"
# Up to 50 published stories, the list's full answer, each added one with a
# cover picture drawn as the seed's are (server/src/bootstrap/pictures.js:
# 640 x 480, JPEG, every third PNG), uploaded through the API so the server
# makes its thumbnail and small formats.
python3 bench/seed_stories.py "$url" "$work/pictures"

# The median of a field over the runs' [bench] lines: field PREFIX KEY, e.g. frame_ms p99.
median_of() {  # file section key
  python3 - "$@" <<'PY'
import re, statistics, sys
path, section, key = sys.argv[1:]
values = []
for line in open(path):
    m = re.search(section + r" p50=\S+ p95=\S+ p99=\S+ max=\S+", line)
    if not m:
        continue
    fields = dict(kv.split("=") for kv in m.group(0).split()[1:])
    values.append(float(fields[key]))
print(f"{statistics.median(values):.4f}" if values else "nan")
PY
}

# One row of the table from two figures in milliseconds: each printed in ms,
# or in us below a millisecond, and their ratio. A figure that has no
# baseline a user could pick instead (a frame's tail, a budget) gives "-" for
# it: the row shows the figure against its goal alone.
row() {  # figure ours_ms baseline_ms|- goal
  python3 - "$@" >>"$rows" <<'PY'
import math, sys
figure, ours, goal = sys.argv[1], float(sys.argv[2]), sys.argv[4]
base = float("nan") if sys.argv[3] == "-" else float(sys.argv[3])
def show(ms):
    if math.isnan(ms): return "-"
    return f"{ms:.2f} ms" if ms >= 1 else f"{ms * 1000:.1f} us"
ratio = f"{ours / base:.2f}" if base > 0 and not math.isnan(ours + base) else "-"
print(f"{figure}\t{show(ours)}\t{show(base)}\t{ratio}\t{goal}")
PY
}
sum_of() { python3 -c "import sys; print(sum(float(a) for a in sys.argv[1:]))" "$@"; }

# Each stop in vesk-headless, then in the window at the default size and at a
# phone's 1080 x 1920.
programs=(headless "desktop 540x960" "desktop 1080x1920")
for stop in bench/tour/*.vesk; do
  label="$(sed -n 's/^# tour: //p' "$stop")"
  world="$(sed -n 's/^# world: //p' "$stop")"
  ar="$(sed -n 's/^# ar: //p' "$stop")"
  arrival="$(sed -n 's/^# arrival: //p' "$stop")"
  world_args=()
  [[ -n "$world" ]] && world_args=(--world "$root/$world")
  window_args=(--bench-paced)
  [[ "$ar" == yes ]] && window_args+=(--bench-sway)
  for program in "${programs[@]}"; do
    size="${program#desktop }"
    tag="${program// /-}"
    out="$work/$(basename "$stop" .vesk).$tag.txt"
    : >"$out"
    for ((r = 0; r < runs; ++r)); do
      echo "bench: $label, $program, run $((r + 1))" >&2
      data="$work/data-$tag-$r-$(basename "$stop" .vesk)"
      if [[ $program == headless ]]; then
        build/bin/vesk-headless --data-dir "$data" "${world_args[@]}" --script "$stop" --bench-frames "$frames" \
          2>>"$work/app.log" | grep '\[bench\]' >>"$out" || true
      else
        xvfb-run -a -s "-screen 0 1080x1920x24" build/bin/vesk --data-dir "$data" "${world_args[@]}" \
          --size "$size" "${window_args[@]}" --script "$stop" --bench-frames "$frames" 2>>"$work/app.log" |
          grep '\[bench\]' >>"$out" || true
      fi
    done
    measured="$(wc -l <"$out")"
    ((measured == runs)) || echo "bench: $label, $program: $measured of $runs runs measured (see $work/app.log)" >&2
    p50="$(median_of "$out" frame_ms p50)"
    p99="$(median_of "$out" frame_ms p99)"
    max="$(median_of "$out" frame_ms max)"
    app_p99="$(median_of "$out" app_ms p99)"
    app_max="$(median_of "$out" app_ms max)"
    if [[ $program == headless ]]; then
      name="$label (headless)"
    else
      name="$label (desktop ${size/x/ x })"
    fi
    ((measured == runs)) || name="$name [$measured of $runs runs]"
    if [[ "$arrival" == yes ]]; then
      row "$name: longest app part" "$app_max" - "<= 2 ms"
    fi
    if [[ $program == headless ]]; then
      row "$name: p99 frame" "$p99" - "-"
      continue
    fi
    if [[ "$ar" == yes ]]; then
      row "$name: p99 frame vs median" "$p99" "$p50" "<= 1.5x"
      # What the tail is made of: the app's part and the window's drawing and presenting.
      row "$name: p99 app part" "$app_p99" - "-"
      row "$name: p99 drawing and presenting" \
        "$(sum_of "$(median_of "$out" draw_ms p99)" "$(median_of "$out" present_ms p99)")" - "-"
    else
      row "$name: p99 frame" "$p99" - "-"
    fi
    row "$name: longest frame" "$max" - "<= 16.7 ms"
  done
done

# --- the web app --------------------------------------------------------------
echo "bench: the web app's first load" >&2
bench/web_first_load.sh --url "$url" --tsv >>"$rows" 2>>"$work/server.log" ||
  echo "bench: the web app's first load was not measured (see $work/server.log)" >&2
echo "bench: the web app's AR scenes on an emulated WebXR runtime" >&2
bench/web_ar_frames.sh --tsv >>"$rows" 2>>"$work/server.log" ||
  echo "bench: the web app's AR frames were not measured (see $work/server.log)" >&2

# --- the story server's capacity ----------------------------------------------
echo "bench: the story server's capacity" >&2
capacity_args=()
((quick)) && capacity_args=(--quick)
bench/server_capacity.sh --tsv "${capacity_args[@]}" >>"$rows" 2>>"$work/server.log" ||
  echo "bench: the story server's capacity was not measured (see $work/server.log)" >&2

# --- the table ----------------------------------------------------------------
cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo
echo "Machine: $cpu, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $(date -u +%Y-%m-%d)"
echo
echo "| figure | ours | baseline | ratio | goal |"
echo "|---|---|---|---|---|"
while IFS=$'\t' read -r figure ours baseline ratio goal; do
  echo "| $figure | $ours | $baseline | $ratio | $goal |"
done <"$rows"
