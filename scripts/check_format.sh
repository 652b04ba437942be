#!/usr/bin/env bash
# Checks that the C++ sources are formatted as the repository's .clang-format
# says (clang-format --dry-run -Werror): names each file that differs and
# exits 1 when one does. Third-party code (any third_party/ or vendor/
# folder) is left out; only files git knows are checked.
#
# usage: scripts/check_format.sh [--if-enforced] [FILE...]   (default: every C++ file)
#   --if-enforced  check only when .clang-format-enforced exists at the
#                  repository root (the formatting commit adds it); without
#                  it, say so and pass. scripts/test.sh --quick runs this.
# To format files: clang-format -i FILE...
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

if [[ "${1:-}" == "--if-enforced" ]]; then
  shift
  if [[ ! -f .clang-format-enforced ]]; then
    echo "format: not enforced yet (no .clang-format-enforced at the repository root)"
    exit 0
  fi
fi
command -v clang-format >/dev/null || { echo "format: clang-format is not installed (scripts/install-deps.sh)"; exit 1; }

files=("$@")
if ((${#files[@]} == 0)); then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' | grep -Ev '(^|/)(third_party|vendor)/')
fi
if ((${#files[@]} == 0)); then
  echo "format: no C++ files"
  exit 1
fi

# One clang-format per file (their messages would interleave), the files that differ named.
bad="$(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -I{} sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)"
if [[ -n "$bad" ]]; then
  echo "$bad" | sed 's/$/: not formatted as .clang-format says (clang-format -i FILE)/'
  echo "--- clang-format on the first of them:"
  clang-format --dry-run -Werror "$(head -n 1 <<<"$bad")" 2>&1 | head -n 8
  echo "format: $(wc -l <<<"$bad") of ${#files[@]} files differ from .clang-format"
  exit 1
fi
echo "format: all ${#files[@]} C++ files as .clang-format says"
