# The checks of the script tests; source it. `check NAME CONDITION [DETAIL]`
# evaluates CONDITION (a shell condition, as text) and prints "ok   - NAME"
# or "FAIL - NAME: DETAIL"; `finish` prints "N passed, M failed" and exits
# with the verdict.
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   - $1"; }
not_ok() { failed=$((failed + 1)); echo "FAIL - $1${2:+: $2}"; }
check() { if eval "$2"; then ok "$1"; else not_ok "$1" "${3:-}"; fi; }
finish() { echo "$passed passed, $failed failed"; [[ $failed -eq 0 ]]; exit; }
