#!/usr/bin/env bash
# parseMarkdown and serializeMarkdown against markdown-it's parse on a generated 1 MB document.
# Each run is a fresh node process (its own JIT decisions, which move a single run's ratio by
# ±15 %); the targets are judged on the median of the runs.
set -euo pipefail
cd "$(dirname "$0")/../web"
RUNS=${RUNS:-3}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for i in $(seq "$RUNS"); do
  echo "-- run $i"
  node ../bench/markdown-bench.mjs | tee -a "$out" | grep -v '^targets met$\|^TARGET MISSED$' || true
done
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
parse=$(awk '/^parseMarkdown/ {for (i = 1; i < NF; i++) if ($i == "ratio") print $(i+1)}' "$out" | median)
serialize=$(awk '/^serializeMarkdown/ {for (i = 1; i < NF; i++) if ($i == "ratio") print $(i+1)}' "$out" | median)
echo "median of $RUNS runs: parseMarkdown ratio $parse (target <= 2.5), serializeMarkdown ratio $serialize (target <= 1)"
if awk -v p="$parse" -v s="$serialize" 'BEGIN {exit !(p <= 2.5 && s <= 1)}'; then echo "targets met"; else echo "TARGET MISSED"; exit 1; fi
