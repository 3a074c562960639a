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

# No test may see the real user's settings, recordings or sound server.
sandbox="$(mktemp -d /tmp/tesmira-tsan-XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

"$build/tests/audio/audio_engine_edges_tests"
"$build/tests/audio/audio_engine_tests"
