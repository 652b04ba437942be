#!/usr/bin/env bash
# A story server of a test run's own: a free port on 127.0.0.1 and every file
# (database, secrets, uploads, logs; the cluster of the scaled set-up) in
# DIR, seeded on start, removed on stop. Never touches a server that someone
# else started, nor its data.
#
# usage: scripts/test-server.sh start DIR [--scaled]   prints the server's URL
#        scripts/test-server.sh stop DIR               stops it and deletes DIR
set -euo pipefail
SCRIPT_NAME=test-server
SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

usage() { sed -n '7,8p' "$0" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
command="$1"
dir="$(realpath -m "$2")"
shift 2
MARK="$dir/.vesk-test-server"

case "$command" in
  start)
    if [[ -e "$dir" && -n "$(ls -A "$dir")" ]]; then
      echo "$SCRIPT_NAME: $dir is not empty" >&2
      exit 1
    fi
    mkdir -p "$dir"
    touch "$MARK"
    # Others may pass through (the database's and the proxy's own users), not read.
    chmod 711 "$dir"
    # The server as deployed: none of the tuning a developer may have exported.
    unset VESK_LOGIN_RATE_MAX VESK_LOGIN_RATE_WINDOW_MS VESK_LOGIN_RATE_ENABLED VESK_APP_LOGIN_RATE_MAX \
      VESK_PUBLIC_READ VESK_SEED VESK_REST_MAX_LIMIT VESK_JWT_EXPIRES_IN VESK_UPLOAD_SIZE_LIMIT \
      VESK_SCALED_INSTANCES NODE_ENV VESK_TMP_DIR VESK_UPLOAD_QUOTA_SHARED_MB VESK_UPLOAD_QUOTA_MB \
      VESK_UPLOAD_FILES_SHARED VESK_UPLOAD_FILES VESK_UPLOAD_FILES_ADMIN VESK_UPLOAD_MAX_PIXELS VESK_IMAGE_CONVERSIONS \
      VESK_SUBMISSIONS_PER_HOUR VESK_SUBMISSIONS_PENDING
    source "$SCRIPTS/common.sh"
    url="http://127.0.0.1:$(free_port)"
    echo "$url" >"$dir/url"
    VESK_SERVER_HOME="$dir" VESK_STORY_SERVER_URL="$url" "$SCRIPTS/start.sh" "$@" >&2
    echo "$url"
    ;;
  stop)
    [[ -e "$dir" ]] || exit 0
    [[ -f "$MARK" ]] || { echo "$SCRIPT_NAME: $dir is not a test server's folder; left alone" >&2; exit 1; }
    VESK_SERVER_HOME="$dir" "$SCRIPTS/reset.sh" >/dev/null
    rm -rf "$dir"
    ;;
  *) usage ;;
esac
