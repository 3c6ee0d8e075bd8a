#!/usr/bin/env bash
# The main job installs only what the tool needs: scripts/run.sh asks scripts/setup.sh for
# the tool's packages, and that list holds no cross compiler, emulator, browser or test
# framework; the full list, which scripts/test.sh installs, holds all of the tool's too.
# Usage: check_setup_lists.sh SOURCE_DIR
set -euo pipefail
cd "$1"
tool=$(./scripts/setup.sh --tool --list)
full=$(./scripts/setup.sh --list)
if grep -E 'mingw|wine|qemu|multilib|gtest|googletest|emscripten|chromium|:i386' <<<"$tool"; then
  echo "the tool's list holds the packages above, which only the tests need"
  exit 1
fi
for package in $tool; do
  grep -qx "$package" <<<"$full" || { echo "the full list lacks $package"; exit 1; }
done
grep -qE '^\./scripts/setup\.sh --tool( |$)' scripts/run.sh || { echo "scripts/run.sh does not ask for the tool's list"; exit 1; }
grep -qE '^\./scripts/setup\.sh( >&2)?$' scripts/test.sh || { echo "scripts/test.sh does not install everything"; exit 1; }
