#!/usr/bin/env bash
# Builds the Debian package from a staged `make install` (PREFIX=/usr) and checks it with lintian.
#   build-deb.sh <build dir> <version> <architecture> <output .deb>
set -euo pipefail
build=$1 version=$2 arch=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(realpath -m "$build/deb")
root=$work/root
rm -rf "$work"
mkdir -p "$root"

make --no-print-directory -C "$here/.." install-files DESTDIR="$root" PREFIX=/usr >/dev/null
# This copy is updated by apt; the program says so instead of offering its own update.
echo apt > "$root/usr/share/velmar/installed-by-package-manager"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/velmar"

doc=$root/usr/share/doc/velmar
install -d "$doc"
install -m644 "$here/debian/copyright" "$doc/copyright"
sed "s/@VERSION@/$version-1/" "$here/debian/changelog" | gzip -9n > "$doc/changelog.Debian.gz"

# Library dependencies as dpkg-shlibdeps finds them; it wants a debian/control beside it.
mkdir -p "$work/debian"
printf 'Source: velmar\n\nPackage: velmar\nArchitecture: any\n' > "$work/debian/control"
shlibs=$(cd "$work" && dpkg-shlibdeps -O -eroot/usr/bin/velmar 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
rm -rf "$work/debian"

install -d "$root/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
# chromium prints PDFs; tar unpacks nothing here (updates come from apt) but is essential anyway.
sed -e "s/@VERSION@/$version-1/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@SHLIBS@/$shlibs/" \
  "$here/debian/control" > "$root/DEBIAN/control"

dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
echo "built $out"
lintian --fail-on error --suppress-tags-from-file "$here/debian/lintian-suppressions" "$out"
