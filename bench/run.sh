#!/usr/bin/env bash
# Runs every benchmark script in this folder; each prints its own figures and ratios.
set -euo pipefail
cd "$(dirname "$0")"
status=0
for script in bench-*.sh; do
  [ -e "$script" ] || continue
  echo "== ${script%.sh}"
  bash "$script" || status=1
done
exit $status
