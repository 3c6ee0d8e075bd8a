#!/usr/bin/env bash
# The .deb that CPack builds from a native build tree holds the tool, its manual page and the
# web page, depends on the libraries the tool links, and its tool runs once unpacked and names
# the page beside it. `cmake --install` installs the same three files.
# Usage: check_deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/installed" >/dev/null
for file in bin/holdsync share/man/man1/holdsync.1 share/holdsync/holdsync.html; do
  [ -f "$work/installed/$file" ] || { echo "cmake --install did not install $file"; exit 1; }
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/holdsync_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/holdsync ./usr/share/man/man1/holdsync.1 ./usr/share/holdsync/holdsync.html; do
  grep -q " $file\$" <<<"$contents" || { echo "the package lacks $file"; echo "$contents"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libpugixml libzip; do
  grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library: $depends"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
grep -q '^\.TH HOLDSYNC 1' "$work/root/usr/share/man/man1/holdsync.1"
version=$("$work/root/usr/bin/holdsync" --version)
[[ "$version" =~ ^holdsync\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "unexpected --version: $version"; exit 1; }
# The unpacked tool names the page unpacked beside it, the web build's own.
page=$("$work/root/usr/bin/holdsync" --web)
[ "$page" = "$work/root/usr/share/holdsync/holdsync.html" ] || { echo "holdsync --web printed $page"; exit 1; }
cmp "$page" "$(sed -n 's/^HOLDSYNC_WEB_PAGE:FILEPATH=//p' "$build/CMakeCache.txt")"
echo "$(basename "$deb"): $version"
