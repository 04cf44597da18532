#!/usr/bin/env bash
# Desktop shell against reference tools, both sides alternated in the same run:
#   start-up  exec -> the page's first contentful paint: velmar (fresh profile, welcome screen) vs
#             WebKitGTK's MiniBrowser showing a trivial local page; target <= 1.1x;
#   memory    all processes of each side with the generated 1 MB document open, once memory has
#             stopped growing: velmar started on the document vs MiniBrowser showing the same document
#             as static HTML (static-document.mjs); anonymous memory <= 1.3x, resident <= 1.15x;
#   print     print_html_to_pdf of a 100-page document vs chromium --print-to-pdf; target <= 1.1x.
# Findings behind these figures: bench/NOTES.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
APP=$ROOT/build/velmar
HARNESS=$ROOT/build/velmar-harness
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
RUNS=${RUNS:-7}
MEMORY_RUNS=${MEMORY_RUNS:-3}
# PARTS picks what runs (default all three), e.g. PARTS=memory for the memory comparison alone.
PARTS=${PARTS:-startup memory print}
part() { [[ " $PARTS " == *" $1 "* ]]; }
for f in "$APP" "$HARNESS" "$MINIBROWSER"; do [ -x "$f" ] || { echo "bench-shell: $f is missing" >&2; exit 1; }; done
[ -d web/node_modules ] || (cd web && npm ci --no-audit --no-fund --loglevel=error)
source bench/lib/verdict.sh

work=$(mktemp -d)
source "$ROOT/e2e/lib/display.sh"
app=""
cleanup() {
  if [ -n "$app" ]; then kill_tree "$app"; fi
  rm -rf "$work"
  cleanup_display
}
trap cleanup EXIT

