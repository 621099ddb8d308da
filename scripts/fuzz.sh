#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each over its seed corpus.
#
#   scripts/fuzz.sh short            a fixed number of runs per target (part of scripts/test.sh)
#   scripts/fuzz.sh long [seconds]   each target in turn for that long (default 600) on
#                                    FUZZ_WORKERS processes (default 4)
#
# The seed corpora in fuzz/corpus/ are never written. A long run keeps what it learns in
# build/fuzz/corpus/<target> for the next long run; any crashing input lands in
# build/fuzz/findings/ and the script fails. Replay one with: build/fuzz/fuzz/<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-short}"
build=build/fuzz
targets=(fuzz_process_text fuzz_str_to_int fuzz_decode_text fuzz_textbox)
short_runs=200000
# The text box's document and layout check a layout from scratch after every step.
declare -A runs_of=([fuzz_textbox]=60000)

case "$mode" in
  short) ;;
  long) seconds="${2:-600}" ;;
  *) echo "usage: $0 short | long [seconds]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAINOR_BUILD_FUZZERS=ON -DTAINOR_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$build/findings"
for t in "${targets[@]}"; do
  seeds="fuzz/corpus/$t"
  common=(-artifact_prefix="$build/findings/$t-" -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1)
  log="$build/$t-$mode.log"
  if [ "$mode" = short ]; then
    # New inputs go to a scratch folder, so that every short run starts alike.
    work="$build/short/$t"
    rm -rf "$work" && mkdir -p "$work"
    runs="${runs_of[$t]:-$short_runs}"
    echo "== $t: $runs runs"
    run=("$build/fuzz/$t" "${common[@]}" -runs="$runs" -seed=1 "$work" "$seeds")
  else
    work="$build/corpus/$t"
    mkdir -p "$work"
    echo "== $t: $seconds s on ${FUZZ_WORKERS:-4} workers"
    run=("$build/fuzz/$t" "${common[@]}" -fork="${FUZZ_WORKERS:-4}" -max_total_time="$seconds"
         "$work" "$seeds")
  fi
  if ! "${run[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$t failed: see $log and $build/findings/" >&2
    exit 1
  fi
  grep -E '^#[0-9]+' "$log" | tail -n 1
  grep -E '^stat::number_of_executed_units' "$log" || true
done
