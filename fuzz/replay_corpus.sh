#!/bin/bash
# Replays fuzz/corpus (the seeds and every input that ever found a fault)
# through the differential fuzzer once, under AddressSanitizer and
# UndefinedBehaviorSanitizer. Quick enough for CI; exits non-zero on any
# mismatch or sanitizer report.
#
#   fuzz/replay_corpus.sh [BUILD_DIR]     (default build-fuzz/replay)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz/replay}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++-14}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DKEYSEQ_BUILD_FUZZ=ON -DKEYSEQ_BUILD_UI=OFF -DKEYSEQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target key_file_fuzzer -j "$(nproc)" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Given files rather than a folder, libFuzzer runs each once and stops; a
# crash, a mismatch (an abort) or a sanitizer report ends it non-zero.
"$build/fuzz/key_file_fuzzer" "$root"/fuzz/corpus/* 2>&1 | tail -n 3
echo "replayed $(ls "$root/fuzz/corpus" | wc -l) inputs: no mismatch"
