#!/usr/bin/env bash
# Checks that every folder of src/ includes only the folders it builds on:
# the platform concerns and the subsystems below it, never the backends
# (platform/sim, platform/desktop, platform/web) unless it is one. The table is the same
# story as the libraries of src/CMakeLists.txt and docs/architecture.md.
#
# usage: scripts/check_includes.sh [SRC_DIR]   (default: the repository's src/)
# Prints each violation as "FILE:LINE: FOLDER may not include TARGET" and
# exits 1 when there is one.
set -uo pipefail
SRC="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}"

declare -A allowed
# platform concerns
allowed[platform/engine]=""
allowed[platform/services]="platform/engine"
allowed[platform/ui]="platform/engine"
allowed[platform/net]="platform/engine"
allowed[platform/media]="platform/engine platform/services platform/net"  # pictures from the web
allowed[platform/ar]="platform/engine platform/services"
# backends: every concern, and desktop the simulation it draws
concerns="platform/engine platform/services platform/ui platform/net platform/media platform/ar"
allowed[platform/sim]="$concerns"
allowed[platform/geo]="$concerns"  # sensor geospatial and story-server anchors, for phone backends
allowed[platform/gl]="$concerns platform/sim"  # the renderer of desktop and web
allowed[platform/desktop]="$concerns platform/sim platform/gl"
allowed[platform/web]="$concerns platform/sim platform/gl platform/geo"
# subsystems, each on the ones before it
allowed[ui_kit]="$concerns"
allowed[shell]="$concerns ui_kit"
allowed[story_service]="$concerns ui_kit shell"
allowed[story_view]="$concerns ui_kit shell story_service"
views="$concerns ui_kit shell story_service story_view"
allowed[story_list]="$views"
allowed[map]="$views"
allowed[immersive]="$views"
allowed[ar_stories]="$views"
allowed[indoor]="$views ar_stories"
allowed[outdoor]="$views ar_stories"
allowed[capture]="$views ar_stories"
# the app host: every subsystem, no backend
allowed[app]="$views story_list map immersive ar_stories indoor outdoor capture"

# The folder a path inside src/ belongs to: platform/<concern> or <subsystem>.
folder_of() {
  local path="$1"
  if [[ "$path" == platform/* ]]; then
    local rest="${path#platform/}"
    echo "platform/${rest%%/*}"
  else
    echo "${path%%/*}"
  fi
}

status=0
while IFS= read -r -d '' file; do
  rel="${file#"$SRC"/}"
  from="$(folder_of "$rel")"
  if [[ -z "${allowed[$from]+set}" ]]; then
    echo "$rel: folder $from is not in the table of scripts/check_includes.sh"
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    to="$(folder_of "$target")"
    [[ "$to" == "$from" ]] && continue
    [[ -z "${allowed[$to]+set}" ]] && continue  # a file beside this one, or not ours
    if [[ " ${allowed[$from]} " != *" $to "* ]]; then
      echo "$rel:$line: $from may not include $target"
      status=1
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" | sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
done < <(find "$SRC" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [[ $status -eq 0 ]]; then echo "includes: every folder includes only what it builds on"; fi
exit $status
