#!/usr/bin/env bash
# Installs what is missing, builds the program alone in a release build and starts it.
# It runs in the foreground until its main window is closed; start it again with this
# script (nothing is built again) or with build/release/ui/tainor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tainor
program=build/release/ui/tainor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting TAINOR on a virtual X display (xvfb-run)."
  exec xvfb-run -a "$program"
fi
echo "Starting TAINOR; this command returns when its window is closed."
exec "$program"
