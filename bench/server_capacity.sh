#!/usr/bin/env bash
# The story server's capacity under the app's traffic (bench/server_capacity.mjs):
# list queries a second at 1, 10 and 50 clients, the list query's p99 at 50
# clients, and ten phones opening Outdoor AR at once (the location query,
# then for each of its stories the story and its tag's related list), time
# to the last answer. On SQLite and on the scaled set-up (two instances on
# PostgreSQL behind nginx), each against the same set-up with the answer
# cache off (VESK_RESPONSE_CACHE_MB=0), a setting a deployment may choose.
# Each server of its own (server/scripts/test-server.sh), seeded with
# VESK_BENCH_STORIES (500) stories, the newest 50 pictured; the pairs run
# interleaved, VESK_BENCH_RUNS (3) times, the median taken.
#
# usage: bench/server_capacity.sh [--tsv] [--quick]
#   --tsv    rows as scripts/bench.sh collects them (figure, ours, baseline,
#            ratio, goal, tab-separated); else a small table
#   --quick  one run, 3 s a measurement (5 s otherwise)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tsv=0
runs="${VESK_BENCH_RUNS:-3}"
seconds=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --tsv) tsv=1; shift ;;
    --quick) runs=1; seconds=3; shift ;;
    *) sed -n '13,16p' "$0" >&2; exit 2 ;;
  esac
done
stories="${VESK_BENCH_STORIES:-500}"
tool="$ROOT/bench/server_capacity.mjs"

work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-capacity.XXXXXX")"
servers=()
cleanup() {
  local s
  for s in "${servers[@]}"; do "$ROOT/server/scripts/test-server.sh" stop "$work/$s" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$ROOT/server/scripts/install.sh" --quiet >&2
"$ROOT/server/scripts/build-admin.sh" --quiet >&2
declare -A url
for setup in sqlite scaled; do
  for cache in on off; do
    name="$setup-$cache"
    args=()
    [[ $setup == scaled ]] && args=(--scaled)
    budget=64
    [[ $cache == off ]] && budget=0
    echo "capacity: starting $name" >&2
    servers+=("$name")
    url[$name]="$(VESK_RESPONSE_CACHE_MB=$budget "$ROOT/server/scripts/test-server.sh" start "$work/$name" "${args[@]}" \
      2>>"$work/servers.log")"
    node "$tool" "${url[$name]}" seed "$stories" >/dev/null
  done
done

results="$work/results.jsonl"
: >"$results"
for ((r = 0; r < runs; ++r)); do
  for setup in sqlite scaled; do
    for clients in 1 10 50; do
      for cache in on off; do
        echo "capacity: run $((r + 1)), $setup, $clients clients, cache $cache" >&2
        echo "{\"setup\":\"$setup\",\"cache\":\"$cache\",\"what\":\"list$clients\",\"r\":$(node "$tool" "${url[$setup-$cache]}" list "$clients" "$seconds")}" >>"$results"
      done
    done
    for cache in on off; do
      echo "capacity: run $((r + 1)), $setup, ten phones, cache $cache" >&2
      echo "{\"setup\":\"$setup\",\"cache\":\"$cache\",\"what\":\"phones\",\"r\":$(node "$tool" "${url[$setup-$cache]}" phones 10)}" >>"$results"
    done
  done
done

python3 - "$results" "$tsv" "$stories" <<'PY'
import json, statistics, sys
path, tsv, stories = sys.argv[1], sys.argv[2] == "1", sys.argv[3]
results = [json.loads(line) for line in open(path)]
def med(setup, cache, what, key):
    values = [x["r"][key] for x in results if x["setup"] == setup and x["cache"] == cache and x["what"] == what]
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")
def ratio(a, b):
    return f"{a / b:.2f}" if b else "-"
def errors(setup, cache, what):
    return sum(x["r"]["errors"] for x in results if x["setup"] == setup and x["cache"] == cache and x["what"] == what)
rows = []
names = {"sqlite": "SQLite", "scaled": "scaled (2 instances, PostgreSQL, nginx)"}
goals = {"sqlite": 150, "scaled": 300}
for setup in ("sqlite", "scaled"):
    base = f"story server, {names[setup]}, {stories} stories"
    vs = " (answer cache on vs off)"
    for clients in (1, 10, 50):
        on, off = med(setup, "on", f"list{clients}", "rate"), med(setup, "off", f"list{clients}", "rate")
        note = "" if not errors(setup, "on", f"list{clients}") else f" [{errors(setup, 'on', f'list{clients}')} errors]"
        rows.append((f"{base}: list queries/s at {clients} client{'s' if clients > 1 else ''}{vs}{note}",
                     f"{on:.0f}/s", f"{off:.0f}/s", ratio(on, off), f">= {goals[setup]}/s" if clients > 1 else "-"))
    on, off = med(setup, "on", "list50", "p99"), med(setup, "off", "list50", "p99")
    rows.append((f"{base}: list query p99 at 50 clients{vs}", f"{on:.1f} ms", f"{off:.1f} ms", ratio(on, off), "< 250 ms"))
    on, off = med(setup, "on", "phones", "ms"), med(setup, "off", "phones", "ms")
    n = int(med(setup, "on", "phones", "requests"))
    note = "" if not errors(setup, "on", "phones") else f" [{errors(setup, 'on', 'phones')} errors]"
    rows.append((f"{base}: ten phones opening Outdoor AR at once ({n} requests), the last answer{vs}{note}",
                 f"{on / 1000:.2f} s", f"{off / 1000:.2f} s", ratio(on, off), "<= 2 s"))
for row in rows:
    print("\t".join(row) if tsv else "| " + " | ".join(row) + " |")
PY
