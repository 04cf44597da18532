#!/usr/bin/env bash
# Desktop shell against reference tools, measured in the same run:
#   start-up to the page's first render and resident memory of all processes: velmar vs
#   WebKitGTK's MiniBrowser on a static local page; print_html_to_pdf of a 100-page document vs
#   chromium --print-to-pdf on the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
APP=$ROOT/build/velmar
HARNESS=$ROOT/build/velmar-harness
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
RUNS=${RUNS:-5}
for f in "$APP" "$HARNESS" "$MINIBROWSER"; do [ -x "$f" ] || { echo "bench-shell: $f is missing" >&2; exit 1; }; done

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
rss_kb() { # resident memory of a process tree, in KiB
  local total=0 kb
  for p in $(descendants "$1"); do
    kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}
median() { sort -n | awk '{a[NR]=$1} END {printf "%d\n", (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One start: prints "<ms to first render> <KiB resident after settling>".
# $1 = pattern of the render line, rest = command. The line carries its own
# wall-clock stamp (ns or ms), so output buffering does not count.
# Each tool keeps one home across its runs, so caches it builds on first use (GStreamer's
# registry, fontconfig) are warm, as on a desktop; a first run that fills them is not counted.
measure_start() {
  local pattern=$1; shift
  local home="$work/home-${1##*/}"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  local out="$home/out.txt" start stamp
  start=$(date +%s%N)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    XDG_RUNTIME_DIR=$home/run VELMAR_REPORT_STARTUP=1 "$@" >"$out" 2>&1 &
  app=$!
  for _ in $(seq 1800); do
    grep -q "$pattern" "$out" 2>/dev/null && break
    sleep 0.05
  done
  stamp=$(grep -m1 "$pattern" "$out" | grep -oE '[0-9]{13,}' | tail -1 || true)
  [ -n "$stamp" ] || { echo "bench-shell: no render line from $1:" >&2; cat "$out" >&2; kill_tree "$app"; app=""; return 1; }
  [ ${#stamp} -le 13 ] && stamp=$((stamp * 1000000))  # milliseconds -> nanoseconds
  sleep 2  # let the processes settle before reading their memory
  echo "$(((stamp - start) / 1000000)) $(rss_kb "$app")"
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
# page on the console (WebKitGTK writes console messages to stderr), velmar once its page has
# signalled shell:page_rendered ("velmar rendered <ns>" on stdout).
mini=("$MINIBROWSER" --enable-write-console-messages-to-stdout=true "file://$work/page.html")
measure_start "bench rendered" "${mini[@]}" >/dev/null
measure_start "velmar rendered" "$APP" >/dev/null
for _ in $(seq "$RUNS"); do
  measure_start "bench rendered" "${mini[@]}" >>"$work/mini.txt"
  measure_start "velmar rendered" "$APP" >>"$work/velmar.txt"
done

v_ms=$(cut -d' ' -f1 "$work/velmar.txt" | median); m_ms=$(cut -d' ' -f1 "$work/mini.txt" | median)
v_kb=$(cut -d' ' -f2 "$work/velmar.txt" | median); m_kb=$(cut -d' ' -f2 "$work/mini.txt" | median)
printf 'start-up to first render (median of %d): velmar %d ms, MiniBrowser %d ms, ratio %.2f (target <= 1.2)\n' \
  "$RUNS" "$v_ms" "$m_ms" "$(awk -v a="$v_ms" -v b="$m_ms" 'BEGIN {print a / b}')"
printf 'resident memory, all processes (median): velmar %d MiB, MiniBrowser %d MiB, ratio %.2f (target <= 1.3)\n' \
  "$((v_kb / 1024))" "$((m_kb / 1024))" "$(awk -v a="$v_kb" -v b="$m_kb" 'BEGIN {print a / b}')"

# A 100-page document with @page rules and page numbers.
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
print_velmar() { "$HARNESS" <"$work/print.jsonl" >/dev/null; }
print_chromium() {
  chromium --headless $no_sandbox --disable-gpu --no-pdf-header-footer --print-to-pdf="$work/chromium.pdf" \
    "file://$work/doc.html" >/dev/null 2>&1
}
elapsed_ms() { local t0; t0=$(date +%s%N); "$@"; echo $((($(date +%s%N) - t0) / 1000000)); }
# Alternating runs, so that load from other users of the machine falls on both sides alike.
print_velmar; print_chromium
for _ in $(seq "$RUNS"); do
  elapsed_ms print_velmar >>"$work/print-velmar.txt"
  elapsed_ms print_chromium >>"$work/print-chromium.txt"
done
pages=$(pdfinfo "$work/velmar.pdf" | awk '/^Pages:/ {print $2}')
v_ms=$(median <"$work/print-velmar.txt"); c_ms=$(median <"$work/print-chromium.txt")
printf 'print_html_to_pdf, %d pages (median of %d): velmar %d ms, chromium --print-to-pdf %d ms, ratio %.2f (target <= 1.1)\n' \
  "$pages" "$RUNS" "$v_ms" "$c_ms" "$(awk -v a="$v_ms" -v b="$c_ms" 'BEGIN {print a / b}')"
