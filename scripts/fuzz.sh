#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" CMake preset, clang) and runs each
# for a bounded time over a copy of its seed corpus, fuzz/corpus/<name>/, so
# the run does not add files to the repository. Each run starts by running
# every input of the corpus, earlier findings included. Fails when a target
# crashes, hangs, leaks or runs out of memory; the input that did it is kept
# and named.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 30 s each; all of fuzz/*.cpp)
#
# VESK_FUZZ_JOBS targets run at once (default 4), so the whole run takes
# about SECONDS x (targets / jobs). VESK_FUZZ_BUILD_DIR builds somewhere other
# than the preset's build-fuzz/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in "$root"/fuzz/*.cpp; do
    [[ -e "$src" ]] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets in fuzz/" >&2
  exit 1
fi

cd "$root"
build_dir="${VESK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
# An existing build directory keeps its configuration (and re-runs CMake by
# itself when needed); a new one is configured from the preset.
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake --preset fuzz -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j "${VESK_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

jobs="${VESK_FUZZ_JOBS:-4}"
if ! [[ "$jobs" =~ ^[0-9]+$ ]] || ((jobs == 0)); then
  echo "fuzz: VESK_FUZZ_JOBS must be a positive number" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-fuzz.XXXXXX")"
run_target() {  # run_target NAME: its log and exit status stay in $work/NAME/
  local name="$1" corpus="$work/$1/corpus" artifacts="$work/$1/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [[ -d "$root/fuzz/corpus/$name" ]]; then cp -R "$root/fuzz/corpus/$name/." "$corpus/"; fi
  local status=0
  "$build_dir/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$work/$name/log" 2>&1 || status=$?
  echo "$status" >"$work/$name/status"
}

echo "fuzz: ${#targets[@]} target(s), ${seconds}s each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait || true

failed=()
for name in "${targets[@]}"; do
  if [[ "$(cat "$work/$name/status" 2>/dev/null)" == 0 ]]; then
    echo "fuzz: $name: $(grep -E '^stat::number_of_executed_units' "$work/$name/log" | sed 's/.*: *//') runs," \
      "$(grep -E '^stat::average_exec_per_sec' "$work/$name/log" | sed 's/.*: *//')/s"
  else
    tail -n 40 "$work/$name/log"
    echo "fuzz: $name FAILED; input kept in $work/$name/artifacts, log in $work/$name/log" >&2
    failed+=("$name")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzz: failures in ${failed[*]}" >&2
  exit 1
fi
rm -rf "$work"
echo "fuzz: all ${#targets[@]} target(s) ran ${seconds}s without a finding"
