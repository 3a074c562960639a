#!/usr/bin/env bash
# Fresh machine to passing tests: installs the packages, builds with warnings as errors, runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTESMIRA_WERROR=ON -DTESMIRA_BUILD_TESTS=ON
build="${BUILD_DIR:-$root/build}"

. "$root/scripts/test-sandbox.sh"

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
