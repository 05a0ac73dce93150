#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine, then builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config git clang-format
  libsqlite3-dev sqlite3 nlohmann-json3-dev libssl-dev libcpp-httplib-dev libbrotli-dev
  libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  chromium xvfb imagemagick libgl1-mesa-dri webkit2gtk-driver xdotool x11-utils xclip
  dpkg-dev desktop-file-utils appstream curl minisign openssl
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji fonts-symbola poppler-utils
  fonts-urw-base35 qpdf ghostscript mupdf-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from Debian (nodejs + npm) or from a package that carries npm itself.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build_dir="${1:-build}"
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSTACK_WERROR=ON "$@" >/dev/null
ninja -C "$build_dir"
