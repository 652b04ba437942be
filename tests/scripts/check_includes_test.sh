#!/usr/bin/env bash
# The include check passes on the real tree and fails on each kind of planted
# violation, naming the file, the line and what it included.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CHECK="$ROOT/scripts/check_includes.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

"$CHECK" "$ROOT/src" >/dev/null || { echo "FAIL: the repository's own tree does not pass"; failures=$((failures + 1)); }

# file in src/ | the include planted in it | ok or fail
cases=(
  "indoor/a.cpp|platform/sim/sim_phone.h|fail"         # a subsystem reaches a backend
  "shell/a.cpp|platform/desktop/desktop_window.h|fail"
  "platform/ui/a.cpp|platform/sim/script_runner.h|fail" # a concern reaches a backend
  "platform/engine/a.h|platform/ui/ui_rect.h|fail"      # a lower layer includes a higher one
  "shell/a.h|story_list/story_scene.h|fail"
  "story_view/a.cpp|map/map_scene.h|fail"             # what shows a story knows no scene
  "map/a.cpp|immersive/immersive.h|fail"              # the browsing scenes stand apart
  "ar_stories/a.cpp|story_list/offsite_scene_controller.h|fail"
  "ar_stories/a.cpp|indoor/ar_lab_scene.h|fail"
  "app/a.cpp|platform/sim/sim_phone.h|fail"             # the host too sees only interfaces
  "story_view/a.cpp|story_service/strapi_api.h|ok"
  "map/a.cpp|story_view/story_detail_panel.h|ok"
  "ar_stories/a.cpp|story_view/story_detail_panel.h|ok"
  "platform/desktop/a.cpp|platform/sim/sim_ar_world.h|ok"
  "indoor/a.cpp|ar_stories/kg_node.h|ok"
  "newfolder/a.cpp|platform/engine/log.h|fail"          # a folder the table does not know
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include expect <<<"$c"
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/$(dirname "$file")"
  printf '#pragma once\n\n#include <vector>\n#include "%s"\n' "$include" >"$tmp/src/$file"
  out="$("$CHECK" "$tmp/src" 2>&1)"
  status=$?
  if [[ "$expect" == ok && $status -ne 0 ]]; then
    echo "FAIL: $file including $include was refused: $out"; failures=$((failures + 1))
  elif [[ "$expect" == fail && $status -eq 0 ]]; then
    echo "FAIL: $file including $include passed"; failures=$((failures + 1))
  elif [[ "$expect" == fail && "$out" != *"$file"* ]]; then
    echo "FAIL: the message does not name $file: $out"; failures=$((failures + 1))
  elif [[ "$expect" == fail && "$include" != platform/engine/log.h && "$out" != *"$file:4: "*"$include"* ]]; then
    echo "FAIL: the message does not name the line and $include: $out"; failures=$((failures + 1))
  fi
done

if [[ $failures -gt 0 ]]; then echo "$failures case(s) failed"; exit 1; fi
echo "include check: ${#cases[@]} planted cases behave"
