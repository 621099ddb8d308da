#!/usr/bin/env bash
# Installs what building and running need, builds the programs alone in a release build
# (build/programs: no tests, no benchmarks) and starts the window program. It runs in the
# foreground until its main window is closed; start it again with this script (nothing is
# built again) or with build/programs/ui/tainor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --preset programs >/dev/null
cmake --build --preset programs -j "$(nproc)" --target tainor
program=build/programs/ui/tainor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: TAINOR runs on a virtual X display (xvfb-run), where nobody can"
  echo "see its window. It keeps running until you press Ctrl+C."
  exec xvfb-run -a "$program"
fi
echo "Starting TAINOR; this command returns when its window is closed."
exec "$program"
