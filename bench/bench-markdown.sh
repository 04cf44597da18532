#!/usr/bin/env bash
# parseMarkdown and serializeMarkdown, as the application ships them, against markdown-it's own
# parse of the same large documents (bench/markdown-bench.mjs). Each run is a fresh node process
# (its own JIT decisions move a single run's ratio by about 15 %); the targets are judged on the
# median of the runs' ratios. The load average is printed with the figures: the machine may be shared.
set -euo pipefail
cd "$(dirname "$0")/../web"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
RUNS=${RUNS:-3}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for i in $(seq "$RUNS"); do
  echo "-- run $i"
  node --expose-gc ../bench/markdown-bench.mjs | tee -a "$out" | grep -v '^RESULT '
done
grep '^RESULT ' "$out" | sed 's/^RESULT //' | node -e '
  const runs = require("fs").readFileSync(0, "utf8").trim().split("\n").map((line) => JSON.parse(line));
  const targets = { parse: 1.5, full: 1, edit: 1 };
  const names = { parse: "parseMarkdown", full: "serializeMarkdown, every block written anew", edit: "serializeMarkdown after one edit" };
  const median = (values) => { values.sort((a, b) => a - b); const m = values.length >> 1; return values.length % 2 ? values[m] : (values[m - 1] + values[m]) / 2; };
  let met = true;
  console.log(`median of ${runs.length} runs (ratio to markdown-it parse of the same document, same process):`);
  for (const doc of Object.keys(runs[0])) {
    console.log(`  ${doc.padEnd(10)} markdown-it parse (reference) ${median(runs.map((run) => run[doc].reference)).toFixed(1)} ms`);
    for (const [key, target] of Object.entries(targets)) {
      const ratio = median(runs.map((run) => run[doc][key]));
      const ok = ratio <= target;
      met &&= ok;
      console.log(`  ${doc.padEnd(10)} ${names[key].padEnd(46)} ratio ${ratio.toFixed(2)}  target <= ${target}  ${ok ? "met" : "MISSED"}`);
    }
  }
  console.log(`load average ${require("os").loadavg().map((l) => l.toFixed(2)).join(" ")}`);
  console.log(met ? "targets met" : "TARGET MISSED");
  process.exit(met ? 0 : 1);
'
