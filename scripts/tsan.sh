#!/usr/bin/env bash
# The engine tests under ThreadSanitizer: builds the audio engine and its tests with
# -DTESMIRA_SANITIZE=thread in a build folder of their own, then runs them. Any data race fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMIRA_SANITIZE=thread \
      -DTESMIRA_WERROR=ON -DTESMIRA_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target audio_engine_edges_tests audio_engine_tests -j"$jobs"

. "$root/scripts/test-sandbox.sh"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

"$build/tests/audio/audio_engine_edges_tests"
"$build/tests/audio/audio_engine_tests"
