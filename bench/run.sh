#!/usr/bin/env bash
# Runs every benchmark script in this folder; each prints its own figures with a verdict line per
# target (lib/verdict.sh) and exits non-zero on a miss. Ends with every verdict line again and the
# scripts that failed, and exits non-zero when any did.
set -euo pipefail
cd "$(dirname "$0")"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for script in bench-*.sh; do
  [ -e "$script" ] || continue
  echo "== ${script%.sh}" | tee -a "$log"
  bash "$script" 2>&1 | tee -a "$log" || failed+=("${script%.sh}")
done
echo
echo "== summary (load $(cut -d' ' -f1-3 /proc/loadavg))"
grep -E '^==|-> (met|MISSED)|target.*(met|MISSED)' "$log" || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "every benchmark met its targets"
