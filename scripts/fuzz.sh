#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer, UndefinedBehaviorSanitizer, leak
# detection) in their own build folder and runs each for a bounded time. A crash, a leak, a
# sanitizer report or a broken invariant fails the script and leaves the input in the build folder.
#   FUZZ_SECONDS (default 60)   time per harness
#   FUZZ_BUILD_DIR              build folder (default build-fuzz/ at the top of the tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESMIRA_BUILD_FUZZ=ON -DTESMIRA_BUILD_TESTS=OFF -DTESMIRA_WERROR=ON >/dev/null
cmake --build "$build" --target tesmira_fuzzers -j"$(nproc)"

# Seeds for each harness: the WAV fixtures of the tests.
declare -A seeds=([wave_file_reader_fuzzer]="$root/tests/data/wav")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for harness in "${!seeds[@]}"; do
    corpus="$build/fuzz/corpus/$harness"
    artifacts="$build/fuzz/artifacts/$harness/"
    mkdir -p "$corpus" "$artifacts"
    echo "== $harness for ${seconds}s"
    "$build/fuzz/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" "${seeds[$harness]}"
done
