#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for holdsync. Packages already present are
# left alone; apt-get runs only when something is missing.
#   scripts/setup.sh          everything: the tool's needs and the test suite's
#   scripts/setup.sh --tool   only what building and running the command-line tool needs
#   --list                    prints the packages considered, one a line, and installs nothing
set -euo pipefail

# Building and running the command-line tool.
tool_packages=(
  cmake g++ make pkg-config
  libpugixml-dev libzip-dev libcli11-dev nlohmann-json3-dev
)

# The test suite besides: GoogleTest, the cross builds (32- and 64-bit Windows, 32-bit x86
# Linux), the emulators that run them, and the Debian packaging tools that list the .deb's
# dependencies.
test_packages=(
  libgtest-dev googletest
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  g++-multilib qemu-user wine64
  libpugixml-dev:i386 libzip-dev:i386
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
