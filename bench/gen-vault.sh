#!/usr/bin/env bash
# Generates a vault of exactly 5000 listable nodes (folders and .md files, one chain 40 levels
# deep) plus entries a scan skips (dot-folders, other extensions). Usage: gen-vault.sh DIR (an
# empty folder; lib/corpus.sh decides when to generate)
set -euo pipefail
out=$1
mkdir -p "$out"
nodes=0
note() { printf '# %s\n\n正文 %s，一些文字。\n' "$2" "$3" >"$1"; nodes=$((nodes + 1)); }

# 20 shelves × 10 topics × 20 notes: 4220 nodes.
for s in $(seq -w 1 20); do
  mkdir "$out/书架$s"; nodes=$((nodes + 1))
  for t in $(seq -w 1 10); do
    dir="$out/书架$s/Topic $t"
    mkdir "$dir"; nodes=$((nodes + 1))
    for n in $(seq -w 1 20); do note "$dir/笔记 $n.md" "笔记 $s-$t-$n" "$n"; done
    printf 'x' >"$dir/image-$n.png"
  done
done

# A chain 40 folders deep with two notes on every level: 120 nodes.
dir=$out
for level in $(seq 1 40); do
  dir="$dir/level$level"
  mkdir "$dir"; nodes=$((nodes + 1))
  note "$dir/a.md" "deep $level" "$level"
  note "$dir/B.md" "deep $level" "$level"
done

# Loose notes at the top up to 5000 nodes in all.
i=0
while [ "$nodes" -lt 5000 ]; do
  i=$((i + 1))
  note "$out/loose-$i.md" "loose $i" "$i"
done

# Skipped by a scan, listed by find.
mkdir -p "$out/.history/loose-1.md" "$out/.git"
for i in $(seq 1 50); do printf 'old %d\n' "$i" >"$out/.history/loose-1.md/snap_$i.md"; done
for i in $(seq 1 50); do printf 'x' >"$out/attachment-$i.txt"; done
echo "generated $nodes nodes in $out"
