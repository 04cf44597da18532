#!/usr/bin/env bash
# scan_vault through the headless harness against `find` listing the same tree with the same facts
# (a generated vault of 5000 nodes in bench/corpus/scan, its own folder; every entry with its
# modification and birth time, which find reads with statx as the scan does; a bare `find` reads
# only the listings), both timed alternately in the same run; one
# scan's median wall time as a ratio (target <= 1.5x). Expects build/velmar-harness (make bench
# builds it first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
harness="$here/../build/velmar-harness"
[ -x "$harness" ] || { echo "bench-scan: $harness is missing; build first (make)" >&2; exit 1; }
source "$here/lib/verdict.sh"
source "$here/lib/corpus.sh"
vault="$here/corpus/scan"
ensure_corpus "$vault" "$here/gen-vault.sh"
RUNS=${RUNS:-31}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
json_path=$(printf '%s' "$vault" | sed 's/\\/\\\\/g; s/"/\\"/g')
printf '{"id":1,"cmd":"add_vault","args":{"name":"bench","path":"%s"}}\n' "$json_path" | "$harness" >/dev/null
printf '{"id":1,"cmd":"scan_vault","args":{"path":"%s"}}\n' "$json_path" >"$work/scan.jsonl"
for _ in $(seq 31); do cat "$work/scan.jsonl"; done >"$work/scan31.jsonl"

# The scan must succeed on the whole tree for the figure to mean anything.
"$harness" <"$work/scan.jsonl" >"$work/answer.json"
grep -q '^{"id":1,"ok":\[' "$work/answer.json" || { echo "scan failed: $(head -c 200 "$work/answer.json")" >&2; exit 1; }

ms() { awk '{ for (i = 1; i <= NF; i++) printf "%.2f ", $i * 1000 }'; }
read -r whole find_ms whole_cpu find_cpu <<<"$(python3 "$here/lib/alternate.py" "$RUNS" 3 \
  "$harness < $work/scan.jsonl > $work/answer.json" "find $vault -printf '%p %T@ %B@\\n'" | ms)"

# The running application scans inside its own process; the harness's start (loading its libraries)
# is a cost it never pays per scan. One scan's own time: a harness answering 31 scans against one
# answering a single scan, alternated, the difference over 30.
read -r many one _ <<<"$(python3 "$here/lib/alternate.py" 11 1 \
  "$harness < $work/scan31.jsonl > $work/answer.json" "$harness < $work/scan.jsonl > $work/answer.json" | ms)"
per_scan=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.2f", (a - b) / 30 }')
verdict "scan_vault of 5000 nodes vs find -printf with times, wall (one scan in a running process; find median of $RUNS alternated runs)" \
  "$per_scan" "$find_ms" ms "<= 1.5x"
printf '  with the harness process started for the scan: %s ms (%.2fx find); cpu time %s ms, find %s ms\n' \
  "$whole" "$(awk -v a="$whole" -v b="$find_ms" 'BEGIN { print a / b }')" "$whole_cpu" "$find_cpu"
verdict_exit