descendants() { # pid and all its descendants
  local pid=$1
  echo "$pid"
  for child in $(pgrep -P "$pid" || true); do descendants "$child"; done
}
kill_tree() {
  local pids
  pids=$(descendants "$1")
  kill $pids 2>/dev/null || true
  sleep 0.3
  kill -9 $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
memory_kb() { # "<anonymous KiB> <resident KiB>" of a process tree
  local p
  for p in $(descendants "$1"); do cat "/proc/$p/smaps_rollup" 2>/dev/null || true; done |
    awk '/^Anonymous:/ { anon += $2 } /^Rss:/ { rss += $2 } END { print anon + 0, rss + 0 }'
}
# Memory once it has settled: anonymous memory within 1 MiB over the last five seconds (opening
# the document on a busy machine takes a while, and the garbage its parsing leaves is collected
# later), at most 90 s.
settled_memory_kb() {
  local samples=() now
  for _ in $(seq 90); do
    sleep 1
    now=$(memory_kb "$1")
    samples+=("${now%% *}")
    [ ${#samples[@]} -ge 5 ] || continue
    printf '%s\n' "${samples[@]: -5}" | awk 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
      END { exit (hi - lo < 1024) ? 0 : 1 }' && break
  done
  echo "$now"
}

# One start: prints "<ms to first contentful paint>", or with --memory "<anonymous KiB> <RSS KiB>".
# $1 = pattern of the render line, rest = command. The line carries its own wall-clock stamp (ns or
# ms), so output buffering does not count. Each tool keeps one home across its runs, so caches it
# builds on first use (GStreamer's registry, fontconfig) are warm, as on a desktop; a first run that
# fills them is not counted.
measure_start() {
  local memory=""
  [ "$1" = --memory ] && { memory=1; shift; }
  local pattern=$1; shift
  local home="$work/home-${1##*/}"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  local out="$home/out.txt" start stamp
  start=$(date +%s%N)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    XDG_RUNTIME_DIR=$home/run VELMAR_REPORT_STARTUP=1 "$@" >"$out" 2>&1 &
  app=$!
  # The stamp comes from the page's clock, so how often this looks does not change the figure.
  for _ in $(seq 3000); do
    grep -q "$pattern" "$out" 2>/dev/null && break
    sleep 0.05
  done
  stamp=$(grep -m1 "$pattern" "$out" | grep -oE '[0-9]{13,}' | tail -1 || true)
  if [ -z "$stamp" ]; then
    if kill -0 "$app" 2>/dev/null; then echo "bench-shell: $1 still had not painted after 150 s:" >&2
    else echo "bench-shell: $1 ended before it painted:" >&2; fi
    cat "$out" >&2
    kill_tree "$app"; app=""; return 1
  fi
  [ ${#stamp} -le 13 ] && stamp=$((stamp * 1000000))  # milliseconds -> nanoseconds
  if [ -n "$memory" ]; then settled_memory_kb "$app"; else echo $(((stamp - start) / 1000000)); fi
  kill_tree "$app"
  app=""
}

cat >"$work/page.html" <<'HTML'
<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>青帆</title></head>
<body><div id="root">青帆</div>
<script>
new PerformanceObserver((list, observer) => {
  const paint = list.getEntriesByName("first-contentful-paint")[0];
  if (paint) { observer.disconnect(); console.log("bench rendered " + Math.round(performance.timeOrigin + paint.startTime)); }
}).observe({type: "paint", buffered: true});
</script>
</body></html>
HTML

# Both sides report the browser's own first-contentful-paint entry on the page's clock: the static
# page on the console, velmar once its page has signalled shell:page_rendered ("velmar rendered
# <ns>" on stdout). Same window size on both sides.
# mini [--memory] URL, velmar [--memory] [FILE]
mini() {
  local memory=(); [ "$1" = --memory ] && { memory=(--memory); shift; }
  measure_start "${memory[@]}" "bench rendered" "$MINIBROWSER" --geometry=1280x820 --enable-write-console-messages-to-stdout=true "$1"
}
velmar() {
  local memory=(); [ "${1:-}" = --memory ] && { memory=(--memory); shift; }
  measure_start "${memory[@]}" "velmar rendered" "$APP" "$@"
}
if part startup; then
mini "file://$work/page.html" >/dev/null
velmar >/dev/null
for i in $(seq "$RUNS"); do
  if [ $((i % 2)) = 1 ]; then
    mini "file://$work/page.html" >>"$work/mini.txt"
    velmar >>"$work/velmar.txt"
  else
    velmar >>"$work/velmar.txt"
    mini "file://$work/page.html" >>"$work/mini.txt"
  fi
done
verdict "start-up, exec -> first contentful paint, vs MiniBrowser on a trivial page (median of $RUNS alternated)" \
  "$(median <"$work/velmar.txt")" "$(median <"$work/mini.txt")" ms "<= 1.1x"
# Runs i of both sides were taken back to back: the spread of their ratios shows the noise.
paste -d' ' "$work/velmar.txt" "$work/mini.txt" | awk '{ print $1 / $2 }' | sort -g |
  awk '{ r[NR] = $1 } END { printf "  ratio of each alternated pair: lowest quarter %.2f, median %.2f, highest quarter %.2f\n",
    r[int((NR + 3) / 4)], r[int((NR + 1) / 2)], r[int((3 * NR + 3) / 4)] }'
fi

# The 1 MB document: velmar opens it from its command line, MiniBrowser shows it as static HTML.
if part memory; then
mkdir -p "$work/doc"
node bench/static-document.mjs "$work/doc"
for i in $(seq "$MEMORY_RUNS"); do
  if [ $((i % 2)) = 1 ]; then
    mini --memory "file://$work/doc/big.html" >>"$work/mini-mem.txt"
    velmar --memory "$work/doc/big.md" >>"$work/velmar-mem.txt"
  else
    velmar --memory "$work/doc/big.md" >>"$work/velmar-mem.txt"
    mini --memory "file://$work/doc/big.html" >>"$work/mini-mem.txt"
  fi
done
# The same without the document, once each, to show what the document itself adds.
velmar --memory >"$work/velmar-empty.txt"
mini --memory "file://$work/page.html" >"$work/mini-empty.txt"
mib() { awk -v c="$1" '{ printf "%.0f\n", $c / 1024 }' "$2" | median; }
verdict "memory with the 1 MB document open, anonymous, vs MiniBrowser on it as static HTML (median of $MEMORY_RUNS)" \
  "$(mib 1 "$work/velmar-mem.txt")" "$(mib 1 "$work/mini-mem.txt")" MiB "<= 1.3x"
verdict "memory with the 1 MB document open, resident, vs MiniBrowser on it as static HTML" \
  "$(mib 2 "$work/velmar-mem.txt")" "$(mib 2 "$work/mini-mem.txt")" MiB "<= 1.15x"
echo "  anonymous memory the document adds: velmar $(( $(mib 1 "$work/velmar-mem.txt") - $(mib 1 "$work/velmar-empty.txt") )) MiB," \
  "MiniBrowser $(( $(mib 1 "$work/mini-mem.txt") - $(mib 1 "$work/mini-empty.txt") )) MiB"
fi


# A 100-page document with @page rules and page numbers.
if part print; then
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
body = "".join(
    f'<section><h1>第 {i} 章</h1>' + "<p>" + "清晨的雾气还没有散去，远处的山只剩下一道淡淡的影子。" * 12 + "</p></section>"
    for i in range(1, 101))
html = ('<!doctype html><html><head><meta charset="utf-8"><style>'
        '@page{size:A4;margin:20mm;@bottom-center{content:counter(page)}}section{break-after:page}'
        '</style></head><body>' + body + '</body></html>')
open(f"{work}/doc.html", "w").write(html)
req = {"id": 1, "cmd": "print_html_to_pdf", "args": {"html": html, "outputPath": f"{work}/velmar.pdf"}}
open(f"{work}/print.jsonl", "w").write(json.dumps(req) + "\n")
PY
no_sandbox=""
[ "$(id -u)" -eq 0 ] && no_sandbox="--no-sandbox"
printf '%q ' chromium --headless $no_sandbox --disable-gpu --no-pdf-header-footer --print-to-pdf="$work/chromium.pdf" \
  "file://$work/doc.html" >"$work/chromium.sh"
read -r v_ms c_ms _ <<<"$(python3 bench/lib/alternate.py "$RUNS" 1 "$HARNESS < $work/print.jsonl" "bash $work/chromium.sh" |
  awk '{ printf "%.0f %.0f", $1 * 1000, $2 * 1000 }')"
pages=$(pdfinfo "$work/velmar.pdf" | awk '/^Pages:/ {print $2}')
verdict "print_html_to_pdf, $pages pages, vs chromium --print-to-pdf (median of $RUNS alternated)" "$v_ms" "$c_ms" ms "<= 1.1x"
fi
verdict_exit
