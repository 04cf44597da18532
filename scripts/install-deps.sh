#!/usr/bin/env bash
# Installs what building, running, testing and benchmarking need; quick when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libfontconfig-dev
  nlohmann-json3-dev libre2-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev brotli
  libgtest-dev libgmock-dev
  xvfb xauth dbus dbus-x11 webkit2gtk-driver chromium poppler-utils openbox xdotool python3-gi gir1.2-glib-2.0
  fonts-noto-cjk fonts-noto-color-emoji
  python3-fonttools python3-brotli python3-pil
  python3-docx libreoffice-writer-nogui libreoffice-math-nogui
  ripgrep hyperfine wrk fd-find xclip
  libsodium-dev librsvg2-bin desktop-file-utils appstream lintian dpkg-dev fakeroot xdg-utils libfile-mimeinfo-perl shared-mime-info libglib2.0-bin x11-utils
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages from the committed lock file, only when the lock changed since the last install.
for dir in web e2e; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.install-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
done
