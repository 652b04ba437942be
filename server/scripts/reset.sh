#!/usr/bin/env bash
# Stops the server if it runs and deletes the database and the uploaded files,
# so the next start seeds the demo stories again. Signing secrets are kept.
#
# usage: scripts/reset.sh
set -euo pipefail
SCRIPT_NAME=reset
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$SERVER_DIR/scripts/stop.sh" | grep -v '^story server not running$' || true

data_dir="${VESK_DATA_DIR:-$SERVER_DIR/data}"
rm -f "$data_dir"/data.db "$data_dir"/data.db-journal "$data_dir"/data.db-wal "$data_dir"/data.db-shm
find "$SERVER_DIR/public/uploads" -mindepth 1 ! -name .gitkeep -delete 2>/dev/null || true
echo "story server data reset (database and uploads removed)"
