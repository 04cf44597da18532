#!/usr/bin/env bash
# End-to-end tests of the real application: its own X server and window manager, then every
# specs/*.test.ts through node's test runner. Each test launches the app with a private home.
set -euo pipefail
cd "$(dirname "$0")"
[ -x ../build/velmar ] || { echo "e2e: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error

source lib/display.sh

specs=("$@")
[ ${#specs[@]} -gt 0 ] || specs=(specs/*.test.ts)
node --import tsx --test --test-reporter=spec --test-concurrency=1 "${specs[@]}"
