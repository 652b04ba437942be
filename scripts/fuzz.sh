#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" CMake preset, clang) and runs each
# for a bounded time over a copy of its seed corpus, fuzz/corpus/<name>/, so
# the run does not add files to the repository. Fails when a target crashes,
# hangs, leaks or runs out of memory; the input that did it is kept and named.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 30 s; all of fuzz/*.cpp)
#
# VESK_FUZZ_BUILD_DIR builds somewhere other than the preset's build-fuzz/.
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
cmake --build "$build_dir" --target "${targets[@]/#/fuzz_}"

work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-fuzz.XXXXXX")"
failed=()
for name in "${targets[@]}"; do
  corpus="$work/$name/corpus"
  artifacts="$work/$name/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [[ -d "$root/fuzz/corpus/$name" ]]; then cp -R "$root/fuzz/corpus/$name/." "$corpus/"; fi
  echo "fuzz: $name for ${seconds}s"
  if "$build_dir/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$work/$name/log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)' "$work/$name/log" || true
  else
    tail -n 40 "$work/$name/log"
    echo "fuzz: $name FAILED; input kept in $artifacts, log in $work/$name/log" >&2
    failed+=("$name")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzz: failures in ${failed[*]}" >&2
  exit 1
fi
rm -rf "$work"
echo "fuzz: all ${#targets[@]} target(s) ran ${seconds}s without a finding"
