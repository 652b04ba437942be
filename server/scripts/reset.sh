#!/usr/bin/env bash
# Stops the server if it runs and deletes its stories and uploaded files: the
# SQLite database, the scaled set-up's PostgreSQL cluster, the uploads. The
# next start seeds the demo stories again. Signing secrets are kept.
#
# usage: scripts/reset.sh
set -euo pipefail
SCRIPT_NAME=reset
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$SERVER_DIR/scripts/scaled.sh"

"$SERVER_DIR/scripts/stop.sh" | grep -v '^story server not running$' || true

rm -f "$DATA_DIR"/data.db "$DATA_DIR"/data.db-journal "$DATA_DIR"/data.db-wal "$DATA_DIR"/data.db-shm
scaled_remove_cluster
find "$PUBLIC_DIR/uploads" -mindepth 1 ! -name .gitkeep -delete 2>/dev/null || true
echo "story server data reset (database and uploads removed)"
