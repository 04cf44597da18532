#!/usr/bin/env bash
# `make install` into a temporary DESTDIR: what lands, that the desktop entry and metainfo pass the
# freedesktop validators, that the icons have their sizes, and that `make uninstall` takes it all away.
set -euo pipefail
cd "$(dirname "$0")/../.."
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "install-tree: $*" >&2; exit 1; }

make --no-print-directory install DESTDIR="$dest" PREFIX=/opt/velmar >/dev/null
echo "installed into DESTDIR with PREFIX=/opt/velmar:"
(cd "$dest" && find . -type f -o -type l | grep -v '/fonts/' | sort | sed 's/^/  /')
fonts=$(find "$dest/opt/velmar/share/velmar/fonts" -type f 2>/dev/null | wc -l)
echo "  ($fonts files under share/velmar/fonts)"

p=$dest/opt/velmar
id=app.velmar.Velmar
for f in bin/velmar share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/velmar/third-party-licenses.json; do
  [ -e "$p/$f" ] || fail "missing $f"
done
[ -x "$p/bin/velmar" ] || fail "bin/velmar is not executable"
[ "$fonts" -gt 0 ] || fail "no served fonts installed"
for size in 16 24 32 48 64 128 256 512; do
  png=$p/share/icons/hicolor/${size}x${size}/apps/$id.png
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$got" = "${size}x${size}" ] || fail "$png is $got"
done
grep -qx 'MimeType=text/markdown;text/x-markdown;' "$p/share/applications/$id.desktop" || fail "MimeType line"
grep -q '^Exec=velmar %F$' "$p/share/applications/$id.desktop" || fail "Exec line"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["npm"], "empty npm list"' \
  "$p/share/velmar/third-party-licenses.json" || fail "licence list unreadable"

desktop-file-validate "$p/share/applications/$id.desktop"
appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml"
echo "desktop-file-validate and appstreamcli validate: passed"

make --no-print-directory uninstall DESTDIR="$dest" PREFIX=/opt/velmar >/dev/null
left=$(find "$dest" -type f -o -type l)
[ -z "$left" ] || fail "left after uninstall: $left"
echo "install-tree: passed"
