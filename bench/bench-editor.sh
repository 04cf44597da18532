#!/usr/bin/env bash
# The editor in the running application: opening the generated 1 MB document and typing in it,
# next to a small document of the same kind measured in the same run; then typing a common word
# into the find panel over the same document, and searching the generated vault for one.
set -euo pipefail
cd "$(dirname "$0")/../e2e"
[ -x ../build/velmar ] || { echo "bench-editor: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
status=0
node --import tsx ../bench/editor-latency.mts || status=1
node --import tsx ../bench/find-latency.mts || status=1
node --import tsx ../bench/find-vault-memory.mts || status=1
exit $status
