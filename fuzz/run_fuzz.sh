#!/bin/bash
# Differential fuzzing campaign of the key file load.
#
#   fuzz/run_fuzz.sh [RUNS] [JOBS]
#
# Builds the fuzzer with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/asan, runs RUNS inputs (default
# 10 million) split over JOBS parallel jobs (default: cores - 1) from the seed
# corpus, then replays the grown corpus through a coverage build in
# build-fuzz/coverage. Prints the inputs run, the mismatches (any crash or
# sanitizer report counts as one) and the coverage. Exits non-zero when a
# mismatch was found; the failing inputs are left in build-fuzz/findings and
# belong in fuzz/corpus once the fault is fixed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10000000}
jobs=${2:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}
out=$root/build-fuzz
cxx=${CXX_FUZZ:-clang++-14}
profdata=${LLVM_PROFDATA:-llvm-profdata-14}
cov=${LLVM_COV:-llvm-cov-14}

configure_and_build() {  # folder flags
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$2" \
    -DKEYSEQ_BUILD_FUZZ=ON -DKEYSEQ_BUILD_UI=OFF -DKEYSEQ_BUILD_BENCH=OFF >/dev/null
  cmake --build "$1" --target key_file_fuzzer -j "$(nproc)" >/dev/null
}

echo "== building"
configure_and_build "$out/asan" \
  "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
configure_and_build "$out/coverage" \
  "-fprofile-instr-generate -fcoverage-mapping"

# The campaign works on a copy, so that fuzz/corpus holds only the seeds and
# the regression cases chosen by hand.
rm -rf "$out/corpus" "$out/findings" "$out/logs"
mkdir -p "$out/corpus" "$out/findings" "$out/logs"
cp "$root"/fuzz/corpus/* "$out/corpus/"

per_job=$(( (runs + jobs - 1) / jobs ))
echo "== fuzzing: $jobs jobs x $per_job inputs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
start=$(date +%s)
pids=()
for ((j = 0; j < jobs; j++)); do
  (cd "$out/logs" && "$out/asan/fuzz/key_file_fuzzer" -runs="$per_job" \
     -max_len=8192 -seed=$((1000 + j)) -print_final_stats=1 \
     -artifact_prefix="$out/findings/" "$out/corpus" >"fuzz-$j.log" 2>&1) &
  pids+=($!)
done
failed_jobs=0
for pid in "${pids[@]}"; do wait "$pid" || failed_jobs=$((failed_jobs + 1)); done
elapsed=$(( $(date +%s) - start ))

# Each job's final statistics: stat::number_of_executed_units.
total=0
for log in "$out"/logs/fuzz-*.log; do
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  total=$(( total + ${n:-0} ))
done
mismatches=$(find "$out/findings" -type f | wc -l)
reports=$( { grep -l -E 'MISMATCH|ERROR: (Address|Leak)Sanitizer|runtime error:' \
               "$out"/logs/fuzz-*.log || true; } | wc -l)
# The largest figures any job reached (jobs share the corpus as it grows).
largest() { { grep -h -o "$1 [0-9]*" "$out"/logs/fuzz-*.log || true; } |
            awk '{print $2}' | sort -n | tail -1; }
edges=$(largest 'cov:')
features=$(largest 'ft:')

echo "== coverage of the grown corpus ($(ls "$out/corpus" | wc -l) inputs)"
rm -f "$out"/coverage/*.profraw
if (cd "$out/logs" && LLVM_PROFILE_FILE="$out/coverage/replay.profraw" \
      "$out/coverage/fuzz/key_file_fuzzer" -runs=0 "$out/corpus" >coverage.log 2>&1); then
  "$profdata" merge -sparse -o "$out/coverage/replay.profdata" "$out/coverage/replay.profraw"
  # Per file, then per function of the code under test: the load path
  # (LoadFromFile, Line, Count, TryStrToInt, LoadKeyTable) is what the inputs
  # reach; saving, appending and formatting are not on it.
  report() {
    "$cov" report "$out/coverage/fuzz/key_file_fuzzer" \
      -instr-profile="$out/coverage/replay.profdata" -Xdemangler=c++filt "$@"
  }
  report "$root/platform/line_buffer.cpp" "$root/platform/conversions.cpp" \
    "$root/platform/exceptions.cpp" "$root/generator/key_table.cpp" \
    "$root/fuzz/key_file_model.cpp"
  report -show-functions "$root/platform/line_buffer.cpp" \
    "$root/platform/conversions.cpp" "$root/generator/key_table.cpp" |
    grep -v -e "^-*$"
else
  echo "no coverage: the replay stopped at a failing input (see $out/logs/coverage.log)"
fi

echo "== result"
echo "inputs run:       $total (in ${elapsed}s, $jobs jobs)"
echo "mismatches:       $mismatches (jobs failed: $failed_jobs, logs with reports: $reports)"
echo "libFuzzer cov/ft: ${edges:-?} edges / ${features:-?} features (largest job)"
[ "$total" -ge "$runs" ] || { echo "fewer inputs than asked"; exit 1; }
[ "$mismatches" -eq 0 ] && [ "$failed_jobs" -eq 0 ] && [ "$reports" -eq 0 ]
