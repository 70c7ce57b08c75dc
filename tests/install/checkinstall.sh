#!/usr/bin/env bash
# Installs the built program into a scratch folder, as `cmake --install` does for a package, and
# checks that what a desktop needs is there and valid: the program, its desktop entry, its icons in
# the hicolor theme and its AppStream metainfo.
set -euo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" >/dev/null
status=0
expect() { [ -f "$root/usr/$1" ] || { echo "not installed: $1"; status=1; }; }
expect bin/riradurid
expect share/applications/riradurid.desktop
expect share/metainfo/org.riradurid.Riradurid.metainfo.xml
for size in 16 32 48 64 128 256; do
  icon="share/icons/hicolor/${size}x${size}/apps/riradurid.png"
  expect "$icon"
  if [ -f "$root/usr/$icon" ] && [ "$(head -c 4 "$root/usr/$icon" | tail -c 3)" != "PNG" ]; then
    echo "not a PNG image: $icon"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

desktop-file-validate "$root/usr/share/applications/riradurid.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.riradurid.Riradurid.metainfo.xml"
grep -q '^Exec=riradurid ' "$root/usr/share/applications/riradurid.desktop"
grep -q '^MimeType=.*video/mpeg;' "$root/usr/share/applications/riradurid.desktop"
version="$(ASAN_OPTIONS=detect_leaks=0 "$root/usr/bin/riradurid" --version)"
echo "$version"
[[ "$version" == "riradurid "* ]]
