#!/usr/bin/env bash
# The interface's tests: the page in Debian's Chromium against `quillstack --serve`, and the
# desktop window under Xvfb (a screenshot is kept in BUILD_DIR/artifacts/window.png), and one
# suite in both engines: Chromium, and the window driven by WebKitWebDriver.
# Usage: scripts/test-interface.sh [build-dir]   (default: $BUILD_DIR, else build)
# Needs a configured build folder and the Debian packages chromium, xvfb, imagemagick,
# webkit2gtk-driver, xdotool, x11-utils and xclip.
# Exits non-zero when a test fails or cannot run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)"

cmake --build "$build" --target quillstack quillstack_testing update_stub

missing=()
[[ -x "$build/quillstack" ]] || missing+=("$build/quillstack (build the project first)")
[[ -x /usr/bin/chromium ]] || missing+=("/usr/bin/chromium (apt-get install chromium)")
[[ -x /usr/bin/Xvfb ]] || missing+=("/usr/bin/Xvfb (apt-get install xvfb)")
[[ -x /usr/bin/WebKitWebDriver ]] || missing+=("/usr/bin/WebKitWebDriver (apt-get install webkit2gtk-driver)")
command -v import >/dev/null || missing+=("import (apt-get install imagemagick)")
command -v xdotool >/dev/null || missing+=("xdotool (apt-get install xdotool)")
command -v xprop >/dev/null || missing+=("xprop (apt-get install x11-utils)")
command -v xclip >/dev/null || missing+=("xclip (apt-get install xclip)")
command -v npm >/dev/null || missing+=("npm (apt-get install npm)")
if ((${#missing[@]})); then
  printf 'test-interface: missing %s\n' "${missing[@]}" >&2
  exit 1
fi

cd "$root/interface"
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi

# Test files side by side only where the cores allow: each one drives the program, a browser
# or Xvfb and a web process, and a starved one times out. One file at a time below 8 cores.
workers="${QUILLSTACK_TEST_WORKERS:-$(($(nproc) / 4))}"
((workers >= 1)) || workers=1

mkdir -p "$build/artifacts"
QUILLSTACK_TEST_WORKERS="$workers" QUILLSTACK_BIN="$build/quillstack" QUILLSTACK_ARTIFACTS="$build/artifacts" \
  QUILLSTACK_TESTING_BIN="$build/quillstack_testing" QUILLSTACK_UPDATE_STUB="$build/update_stub" \
  QUILLSTACK_CHROMIUM=/usr/bin/chromium npx vitest run
