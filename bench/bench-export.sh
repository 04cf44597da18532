#!/usr/bin/env bash
# Exports in the running application: of the generated 1 MB document, the HTML file against
# markdown-it + DOMPurify of the same text in the same page and the PDF against headless Chromium
# printing the same HTML; the long image of a 20-screen document against headless Chromium drawing
# the same page; the long image's PNG encoder against a general deflate of the same rows (size, time).
set -euo pipefail
cd "$(dirname "$0")/../e2e"
[ -x ../build/velmar ] || { echo "bench-export: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
status=0
node --import tsx ../bench/export-timing.mts || status=1
node --import tsx ../bench/longimage-timing.mts || status=1
node --import tsx ../bench/png-size.mts || status=1
exit $status
