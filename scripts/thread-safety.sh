#!/usr/bin/env bash
# The libraries and programs compiled with clang's thread-safety analysis (-Wthread-safety, warnings
# as errors): a member GUARDED_BY a mutex touched without it, or a function that REQUIRES a lock
# called without it, fails the build (src/platform/ThreadSafety.h). Only compiles: nothing is
# optimised or run. -fsized-deallocation: the sized operator delete the enhancement's allocator calls,
# which GCC declares by default and clang 14 only with the flag.
#   THREAD_SAFETY_BUILD_DIR   build folder (default build-thread-safety/ at the top of the tree)
#   scripts/thread-safety.sh [build]   (there is nothing to run: the build is the check)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${THREAD_SAFETY_BUILD_DIR:-$root/build-thread-safety}"
jobs="${JOBS:-$(nproc)}"
[ "${1:-build}" = run ] && exit 0

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-Wthread-safety -fsized-deallocation" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" \
    -DTESMIRA_WERROR=ON -DTESMIRA_BUILD_TESTS=OFF ${THREAD_SAFETY_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target tesmira tesmira-recording -j"$jobs"
