#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with Qt's X11 platform, for tests that must read
# back what an X server shows.
#
# usage: under_xvfb.sh PROGRAM [ARGS...]
# Exit 77 (skipped) only when Xvfb is not installed.
set -u
program=${1:?usage: under_xvfb.sh PROGRAM [ARGS...]}
shift
command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: Xvfb is not installed"; exit 77; }

work=$(mktemp -d /tmp/tesmira-xvfb-test.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number; Xvfb writes it to the file descriptor it is given once it listens.
# -noreset: an X server resets when its last client leaves, and refuses connections meanwhile.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb "$program" "$@"
