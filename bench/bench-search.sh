#!/usr/bin/env bash
# Vault search and replace against ripgrep on a generated 100 MB vault, and a burst of writes
# against the watcher. Prints mean times and the ratio velmar / reference (target: <= 1.0).
set -euo pipefail
cd "$(dirname "$0")"
BENCH=$PWD
HARNESS=$BENCH/../build/velmar-harness
VAULT=$BENCH/corpus/vault
RUNS=${RUNS:-5}

if [ ! -f "$BENCH/corpus/.complete" ]; then
  echo "generating the corpus (5000 files, ~100 MB) ..."
  rm -rf "$BENCH/corpus/vault"
  python3 "$BENCH/make-corpus.py" "$VAULT"
  touch "$BENCH/corpus/.complete"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME=$WORK/data HOME=$WORK
request() {  # cmd args-json
  printf '{"id":1,"cmd":"%s","args":%s}\n' "$1" "$2"
}
request add_vault "{\"name\":\"bench\",\"path\":\"$VAULT\"}" | "$HARNESS" >/dev/null

ratio() {  # hyperfine-json -> "velmar mean, reference mean, ratio"
  python3 - "$1" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
v, ref = r[0]["mean"], r[1]["mean"]
print(f"velmar {v:.3f} s   reference {ref:.3f} s   ratio {v / ref:.2f}")
PY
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
  # Both write their whole JSON answer to a file (ripgrep skips work when it sees /dev/null).
  printf '%q <%q >%q\n' "$HARNESS" "$WORK/req.json" "$WORK/velmar.out" >"$WORK/velmar.sh"
  printf '%q ' rg --json "$@" "$VAULT" >"$WORK/rg.sh"
  printf '>%q\n' "$WORK/rg.out" >>"$WORK/rg.sh"
  hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$WORK/h.json" "bash $WORK/velmar.sh" "bash $WORK/rg.sh" >/dev/null
  printf '%-22s %-28s answer %4s MB   ' "$label" "($answer)" "$(( $(stat -c %s "$WORK/velmar.out") / 1000000 ))"
  ratio "$WORK/h.json"
}

echo "search_vault vs rg --json ($(du -sh "$VAULT" | cut -f1), $(find "$VAULT" -name '*.md' | wc -l) files, $RUNS runs)"
search_case "literal 春天" '"春天"' true false -F -e 春天 -g '*.md'
search_case "literal 青帆写作" '"青帆写作"' true false -F -e 青帆写作 -g '*.md'
search_case "case-insensitive" '"markdown"' false false -i -F -e markdown -g '*.md'
search_case "regex date" '"\\d{4}-\\d{2}-\\d{2}"' true true -e '\d{4}-\d{2}-\d{2}' -g '*.md'

echo "replace_in_vault on a query hitting every file (a copy of the vault), vs sed -i"
request replace_in_vault "{\"vaultRoot\":\"$WORK/copy\",\"query\":\"的\",\"replacement\":\"之\",\"fuzzy\":false,\"caseSensitive\":true,\"regex\":false}" >"$WORK/replace.json"
printf '%q <%q >%q\n' "$HARNESS" "$WORK/replace.json" "$WORK/replace.out" >"$WORK/replace.sh"
printf '%q ' find "$WORK/copy" -name '*.md' -exec sed -i 's/的/之/g' '{}' + >"$WORK/sed.sh"
hyperfine -N --runs 3 --export-json "$WORK/h.json" \
  --prepare "sh -c 'rm -rf $WORK/copy && cp -r $VAULT $WORK/copy'" \
  "bash $WORK/replace.sh" "bash $WORK/sed.sh" >/dev/null
printf '%-22s files rewritten: %s   ' "replace 的 -> 之" "$(head -c 100 "$WORK/replace.out")"
ratio "$WORK/h.json"

echo "watcher: burst of 1000 file writes"
python3 "$BENCH/watch-burst.py" "$HARNESS" "$WORK/burst"
