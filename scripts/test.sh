#!/usr/bin/env bash
# Fresh machine to passing tests: installs the packages, builds with warnings as errors, runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTESMIRA_WERROR=ON -DTESMIRA_BUILD_TESTS=ON
build="${BUILD_DIR:-$root/build}"

# No test may see the real user's settings, recordings or sound server.
sandbox="$(mktemp -d /tmp/tesmira-ci-XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
