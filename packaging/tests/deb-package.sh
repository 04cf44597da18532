#!/usr/bin/env bash
# The Debian package on this machine: build it (lintian runs inside), install it with apt, start
# the installed program under Xvfb and look at its window, open a .md file through the desktop's
# file association, then remove it and check nothing is left. Installing needs root (CI runs the
# tests as root); elsewhere the test says so and skips.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ]; then
  echo "deb-package: SKIPPED — installing a package needs root (run the tests as root, as CI does)"
  exit 0
fi
fail() { echo "deb-package: $*" >&2; exit 1; }
id=app.velmar.Velmar
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

if dpkg-query -W -f='${Status}' velmar 2>/dev/null | grep -q 'install ok installed'; then
  fail "a velmar package is installed already; remove it first"
fi
make --no-print-directory deb
deb=$(ls -t build/velmar_*.deb | head -n1)
dpkg-deb --field "$deb" Depends | grep -q chromium || fail "chromium is not a dependency"

work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  if dpkg-query -W -f='${Status}' velmar 2>/dev/null | grep -q 'install ok installed'; then apt_get purge velmar >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
apt_get install --no-install-recommends "./$deb" >/dev/null
[ -x /usr/bin/velmar ] || fail "/usr/bin/velmar missing after install"
[ -f /usr/share/applications/$id.desktop ] || fail "desktop entry missing after install"
echo "deb-package: installed $deb"

source e2e/lib/display.sh
trap 'cleanup; cleanup_display' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '# 标题\n\n正文。\n' > "$work/笔记.md"

# The window of the program started with the file: its class and icon, and that it got the file.
check_window() {
  local how=$1 win=""
  for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --class "$id" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "$how: no window with class $id"
  local class icon pid
  class=$(xprop -id "$win" WM_CLASS)
  [ "$class" = "WM_CLASS(STRING) = \"$id\", \"$id\"" ] || fail "$how: $class"
  # head stops reading the large icon early; xprop's broken pipe is not a failure, the content is judged below.
  icon=$(xprop -id "$win" _NET_WM_ICON | head -c 200 || true)
  case "$icon" in *"= "*) ;; *) fail "$how: the window has no icon (_NET_WM_ICON: $icon)" ;; esac
  pid=$(xprop -id "$win" _NET_WM_PID | sed 's/.*= //')
  [ "$(readlink /proc/$pid/exe)" = /usr/bin/velmar ] || fail "$how: the window is not the installed program's"
  tr '\0' '\n' < /proc/$pid/cmdline | grep -qx "$work/笔记.md" || fail "$how: the program was not given the file"
  echo "deb-package: $how → window $win: $class, icon set, started with the .md file"
  app_pid=$pid
}
stop_app() {
  kill "$app_pid"
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  app_pid=""
}

xdg-mime default $id.desktop text/markdown
[ "$(xdg-mime query default text/markdown)" = "$id.desktop" ] || fail "xdg-mime did not take the default"
[ "$(xdg-mime query filetype "$work/笔记.md")" = text/markdown ] || fail "a .md file is not text/markdown here"
# Without a desktop environment xdg-open runs the program in the foreground.
xdg-open "$work/笔记.md" &
check_window "xdg-open"
stop_app
gio open "$work/笔记.md"
check_window "gio open"
stop_app

apt_get purge velmar >/dev/null
for f in /usr/bin/velmar /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/velmar /usr/share/doc/velmar; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done
echo "deb-package: removed cleanly; passed"
