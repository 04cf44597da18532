#!/usr/bin/env bash
# Byte arrays from the page to disk, against references measured in the same run:
#   json     the harness decoding write_binary_file's JSON form (20 MiB as an array of numbers, as the
#            harness receives it) and writing the file, next to Python's json module doing the same;
#   channel  20 MiB through the running application's message channel (bytes-channel.mts).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
HARNESS=$ROOT/build/velmar-harness
[ -x "$HARNESS" ] || { echo "bench-bytes: $HARNESS is missing; build first (make)" >&2; exit 1; }
RUNS=${RUNS:-3}
RATIO_TARGET=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
data = os.urandom(20 * 1024 * 1024)
open(os.path.join(work, "expected.bin"), "wb").write(data)
line = json.dumps({"id": 1, "cmd": "write_binary_file", "args": {"path": os.path.join(work, "out.bin"), "data": list(data)}},
                  separators=(",", ":"))
open(os.path.join(work, "line.json"), "w").write(line + "\n")
PY
cat >"$work/reference.py" <<'PY'
import json, sys
for line in sys.stdin:
    request = json.loads(line)
    with open(request["args"]["path"] + ".py", "wb") as f:
        f.write(bytes(request["args"]["data"]))
    print(json.dumps({"id": request["id"], "ok": None}), flush=True)
PY

ms() { # command... -> wall-clock milliseconds
  local start end
  start=$(date +%s%N)
  "$@" <"$work/line.json" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=$(for _ in $(seq "$RUNS"); do ms env HOME="$work" XDG_DATA_HOME="$work/data" "$HARNESS"; done | median)
reference=$(for _ in $(seq "$RUNS"); do ms python3 "$work/reference.py"; done | median)
cmp -s "$work/out.bin" "$work/expected.bin" || { echo "bench-bytes: the harness wrote other bytes" >&2; exit 1; }
cmp -s "$work/out.bin.py" "$work/expected.bin" || { echo "bench-bytes: the reference wrote other bytes" >&2; exit 1; }
status=0
awk -v o="$ours" -v r="$reference" -v t="$RATIO_TARGET" 'BEGIN {
  ratio = r / o
  printf "write_binary_file JSON form, 20 MiB (median of runs): harness %d ms\n", o
  printf "reference: Python json module, same request: %d ms; ratio %.1fx faster\n", r, ratio
  printf "target: >= %dx -> %s\n", t, (ratio >= t ? "met" : "MISSED")
  exit (ratio >= t ? 0 : 1)
}' || status=1

cd e2e
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
node --import tsx ../bench/bytes-channel.mts || status=1
exit $status
