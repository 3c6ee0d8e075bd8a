#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for holdsync. Packages already present are
# left alone; apt-get runs only when something is missing. The npm packages (package.json,
# at the versions package-lock.json pins) go into node_modules/: the engraving library that
# the tool builds into its HTML report, and the browser driver of the report's browser
# test, which drives Debian's Chromium.
#   scripts/setup.sh          everything: the tool's needs and the test suite's
#   scripts/setup.sh --tool   only what building and running the command-line tool needs
#   --list                    prints the Debian packages considered, one a line, and installs nothing
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the command-line tool, its HTML report's engraving library included.
tool_packages=(
  cmake g++ make pkg-config
  libpugixml-dev libzip-dev libcli11-dev nlohmann-json3-dev
)
# Node and npm may come from elsewhere than Debian; Debian's are installed only when none is.
command -v node >/dev/null && command -v npm >/dev/null || tool_packages+=(nodejs npm)

# The test suite besides: GoogleTest, the cross builds (32- and 64-bit Windows, 32-bit x86
# Linux), the emulators that run them, the WebAssembly compiler of the web page, the browser
# of the HTML report's and the web page's tests, and the Debian packaging tools that list the
# .deb's dependencies.
test_packages=(
  libgtest-dev googletest
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  g++-multilib qemu-user wine64
  libpugixml-dev:i386 libzip-dev:i386
  emscripten
  chromium
  dpkg-dev
)

tool_only=false
list_only=false
for argument in "$@"; do
  case "$argument" in
    --tool) tool_only=true ;;
    --list) list_only=true ;;
    *) echo "usage: $0 [--tool] [--list]" >&2; exit 2 ;;
  esac
done
packages=("${tool_packages[@]}")
$tool_only || packages+=("${test_packages[@]}")
if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  # The 32-bit build links the importer's libraries from Debian's i386 packages.
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo_cmd dpkg --add-architecture i386
  fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser code, from the npm registry at the pinned versions; nothing else is downloaded
# (the browser test drives the Chromium installed above). The tool needs only the engraving
# library (a dependency); the browser driver is the tests' (a development dependency).
lock_stamp=node_modules/.package-lock.json
if $tool_only; then
  if [ ! -f "$lock_stamp" ] || [ package-lock.json -nt "$lock_stamp" ] ||
     [ ! -f node_modules/verovio/package.json ]; then
    echo "Installing the npm packages the tool needs"
    npm ci --omit=dev --no-audit --no-fund --loglevel=error
  fi
elif [ ! -f "$lock_stamp" ] || [ package-lock.json -nt "$lock_stamp" ] ||
     [ ! -f node_modules/verovio/package.json ] || [ ! -f node_modules/playwright-core/package.json ]; then
  echo "Installing the npm packages of package-lock.json"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
