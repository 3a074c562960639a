#!/usr/bin/env bash
# The unit and tool tests under AddressSanitizer and UndefinedBehaviorSanitizer: builds everything with
# -DTESMIRA_SANITIZE=address (address + undefined, leak detection included) in a build folder of its
# own, then runs the tests with CTest in the test sandbox. Any report in our code (a bad access, a
# leak, undefined behaviour) aborts the test program and fails the run.
#   scripts/asan.sh [build|run]   only build, or only run what was built (default: both)
#   ASAN_BUILD_DIR   build folder (default build-asan/ at the top of the tree)
#   JOBS             parallel build and test jobs (default: the number of processors)
# Built at -O1 with line tables only (as the sanitizers' authors advise; three times as quick to
# build as -O2 with full debug information), and only what the tests below need.
#
# Left out, by CTest label:
#   sound  the backend against real sound servers (the private PulseAudio and PipeWire daemons):
#          libpulse's threaded main loop and the servers' start-up time dominate there, and the same
#          code paths run in the unit tests against the virtual and ALSA devices.
#   e2e    the long end-to-end runs of the window (and the xvfb one, a script around the
#          uninstrumented X server): real-time recording and playback that take minutes without the
#          sanitizers and several times that with them; their parts are unit tested on their own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${JOBS:-$(nproc)}"
mode="${1:-all}"

mkdir -p "$build"
# Leaks that are not ours: the allocation happens inside a third-party library and stays with it for
# the life of the process. Only such reports are suppressed; each line says why it is no fault of
# this program.
cat > "$build/lsan.supp" <<'EOF'
# fontconfig keeps its parsed configuration and font cache in process-wide state that it frees only
# in FcFini(), which Qt's font database (the offscreen platform's too) never calls at exit.
leak:libfontconfig.so
EOF

# The options are set before the build too: CTest's test discovery runs every test program once
# (listing its tests) as part of the build.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$build/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

if [ "$mode" != run ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMIRA_SANITIZE=address \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DTESMIRA_WERROR=ON -DTESMIRA_BUILD_TESTS=ON >/dev/null
  # The tests below and the programs the tool tests run as child processes (tesmira,
  # tesmira-recording), which carry the sanitizers too.
  cmake --build "$build" --target tesmira_sanitizer_checks -j"$jobs"
fi
[ "$mode" = build ] && exit 0

. "$root/scripts/test-sandbox.sh"
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 900 -L 'unit|realtime' -LE 'sound|e2e|xvfb'
