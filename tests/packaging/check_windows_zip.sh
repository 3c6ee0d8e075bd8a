#!/usr/bin/env bash
# The .zip that CPack builds from the Windows build tree holds the plug-in, the install note
# and the web page, at its top level, ready to unpack into the plug-ins folder.
# Usage: check_windows_zip.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
zip=$(ls "$work"/out/holdsync-*-windows-x86.zip)
listing=$(cd "$work" && cmake -E tar tf "$zip" | sort)
expected=$'INSTALL.txt\nholdsync.fxt\nholdsync.html'
[ "$listing" = "$expected" ] || { echo "the package holds:"; echo "$listing"; exit 1; }
mkdir "$work/unpacked" && (cd "$work/unpacked" && cmake -E tar xf "$zip")
cmp "$work/unpacked/holdsync.fxt" "$build/holdsync.fxt"
cmp "$work/unpacked/holdsync.html" "$(sed -n 's/^HOLDSYNC_WEB_PAGE:FILEPATH=//p' "$build/CMakeCache.txt")"
grep -q 'plug-ins folder' "$work/unpacked/INSTALL.txt"
echo "$(basename "$zip"): $(echo $listing)"
