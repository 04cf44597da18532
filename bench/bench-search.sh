#!/usr/bin/env bash
# Vault search and replace against ripgrep on a generated 100 MB vault (bench/corpus/search, its own
# folder), and a burst of writes against the watcher. Each case times both sides alternately in the
# same run (lib/alternate.py) and compares medians of wall time: search_vault vs rg --json (target
# <= 1.0x), replace_in_vault vs sed -i on a fresh copy of the vault (target <= 1.0x). CPU time is
# printed too: it is far less disturbed by other work on a busy machine.
set -euo pipefail
cd "$(dirname "$0")"
BENCH=$PWD
HARNESS=$BENCH/../build/velmar-harness
[ -x "$HARNESS" ] || { echo "bench-search: $HARNESS is missing; build first (make)" >&2; exit 1; }
VAULT=$BENCH/corpus/search
RUNS=${RUNS:-7}
source lib/verdict.sh
source lib/corpus.sh
ensure_corpus "$VAULT" ./make-corpus.py

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME=$WORK/data HOME=$WORK
request() {  # cmd args-json
  printf '{"id":1,"cmd":"%s","args":%s}\n' "$1" "$2"
}
request add_vault "{\"name\":\"bench\",\"path\":\"$VAULT\"}" | "$HARNESS" >/dev/null

compare() {  # label target 'velmar command' 'reference command' [prepare command]
  local figures ms
  figures=$(python3 lib/alternate.py "$RUNS" 1 "$3" "$4" ${5:+"$5"})
  read -r -a ms <<<"$(awk '{ for (i = 1; i <= 4; i++) printf "%.0f ", $i * 1000 }' <<<"$figures")"
  verdict "$1, wall" "${ms[0]}" "${ms[1]}" ms "$2"
  printf '    cpu: velmar %s ms, reference %s ms, ratio %.2fx\n' "${ms[2]}" "${ms[3]}" \
    "$(awk -v a="${ms[2]}" -v b="${ms[3]}" 'BEGIN { print (b > 0) ? a / b : 0 }')"
}

search_case() {  # label query-json case-sensitive regex rg-flags...
  local label=$1 query=$2 cs=$3 re=$4
  shift 4
  request search_vault "{\"vaultRoot\":\"$VAULT\",\"query\":$query,\"fuzzy\":false,\"caseSensitive\":$cs,\"regex\":$re}" >"$WORK/req.json"
  "$HARNESS" <"$WORK/req.json" >"$WORK/velmar.out"
  local answer
  answer=$(python3 - "$WORK/velmar.out" <<'PY'
import json, sys
a = json.loads(open(sys.argv[1]).readline())["ok"]
print(f"{len(a)} files, {sum(len(f['hits']) for f in a)} lines", end="")
PY
)
  echo "  $label: $answer, answer $(( $(stat -c %s "$WORK/velmar.out") / 1000000 )) MB"
  # Both write their whole answer to a file (ripgrep skips work when it sees /dev/null).
  compare "  $label" "<= 1.0x" "$HARNESS < $WORK/req.json > $WORK/velmar.out" \
    "rg --json $(printf '%q ' "$@") $VAULT > $WORK/rg.out"
}

echo "search_vault vs rg --json ($(du -sh "$VAULT" | cut -f1), $(find "$VAULT" -name '*.md' | wc -l) files, median of $RUNS alternated runs)"
search_case "common word 春天" '"春天"' true false -F -e 春天 -g '*.md'
search_case "rare word 青帆写作" '"青帆写作"' true false -F -e 青帆写作 -g '*.md'
search_case "case-insensitive markdown" '"markdown"' false false -i -F -e markdown -g '*.md'
search_case "regex date" '"\\d{4}-\\d{2}-\\d{2}"' true true -e '\d{4}-\d{2}-\d{2}' -g '*.md'

echo "replace_in_vault on a query hitting every file, vs sed -i (each run on a fresh copy of the vault)"
request replace_in_vault "{\"vaultRoot\":\"$WORK/copy\",\"query\":\"的\",\"replacement\":\"之\",\"fuzzy\":false,\"caseSensitive\":true,\"regex\":false}" >"$WORK/replace.json"
printf 'rm -rf %q && cp -r %q %q\n' "$WORK/copy" "$VAULT" "$WORK/copy" >"$WORK/prepare.sh"
printf '%q ' find "$WORK/copy" -name '*.md' -exec sed -i 's/的/之/g' '{}' + >"$WORK/sed.sh"
compare "  replace 的 -> 之" "<= 1.0x" "$HARNESS < $WORK/replace.json > $WORK/replace.out" "bash $WORK/sed.sh" "bash $WORK/prepare.sh"
echo "    files rewritten by the last run: $(head -c 100 "$WORK/replace.out")"

echo "watcher: bursts of 1000 file writes (no reference tool; target: every changed file reported)"
python3 watch-burst.py "$HARNESS" "$WORK/burst" || verdict_missed=1
verdict_exit
