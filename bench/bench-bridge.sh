#!/usr/bin/env bash
# The automation bridge under load from another process: requests per second (wrk, loopback) for
# GET /health and an authorised GET /templates with a small templates file, next to Python's
# http.server serving a file of the same size in the same run (target: at least its rate); then the
# CPU the idle bridge uses.
set -euo pipefail
cd "$(dirname "$0")/.."
HARNESS="$PWD/build/velmar-harness"
DURATION="${BENCH_SECONDS:-2}"
ROUNDS="${ROUNDS:-3}"
source bench/lib/verdict.sh
TMP="$(mktemp -d)"
HARNESS_PID=""
REF_PID=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$REF_PID" ] && kill "$REF_PID" 2>/dev/null || true
  [ -n "$HARNESS_PID" ] && { sleep 0.5; kill "$HARNESS_PID" 2>/dev/null || true; }
  rm -rf "$TMP"
}
trap cleanup EXIT

export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config"
mkfifo "$TMP/in"
"$HARNESS" <"$TMP/in" >"$TMP/out" &
HARNESS_PID=$!
exec 3>"$TMP/in"
echo '{"id":1,"cmd":"mcp_bridge_set_templates","args":{"file":{"templates":[{"name":"公文","format":"word","createdAt":1700000000,"settings":{"fontSize":16,"lineHeight":1.8}},{"name":"卡片","format":"xhs-pic","createdAt":1700000001,"settings":{"width":1080}}]}}}' >&3
echo '{"id":2,"cmd":"mcp_bridge_start","args":{"port":0}}' >&3
for _ in $(seq 100); do [ -s "$XDG_DATA_HOME/Velmar/mcp-token" ] && break; sleep 0.1; done
ENDPOINT="$(cat "$XDG_DATA_HOME/Velmar/mcp-endpoint")"
TOKEN="$(cat "$XDG_DATA_HOME/Velmar/mcp-token")"
printf 'wrk.headers["X-Velmar-Token"] = "%s"\n' "$TOKEN" >"$TMP/auth.lua"

# Reference: a static file of the templates answer's size served by Python's threading server.
mkdir -p "$TMP/www"
curl -s -H "X-Velmar-Token: $TOKEN" "http://$ENDPOINT/templates" >"$TMP/www/templates.json"
REF_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$REF_PORT" --bind 127.0.0.1 --directory "$TMP/www" >/dev/null 2>&1 &
REF_PID=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$REF_PORT/templates.json" && break; sleep 0.1; done

rps() { # url [wrk args...]
  local url="$1"; shift
  wrk -t1 -c4 -d"${DURATION}s" "$@" "$url" | awk '/Requests\/sec/ {print $2}'
}
# Rounds of the three, so that load from other users of the machine falls on all alike.
for _ in $(seq "$ROUNDS"); do
  rps "http://$ENDPOINT/health" >>"$TMP/health.txt"
  rps "http://127.0.0.1:$REF_PORT/templates.json" >>"$TMP/reference.txt"
  rps "http://$ENDPOINT/templates" -s "$TMP/auth.lua" >>"$TMP/templates.txt"
done
reference=$(median <"$TMP/reference.txt")
verdict "bridge GET /health, req/s vs python http.server (median of $ROUNDS rounds of ${DURATION} s)" \
  "$(median <"$TMP/health.txt")" "$reference" req/s ">= 1x"
verdict "bridge GET /templates (auth), req/s vs python http.server" "$(median <"$TMP/templates.txt")" "$reference" req/s ">= 1x"

# Idle: once kept-alive connections have closed, the bridge only wakes every 300 ms to check its
# stop flag. Measure the harness's CPU time (user + system clock ticks) over a few idle seconds,
# next to the idle reference server's over the same seconds; target: <= 1% of one core.
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks "$HARNESS_PID"); ref_before=$(ticks "$REF_PID"); sleep 5
after=$(ticks "$HARNESS_PID"); ref_after=$(ticks "$REF_PID")
percent() { awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / 5 }'; }
verdict "idle bridge CPU over 5 s, % of one core, vs idle python http.server" \
  "$(percent $((after - before)))" "$(percent $((ref_after - ref_before)))" % "<= 1"
echo '{"id":3,"cmd":"mcp_bridge_stop","args":{}}' >&3
verdict_exit
