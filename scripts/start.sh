#!/usr/bin/env bash
# Installs what is missing, builds TAINOR and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
program=build/dev/ui/tainor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting TAINOR on a virtual X display (xvfb-run)."
  exec xvfb-run -a "$program"
fi
exec "$program"
