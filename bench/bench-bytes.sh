#!/usr/bin/env bash
# Byte arrays from the page to disk, against references measured in the same run:
#   json     the harness decoding write_binary_file's JSON form (20 MiB as an array of numbers, as the
#            harness receives it) and writing the file, next to Python's json module doing the same,
#            timed alternately; target: the harness takes <= 0.25x Python's time;
#   channel  20 MiB through the running application's message channel (bytes-channel.mts), next to
#            Python writing the same bytes to a file; targets: <= 500 ms, and the host's peak memory
#            rises by <= 4x the file.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
HARNESS=$ROOT/build/velmar-harness
[ -x "$HARNESS" ] || { echo "bench-bytes: $HARNESS is missing; build first (make)" >&2; exit 1; }
RUNS=${RUNS:-3}
source bench/lib/verdict.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data"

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

read -r ours reference _ <<<"$(python3 bench/lib/alternate.py "$RUNS" 0 \
  "$HARNESS < $work/line.json" "python3 $work/reference.py < $work/line.json" |
  awk '{ printf "%.0f %.0f", $1 * 1000, $2 * 1000 }')"
cmp -s "$work/out.bin" "$work/expected.bin" || { echo "bench-bytes: the harness wrote other bytes" >&2; exit 1; }
cmp -s "$work/out.bin.py" "$work/expected.bin" || { echo "bench-bytes: the reference wrote other bytes" >&2; exit 1; }
verdict "write_binary_file JSON form, 20 MiB, vs Python's json module (median of $RUNS alternated runs)" \
  "$ours" "$reference" ms "<= 0.25x"

cd e2e
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
source lib/display.sh
node --import tsx ../bench/bytes-channel.mts "$work/channel.txt"
read -r channel written rise <"$work/channel.txt"
verdict "20 MiB page -> disk through the page's channel, vs Python writing the file (median of 3)" \
  "$channel" "$written" ms "<= 500"
verdict "host peak memory rise for it, vs the file's size" "$rise" 20 MiB "<= 4x"
verdict_exit
