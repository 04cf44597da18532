# Sourced: starts a private desktop session — an X server, a window manager (so that minimise and
# maximise mean something) and a session bus (else every start of the app would autolaunch a bus
# of its own that outlives it) — points DISPLAY and DBUS_SESSION_BUS_ADDRESS at it and stops all
# three when the sourcing shell exits.
# Xvfb picks a free display number itself (-displayfd), so several test runs on one machine never
# race for the same one.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
wm=""
bus=""
cleanup_display() {
  [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup_display EXIT
for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
display=$(head -n1 "$display_file")
rm -f "$display_file"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
bus_address=$(mktemp)
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$bus_address" >/dev/null 2>&1 &
bus=$!
for _ in $(seq 100); do [ -s "$bus_address" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$bus_address")
rm -f "$bus_address"
export DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
