#!/usr/bin/env bash
# The standing attack suite: runs every tests/attack/*_attack.py against a
# story server of a test run's own (loopback only) and adds up their
# "N passed, M failed" lines. Each attack is bounded in time (VESK_ATTACK_TIMEOUT
# seconds, default 300) and a missing summary counts as a failure.
#
# usage: tests/attack/run_attacks.sh URL SERVER_DIR [SCALED_URL [SCALED_DIR]]
# (SCALED_DIR: the folder test-server.sh started the scaled set-up in; without
# it the attacks look for it beside SERVER_DIR)
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[[ $# -ge 2 ]] || { sed -n '7,9p' "$0" >&2; exit 2; }
url="$1" server_dir="$2" scaled_url="${3:-}" scaled_dir="${4:-}"
for u in "$url" ${scaled_url:+"$scaled_url"}; do
  [[ "$u" =~ ^http://(127\.0\.0\.1|localhost|\[::1\]):[0-9]+/?$ ]] || { echo "attacks: $u is not a loopback server" >&2; exit 2; }
done

passed=0
failed=0
for attack in "$HERE"/*_attack.py; do
  [[ -e "$attack" ]] || continue
  name="$(basename "$attack" .py)"
  echo "== $name"
  log="$(mktemp)"
  timeout --kill-after=10 "${VESK_ATTACK_TIMEOUT:-300}" python3 "$attack" --url "$url" --server-dir "$server_dir" \
    ${scaled_url:+--scaled-url "$scaled_url"} ${scaled_dir:+--scaled-dir "$scaled_dir"} 2>&1 | sed 's/^/  /' | tee "$log"
  status=${PIPESTATUS[0]}
  line="$(grep -E '^  [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)"
  rm -f "$log"
  if [[ -n "$line" ]]; then
    read -r good _ bad _ <<<"${line//,/}"
    passed=$((passed + good)); failed=$((failed + bad))
    [[ $status -eq 0 || $bad -gt 0 ]] || failed=$((failed + 1))
  else
    echo "  FAIL $name ended without a summary (exit $status)"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
