#!/usr/bin/env bash
# The engine tests under ThreadSanitizer: builds the audio engine and its tests with
# -DTESMIRA_SANITIZE=thread in a build folder of their own, then runs them. Any data race fails the run.
#   scripts/tsan.sh [build|run]   only build, or only run what was built (default: both)
# Built at -O1 with line tables only: as the sanitizer's authors advise, and twice as quick to build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${JOBS:-$(nproc)}"
mode="${1:-all}"

if [ "$mode" != run ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMIRA_SANITIZE=thread \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DTESMIRA_WERROR=ON -DTESMIRA_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" --target audio_engine_edges_tests audio_engine_tests -j"$jobs"
fi
[ "$mode" = build ] && exit 0

. "$root/scripts/test-sandbox.sh"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

"$build/tests/audio/audio_engine_edges_tests"
"$build/tests/audio/audio_engine_tests"
