#!/usr/bin/env bash
# Builds the Debian package and the portable archive from a built folder, validates their
# desktop entry and AppStream metainfo, checks that `cmake --install` lays out the same tree,
# runs the program from the unpacked archive, then installs the Debian package with dpkg,
# starts the installed program with --serve, calls a command and removes the package again.
# Usage: scripts/test-packages.sh [build-dir]   (installing the package needs root)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d /tmp/quillstack-packages-XXXXXX)"
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "test-packages: $*" >&2
  exit 1
}

id="app.quillstack.desktop"
expected_files=(
  bin/quillstack
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  share/icons/hicolor/32x32/apps/quillstack.png
  share/icons/hicolor/128x128/apps/quillstack.png
  share/icons/hicolor/128x128@2/apps/quillstack.png
)

cmake --build "$build" --target quillstack

# The installed tree.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed.txt"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/installed.txt" || fail "cmake --install laid out another tree"
desktop-file-validate "$work/prefix/share/applications/$id.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net --explain "$work/prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo is not valid"
for size in 32 128 256; do
  dir=$size"x"$size
  [[ $size == 256 ]] && dir=128x128@2
  [[ "$(identify -format '%wx%h' "$work/prefix/share/icons/hicolor/$dir/apps/quillstack.png")" == "${size}x$size" ]] ||
    fail "the icon in $dir is not $size by $size pixels"
done

# Both packages.
(cd "$build" && cpack -G "DEB;TGZ" -B "$work/packages" >/dev/null) || fail "cpack failed"
deb="$(ls "$work"/packages/quillstack_*.deb)"
tgz="$(ls "$work"/packages/quillstack-*.tar.gz)"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == quillstack ]] || fail "the package is named $(field Package)"
[[ "$(field Description)" == "Corporate minute book management system" ]] ||
  fail "the package's description is $(field Description)"
[[ "$(field Recommends)" == "fonts-noto-cjk, fonts-noto-color-emoji, fonts-symbola" ]] ||
  fail "the package recommends $(field Recommends)"
for library in libwebkit2gtk-4.1-0 libsqlite3-0 libcurl4 libssl3 libgtk-3-0 fonts-noto-core; do
  field Depends | grep -q "$library" || fail "the package does not depend on $library: $(field Depends)"
done
dpkg-deb -c "$deb" | awk '{print $6}' | sed -n 's|^\./usr/||p' | grep -v -e '/$' -e '^$' | sort >"$work/deb.txt"
diff -u "$work/expected.txt" "$work/deb.txt" || fail "the package holds another tree"
tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$work/tgz.txt"
diff -u "$work/expected.txt" "$work/tgz.txt" || fail "the archive holds another tree"

# Starts a program with --serve, asks it for the corporations and stops it.
answers_a_command() {
  local program="$1" home="$2"
  local out="$home/serve.out"
  mkdir -p "$home"
  # exec: the process started in the background is the program itself, not a shell waiting
  # for it, so that stopping it by its id stops the program.
  (cd "$home" && XDG_DATA_HOME="$home/data" HOME="$home" exec "$program" --serve --save-dir "$home/saved" >"$out" 2>&1) &
  server=$!
  local line=""
  for _ in $(seq 1 100); do
    line="$(grep -m1 '^QuillStack serving at ' "$out" || true)"
    [[ -n "$line" ]] && break
    sleep 0.1
  done
  [[ -n "$line" ]] || fail "$program did not start: $(cat "$out")"
  local origin="${line#QuillStack serving at }"
  local token="${origin#*#token=}"
  origin="${origin%/#token=*}"
  local answer
  answer="$(curl -sS -X POST -H "X-QuillStack-Token: $token" -H 'Content-Type: application/json' \
    --data '{}' "$origin/invoke/list_corporations")"
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
  [[ "$answer" == "[]" ]] || fail "$program answered list_corporations with: $answer"
}

# The archive runs from wherever it is unpacked.
mkdir -p "$work/unpacked/some folder"
tar -xzf "$tgz" -C "$work/unpacked/some folder"
answers_a_command "$(ls -d "$work/unpacked/some folder"/quillstack-*)/bin/quillstack" "$work/archive-home"

if [[ "$(id -u)" -ne 0 ]]; then
  echo "test-packages: not root, so the Debian package was built and checked but not installed"
  exit 0
fi
if dpkg-query -W -f='${Status}' quillstack 2>/dev/null | grep -q "install ok installed"; then
  fail "a quillstack package is already installed on this machine; remove it first"
fi
dpkg -i "$deb" >/dev/null || fail "dpkg could not install $deb"
removed=0
remove() { ((removed)) || { dpkg -r quillstack >/dev/null && removed=1; }; }
trap 'remove; cleanup' EXIT
for path in "${expected_files[@]}"; do
  [[ -f "/usr/$path" ]] || fail "the installed package lacks /usr/$path"
done
# What tells the program that the package manager, not the program, updates this copy.
grep -qx /usr/bin/quillstack /var/lib/dpkg/info/quillstack.list ||
  fail "dpkg does not list /usr/bin/quillstack as a file of the package"
answers_a_command /usr/bin/quillstack "$work/deb-home"
remove
[[ ! -e /usr/bin/quillstack ]] || fail "removing the package left /usr/bin/quillstack"
echo "test-packages: both packages built, validated, installed and removed"
