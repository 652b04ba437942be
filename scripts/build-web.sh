#!/usr/bin/env bash
# Builds the app for the browser: the libraries (once per machine, see
# scripts/web-deps.sh), then the app core compiled to WebAssembly with the
# web platform, into build-web/app/ (index.html, vesk.js, vesk.wasm, vesk.data).
# Prints that folder's path last.
#
#   scripts/build-web.sh [-j N]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS=6
if [[ "${1:-}" == "-j" && -n "${2:-}" ]]; then JOBS=$2; fi
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
export VESK_WEB_JOBS="$JOBS"
command -v emcc >/dev/null || { echo "build-web: emcc not found: run scripts/install-deps.sh" >&2; exit 1; }

deps_file=$("$ROOT/scripts/web-deps.sh")
cd "$ROOT"
mkdir -p build-web
cmake --preset web -DVESK_WEB_DEPS_FILE="$deps_file" >build-web/configure.log 2>&1 ||
  { cat build-web/configure.log >&2; exit 1; }
cmake --build --preset web -j "$JOBS" --target vesk-web >&2
echo "$ROOT/build-web/app"
