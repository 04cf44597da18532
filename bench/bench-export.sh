#!/usr/bin/env bash
# Exports of the generated 1 MB document in the running application: the HTML file against
# markdown-it + DOMPurify of the same text in the same page, the PDF against headless Chromium
# printing the same HTML.
set -euo pipefail
cd "$(dirname "$0")/../e2e"
[ -x ../build/velmar ] || { echo "bench-export: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
node --import tsx ../bench/export-timing.mts
