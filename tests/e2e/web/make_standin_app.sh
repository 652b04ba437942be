#!/usr/bin/env bash
# Writes the stand-in page (standin_app/, a tiny wasm module, the page shell
# of web/ staged into it) to DIR, for the browser test to run before the
# real web build exists.  usage: make_standin_app.sh DIR
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$1"
mkdir -p "$dir"
cp "$HERE"/standin_app/* "$dir/"
# (module (func (export "add") (param i32 i32) (result i32) local.get 0 local.get 1 i32.add))
printf '\x00\x61\x73\x6d\x01\x00\x00\x00\x01\x07\x01\x60\x02\x7f\x7f\x01\x7f\x03\x02\x01\x00\x07\x07\x01\x03\x61\x64\x64\x00\x00\x0a\x09\x01\x07\x00\x20\x00\x20\x01\x6a\x0b' >"$dir/vesk.wasm"
node "$HERE/../../../web/stage.mjs" "$dir" --precompress
