# Sourced: starts a private X server and a window manager (so that minimise and maximise mean
# something), points DISPLAY at it and stops both when the sourcing shell exits.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup_display() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup_display EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
