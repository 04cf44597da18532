#!/usr/bin/env bash
# Word export of the generated 1 MB document in the running application, against markdown-docx
# converting the same Markdown in node, and how long the page's thread is held meanwhile.
set -euo pipefail
cd "$(dirname "$0")/../e2e"
[ -x ../build/velmar ] || { echo "bench-word: ../build/velmar is missing; build first (make)" >&2; exit 1; }
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
node --import tsx ../bench/word-timing.mts
