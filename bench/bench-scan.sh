#!/usr/bin/env bash
# scan_vault through the headless harness against `find` listing the same tree, median of each,
# as a ratio. Expects build/velmar-harness (make bench builds it first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
harness="$here/../build/velmar-harness"
[ -x "$harness" ] || { echo "missing $harness: run make bench" >&2; exit 1; }
vault="$here/corpus/vault"
bash "$here/gen-vault.sh" "$vault"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
json_path=$(printf '%s' "$vault" | sed 's/\\/\\\\/g; s/"/\\"/g')
printf '{"id":1,"cmd":"add_vault","args":{"name":"bench","path":"%s"}}\n' "$json_path" | "$harness" >/dev/null
printf '{"id":1,"cmd":"scan_vault","args":{"path":"%s"}}\n' "$json_path" >"$work/scan.jsonl"
for _ in $(seq 11); do cat "$work/scan.jsonl"; done >"$work/scan11.jsonl"

# The scan must succeed on the whole tree for the figure to mean anything.
"$harness" <"$work/scan.jsonl" >"$work/answer.json"
grep -q '^{"id":1,"ok":\[' "$work/answer.json" || { echo "scan failed: $(head -c 200 "$work/answer.json")" >&2; exit 1; }

hyperfine --style basic --warmup 3 --min-runs 30 \
  --export-csv "$work/times.csv" \
  -n scan_vault "'$harness' <'$work/scan.jsonl' >/dev/null" \
  -n scan_vault_x11 "'$harness' <'$work/scan11.jsonl' >/dev/null" \
  -n find "find '$vault' >/dev/null"

# Wall-clock medians are the target figure; CPU time (user + system) is printed as well because it
# is far less disturbed by other work on a busy machine. The harness's own start (loading its
# libraries) is a fixed cost the running app never pays per scan: the third line shows one scan
# without it, from a harness that answers eleven scans against one that answers one.
awk -F, 'NR > 1 { median[$1] = $4; cpu[$1] = $5 + $6 } END {
  printf "scan_vault median %.2f ms, find median %.2f ms, ratio %.2fx (target <= 1.5x)\n",
    median["scan_vault"] * 1000, median["find"] * 1000, median["scan_vault"] / median["find"]
  printf "cpu time: scan_vault %.2f ms, find %.2f ms, ratio %.2fx\n",
    cpu["scan_vault"] * 1000, cpu["find"] * 1000, cpu["scan_vault"] / cpu["find"]
  one = (median["scan_vault_x11"] - median["scan_vault"]) / 10
  one_cpu = (cpu["scan_vault_x11"] - cpu["scan_vault"]) / 10
  printf "one scan without process start: %.2f ms (%.2fx find), cpu %.2f ms (%.2fx find)\n",
    one * 1000, one / median["find"], one_cpu * 1000, one_cpu / cpu["find"] }' "$work/times.csv"
