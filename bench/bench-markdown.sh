#!/usr/bin/env bash
# parseMarkdown and serializeMarkdown against markdown-it's parse on a generated 1 MB document.
set -euo pipefail
cd "$(dirname "$0")/../web"
node ../bench/markdown-bench.mjs
