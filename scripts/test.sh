#!/usr/bin/env bash
# Installs what is missing, builds TAINOR and runs every test: once in the developer
# build with GCC (formatting included), once under clang's AddressSanitizer and UBSan,
# then a short run of each fuzz target. A phase that fails does not stop the next ones;
# the last line says whether everything passed, and what each phase did.
set -euo pipefail
cd "$(dirname "$0")/.."
# What each phase did, in order, for the last line.
ran=()
failed=0
trap 'code=$?; [ $code -eq 0 ] || [ $failed -ne 0 ] || echo "NOT all tests passed (exit code $code)${ran:+: ${ran[*]}}"' EXIT
scripts/setup.sh test
jobs="$(nproc)"
declare -A where=([dev]="in the developer build" [asan]="under the sanitizers")
for preset in dev asan; do
  echo "== $preset build"
  log="build/$preset/ctest.log"
  mkdir -p "build/$preset"
  rm -f "$log"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; }; then
    failed=1
    ran+=("no build ${where[$preset]},")
    continue
  fi
  if ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"; then
    ran+=("$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log") ${where[$preset]},")
  else
    failed=1
    summary="$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 of \2 failed/p' "$log")"
    ran+=("${summary:-ctest failed} ${where[$preset]},")
  fi
done
if scripts/fuzz.sh short 2>&1 | tee build/fuzz-short.log; then
  ran+=("$(grep -c '^== ' build/fuzz-short.log) fuzz targets")
else
  failed=1
  ran+=("the fuzz targets failed (build/fuzz-short.log)")
fi
if [ $failed -ne 0 ]; then
  echo "NOT all tests passed: ${ran[*]}"
  exit 1
fi
echo "All tests passed: ${ran[*]}"
