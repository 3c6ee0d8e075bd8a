#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test holdsync. Packages already
# present are left alone; apt-get runs only when something is missing. The npm packages
# (package.json, at the versions package-lock.json pins) go into node_modules/: the
# engraving library that the tool builds into its HTML report, and the browser driver of
# the report's browser test, which drives Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config
  libgtest-dev googletest
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  g++-multilib qemu-user wine64
  libpugixml-dev libzip-dev libcli11-dev nlohmann-json3-dev
  libpugixml-dev:i386 libzip-dev:i386
  chromium
)
# Node and npm may come from elsewhere than Debian; Debian's are installed only when none is.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  # The 32-bit build links the importer's libraries from Debian's i386 packages.
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo_cmd dpkg --add-architecture i386
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser code, from the npm registry at the pinned versions; nothing else is downloaded
# (the browser test drives the Chromium installed above).
lock_stamp=node_modules/.package-lock.json
if [ ! -f "$lock_stamp" ] || [ package-lock.json -nt "$lock_stamp" ] ||
   [ ! -f node_modules/verovio/package.json ] || [ ! -f node_modules/playwright-core/package.json ]; then
  echo "Installing the npm packages of package-lock.json"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
