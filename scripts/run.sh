#!/usr/bin/env bash
# Fresh machine to a running program: installs the packages, builds, starts the window.
# Arguments go to the program (for example: --audio virtual:demo).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTESMIRA_BUILD_TESTS=OFF
build="${BUILD_DIR:-$root/build}"
program="$build/src/app/tesmira-recording"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the program on a virtual X display (Xvfb)." >&2
  echo "run: to see the window, run this from a desktop session, or point DISPLAY at an X server." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
exec "$program" "$@"
