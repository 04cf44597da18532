#!/usr/bin/env bash
# The find panel in the running application: typing a common word over the generated 1 MB document.
set -euo pipefail
cd "$(dirname "$0")/../e2e"
[ -x ../build/velmar ] || { echo "bench-find: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
node --import tsx ../bench/find-latency.mts
