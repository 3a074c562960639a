#!/usr/bin/env bash
# Starts the real program on the demo speakerphone under Xvfb with Qt's accessibility on, on a
# private session bus with its own accessibility bus (at-spi2-core), and reads the window through
# AT-SPI as a screen reader does (accessibility_tree.py): names, roles, values, and the state's
# change after Record and Stop.
#
# usage: accessibility_xvfb.sh PROGRAM SCRIPT [TREE_FILE]
# Exit 77 (skipped) only when Xvfb, dbus-run-session, the AT-SPI bus or pyatspi are not installed.
set -u
program=${1:?usage: accessibility_xvfb.sh PROGRAM SCRIPT [TREE_FILE]}
script=${2:?usage: accessibility_xvfb.sh PROGRAM SCRIPT [TREE_FILE]}
tree=${3:-}
python=/usr/bin/python3

for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

# Inside the private bus: the accessibility bus and its registry start on demand from it (never the
# desktop's own accessibility bus, which an address in the environment would name).
unset AT_SPI_BUS_ADDRESS
if [ -z "${TESMIRA_A11Y_INSIDE:-}" ]; then
    TESMIRA_A11Y_INSIDE=1 exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d /tmp/tesmira-a11y.XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A private home: settings, recordings and runtime folder live in the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A display number chosen by Xvfb itself; -noreset keeps it answering between clients.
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
export DISPLAY=":$(head -n 1 "$work/display")"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" --audio virtual:demo >"$work/app.log" 2>&1 &
app_pid=$!

"$python" "$script" ${tree:+"$tree"}
status=$?
if [ "$status" -ne 0 ]; then
    echo "--- program output ---"
    cat "$work/app.log"
fi
exit "$status"
