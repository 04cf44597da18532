#!/usr/bin/env bash
# End-to-end tests of the real application: its own X server and window manager, then every
# specs/*.test.ts through node's test runner. Each test launches the app with a private home.
set -euo pipefail
cd "$(dirname "$0")"
[ -x ../build/velmar ] || { echo "e2e: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
# A window manager, so that minimise and maximise mean something.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0

specs=("$@")
[ ${#specs[@]} -gt 0 ] || specs=(specs/*.test.ts)
node --import tsx --test --test-reporter=spec --test-concurrency=1 "${specs[@]}"
