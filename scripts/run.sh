#!/usr/bin/env bash
# The main job: builds the command-line tool and runs the plug-in's command with it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only the tool's needs are installed. Everything but the tool's own output goes to stderr,
# so that a report can be redirected.
./scripts/setup.sh --tool >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target holdsync_cli >&2
./build/release/cli/holdsync "$@"
