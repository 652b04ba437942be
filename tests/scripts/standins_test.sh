#!/usr/bin/env bash
# scripts/standins.sh with stand-ins made from the tiny fixture: the test
# run's mode (free ports, data in the run's folder, the variables exported),
# the dev mode (fixed ports, kept running, stopped on request), and the
# stand-ins that fail to start.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SCRIPT="$HERE/../../scripts/standins.sh"
TINY="$HERE/fixtures/standins/tiny/run"
WORK="$(mktemp -d)"
trap 'for d in "$WORK"/state-*; do VESK_STANDINS_DIR="$WORK/found" "$SCRIPT" stop --test "$d" 2>/dev/null; done; rm -rf "$WORK"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port_of() { local url="${1%/}"; echo "${url##*:}"; }
listening() { curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$1/health"; }

# standin DIR NAME VAR DEV_PORT [PROGRAM]: one stand-in folder.
standin() {
  mkdir -p "$1/$2"
  ln -s "${5:-$TINY}" "$1/$2/run"
  printf 'URL_ENV=%s\nURL_TEMPLATE=http://127.0.0.1:@PORT@/\nDEV_PORT=%s\n' "$3" "$4" >"$1/$2/standin.conf"
}

# --- the test run's mode -----------------------------------------------------
standin "$WORK/found" alpha VESK_ALPHA_URL "$(free_port)"
standin "$WORK/found" beta VESK_BETA_URL "$(free_port)"
export VESK_STANDINS_DIR="$WORK/found"
before="$(find "$WORK/found" | sort)"
lines="$("$SCRIPT" start --test "$WORK/state-test" 2>"$WORK/err")"
status=$?
check "start --test exits 0" '[[ $status -eq 0 ]]' "$(cat "$WORK/err")"
unset VESK_ALPHA_URL VESK_BETA_URL
eval "$lines"
check "both variables are exported" '[[ "${VESK_ALPHA_URL:-}" =~ ^http://127\.0\.0\.1:[0-9]+/$ && "${VESK_BETA_URL:-}" =~ ^http://127\.0\.0\.1:[0-9]+/$ ]]' "$lines"
alpha_port="$(port_of "$VESK_ALPHA_URL")"
check "on two free ports, not the dev ports" '[[ "$VESK_ALPHA_URL" != "$VESK_BETA_URL" ]] && ! grep -q "=$alpha_port" "$WORK/found/alpha/standin.conf"'
check "each answers at its URL" '[[ "$(curl -s "${VESK_ALPHA_URL}hello")" == "hello 1 from $alpha_port" && "$(curl -s "${VESK_BETA_URL}hello")" == "hello 1 from $(port_of "$VESK_BETA_URL")" ]]'
check "each writes in its own data folder of the run" '[[ "$(cat "$WORK/state-test/alpha/data/hits")" == 1 && -f "$WORK/state-test/beta/data/hits" ]]'
check "and nowhere in the stand-ins' folders" '[[ "$(find "$WORK/found" | sort)" == "$before" ]]'
check "env prints the same lines" '[[ "$("$SCRIPT" env --test "$WORK/state-test")" == "$lines" ]]'
"$SCRIPT" stop --test "$WORK/state-test" 2>/dev/null
check "stop ends them" '! listening "$alpha_port" && [[ -z "$(pgrep -f "$WORK/found/alpha/run" || true)" ]]'

# --- the dev mode ------------------------------------------------------------
export VESK_STANDINS_STATE="$WORK/state-dev"
dev_port="$(sed -n 's/^DEV_PORT=//p' "$WORK/found/alpha/standin.conf")"
first="$("$SCRIPT" start --dev 2>/dev/null)"
pid="$(cat "$WORK/state-dev/alpha/pid")"
check "start --dev uses the dev port" '[[ "$first" == *"VESK_ALPHA_URL=http://127.0.0.1:$dev_port/"* ]] && listening "$dev_port"'
second="$("$SCRIPT" start --dev 2>"$WORK/err")"
check "a second start keeps the running ones" '[[ "$second" == "$first" && "$(cat "$WORK/state-dev/alpha/pid")" == "$pid" ]] && grep -q "already running" "$WORK/err"'
"$SCRIPT" stop 2>/dev/null
check "stop (dev by default) ends them" '! listening "$dev_port" && ! kill -0 "$pid" 2>/dev/null'

python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(30)' "$dev_port" &
squatter=$!
sleep 0.3
out="$("$SCRIPT" start --dev 2>"$WORK/err")"
status=$?
kill "$squatter" 2>/dev/null
check "a dev port taken by another program fails the start, naming it" '[[ $status -ne 0 && -z "$out" ]] && grep -q "port $dev_port of alpha is taken" "$WORK/err"' "$(cat "$WORK/err")"
unset VESK_STANDINS_STATE

# --- stand-ins that fail -----------------------------------------------------
printf '#!/bin/sh\necho "cannot open the map" >&2\nexit 3\n' >"$WORK/exits"
# Sleeps of lengths no other process on the machine has (other test runs may
# be running this same test), so the check below finds only this run's.
mark="$$$RANDOM"
printf '#!/bin/sh\nsleep 60.%s &\nexec sleep 61.%s\n' "$mark" "$mark" >"$WORK/silent"
chmod +x "$WORK/exits" "$WORK/silent"
for bad in exits silent; do
  label="$([[ $bad == exits ]] && echo "exits at once" || echo "never answers")"
  rm -rf "$WORK/found"
  standin "$WORK/found" a-good VESK_GOOD_URL 1
  standin "$WORK/found" b-bad VESK_BAD_URL 2 "$WORK/$bad"
  out="$(VESK_STANDIN_TIMEOUT=2 "$SCRIPT" start --test "$WORK/state-$bad" 2>"$WORK/err")"
  status=$?
  check "a stand-in that $label fails the start, named with its log" \
    '[[ $status -ne 0 && -z "$out" ]] && grep -q "b-bad did not answer" "$WORK/err" && { [[ $bad == silent ]] || grep -q "cannot open the map" "$WORK/err"; }' "$(cat "$WORK/err")"
  check "a stand-in that $label: the one started before it is stopped again" \
    '[[ -z "$(pgrep -f "$WORK/found/a-good/run" || true)" && -z "$(pgrep -fx "sleep 6[01]\\.$mark" || true)" ]]'
done

rm -rf "$WORK/found"
standin "$WORK/found" odd VESK_ODD_URL 3
printf 'URL_ENV=VESK_ODD_URL\nURL_TEMPLATE=http://127.0.0.1/\nDEV_PORT=3\n' >"$WORK/found/odd/standin.conf"
out="$("$SCRIPT" start --test "$WORK/state-odd" 2>"$WORK/err")"
status=$?
check "a standin.conf without @PORT@ is refused" '[[ $status -ne 0 && -z "$out" ]] && grep -q "URL_TEMPLATE must hold @PORT@" "$WORK/err"' "$(cat "$WORK/err")"

finish
