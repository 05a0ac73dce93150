#!/usr/bin/env bash
# Builds QuillStack if needed and runs it: a window where a display exists, else the
# loopback server (its address is printed; open it in a browser).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/quillstack "$@"
fi
exec build/quillstack --serve "$@"
