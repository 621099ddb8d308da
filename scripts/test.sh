#!/usr/bin/env bash
# Installs what is missing, builds TAINOR and runs every test: once in the developer
# build with GCC (formatting included), once under clang's AddressSanitizer and UBSan,
# then a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
# The last line says whether everything passed, and how much ran.
ran=()
trap 'code=$?; [ $code -eq 0 ] || echo "NOT all tests passed (exit code $code)${ran:+; passed before: ${ran[*]}}"' EXIT
scripts/setup.sh test
jobs="$(nproc)"
declare -A where=([dev]="in the developer build" [asan]="under the sanitizers")
for preset in dev asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" | tee "build/$preset/ctest.log"
  ran+=("$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "build/$preset/ctest.log") ${where[$preset]},")
done
scripts/fuzz.sh short | tee build/fuzz-short.log
ran+=("$(grep -c '^== ' build/fuzz-short.log) fuzz targets")
echo "All tests passed: ${ran[*]}"
