#!/usr/bin/env bash
# Installs what is missing, builds TAINOR and runs every test: once in the developer
# build (formatting included), once under AddressSanitizer and UBSan, then a short run
# of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"
for preset in dev asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
scripts/fuzz.sh short
