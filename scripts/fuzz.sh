#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer, UndefinedBehaviorSanitizer, leak
# detection) in their own build folder and runs each for a bounded time: the
# WAV reader, the virtual scenario file, the MP3 frame search, the version block and the settings
# file, as many at once as there are processors. A crash, a leak, a sanitizer report or a broken
# invariant fails the script and leaves the input in the build folder (fuzz/artifacts/<harness>/).
#   FUZZ_SECONDS     time per harness, for every harness (default: 60 s for the WAV reader and 45 s
#                    for each of the others, about four minutes in all)
#   FUZZ_BUILD_DIR   build folder (default build-fuzz/ at the top of the tree)
#   scripts/fuzz.sh [build|run]   only build, or only run what was built (default: both)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
mode="${1:-all}"

if [ "$mode" != run ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
      -DTESMIRA_BUILD_FUZZ=ON -DTESMIRA_BUILD_TESTS=OFF -DTESMIRA_WERROR=ON >/dev/null
  cmake --build "$build" --target tesmira_fuzzers -j"$(nproc)"
fi
[ "$mode" = build ] && exit 0

# Each harness, in order, with its seeds (the WAV fixtures of the tests, small files in fuzz/seeds/
# for the others) and its default time in seconds.
harnesses=(wave_file_reader_fuzzer virtual_scenario_fuzzer mp3_frame_search_fuzzer version_block_fuzzer
           settings_file_fuzzer)
declare -A seeds=([wave_file_reader_fuzzer]="$root/tests/data/wav")
declare -A seconds=([wave_file_reader_fuzzer]=60)
for harness in "${harnesses[@]}"; do
    seeds[$harness]="${seeds[$harness]:-$root/fuzz/seeds/$harness}"
    seconds[$harness]="${FUZZ_SECONDS:-${seconds[$harness]:-45}}"
done

# A single allocation of more than 2 GB fails (returns null) as it would on a desktop that cannot give
# it: the INI reader's value decoder reserves whatever count a damaged "@Variant(" value claims (22 GB
# for one settings file of 186 bytes), which the program survives when refused, but which
# AddressSanitizer would otherwise grant and shadow, taking the harness past its memory limit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:max_allocation_size_mb=2048"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Each harness is one process on one processor: as many run at once as there are processors (FUZZ_JOBS),
# each for its own time, and each one's output is shown whole once it has ended.
jobs="${FUZZ_JOBS:-$(nproc)}"
logs="$build/fuzz/logs"
mkdir -p "$logs"
declare -A pids=()
failed=0
failures=()
finish() {  # waits for the harness whose pid is $1, shows its output, notes a failure
    local harness="$2" status=0
    wait "$1" || status=$?
    echo "== $harness for ${seconds[$harness]}s (exit $status)"
    cat "$logs/$harness.log"
    if [ "$status" -ne 0 ]; then
        failed=1
        failures+=("$harness")
    fi
}
for harness in "${harnesses[@]}"; do
    while [ "${#pids[@]}" -ge "$jobs" ]; do
        for running in "${!pids[@]}"; do
            if ! kill -0 "${pids[$running]}" 2>/dev/null; then
                finish "${pids[$running]}" "$running"
                unset "pids[$running]"
            fi
        done
        [ "${#pids[@]}" -ge "$jobs" ] && sleep 1
    done
    corpus="$build/fuzz/corpus/$harness"
    artifacts="$build/fuzz/artifacts/$harness/"
    mkdir -p "$corpus" "$artifacts"
    "$build/fuzz/$harness" -max_total_time="${seconds[$harness]}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "${seeds[$harness]}" \
        >"$logs/$harness.log" 2>&1 &
    pids[$harness]=$!
done
for running in "${!pids[@]}"; do
    finish "${pids[$running]}" "$running"
done
# The harnesses' outputs are long: what failed is said again at the end, where a log's tail shows it.
for harness in "${failures[@]}"; do
    echo "== $harness FAILED: $(grep -m1 -E 'ERROR|SUMMARY|_fuzzer: ' "$logs/$harness.log" || echo 'no error line')"
    ls "$build/fuzz/artifacts/$harness/"
done
exit "$failed"
