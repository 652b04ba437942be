#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy (faults, not style:
# use after move, dangling views, narrowing conversions, ...) over the C++
# sources of the release build's compile database (build/compile_commands.json;
# build it first). Prints each finding and exits 1 when there is one.
#
# usage: scripts/check_tidy.sh [--changed [BASE]] [FILE...]
#   (default)  every source of the compile database: about 3 CPU-seconds a
#              file, some 300 files, so several minutes on a shared machine
#   --changed  only the sources that differ from BASE (default: where the
#              branch left main), a header through the source of its name;
#              scripts/test.sh runs this
# VESK_JOBS files at once (default: all cores).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
DB=build/compile_commands.json
[[ -f "$DB" ]] || { echo "tidy: no $DB (cmake --preset release first)"; exit 1; }
command -v clang-tidy >/dev/null || { echo "tidy: clang-tidy is not installed (scripts/install-deps.sh)"; exit 1; }

# The sources of the compile database, relative to the repository.
mapfile -t known < <(python3 -c 'import json, os, sys
root = sys.argv[2]
for e in json.load(open(sys.argv[1])):
    f = os.path.relpath(os.path.join(e["directory"], e["file"]), root)
    if not f.startswith(".."): print(f)' "$DB" "$ROOT" | sort -u)

files=()
if [[ "${1:-}" == "--changed" ]]; then
  base="${2:-}"
  if [[ -z "$base" ]]; then
    base="$(git merge-base HEAD main 2>/dev/null)" || { echo "tidy: no branch main to compare with; nothing checked"; exit 0; }
  fi
  mapfile -t changed < <({ git diff --name-only "$base" -- '*.cpp' '*.h'; git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } |
    sed 's/\.h$/.cpp/' | sort -u)
  mapfile -t files < <(comm -12 <(printf '%s\n' "${changed[@]}" | sort -u) <(printf '%s\n' "${known[@]}"))
  if ((${#files[@]} == 0)); then
    echo "tidy: no changed source since ${base:0:12}"
    exit 0
  fi
elif (($# > 0)); then
  files=("$@")
else
  files=("${known[@]}")
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
started=$SECONDS
# One clang-tidy per file, each into a log of its own (their output would
# interleave). The compile database is GCC's: clang does not know some of its
# warning options, and the build's -Werror (CI) must not turn clang's own
# warnings into errors; the findings of .clang-tidy are errors by themselves.
export TIDY_OUT="$out"
printf '%s\n' "${files[@]}" | nl -ba -w1 -s' ' | xargs -P "${VESK_JOBS:-$(nproc)}" -n 2 \
  sh -c 'clang-tidy --quiet -p build --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error "$1" \
    >"$TIDY_OUT/$0.log" 2>&1 || touch "$TIDY_OUT/$0.bad"'
bad=0
for f in "$out"/*.bad; do
  [[ -e "$f" ]] || continue
  bad=$((bad + 1))
  grep -v 'warnings generated' "${f%.bad}.log" | head -n 40
done
if ((bad > 0)); then
  echo "tidy: findings in $bad of ${#files[@]} files ($((SECONDS - started)) s)"
  exit 1
fi
echo "tidy: ${#files[@]} files without a finding ($((SECONDS - started)) s)"
