#!/usr/bin/env bash
# The window reopens where it was closed under a window manager that decorates it: the real program
# under Xvfb with openbox (which puts a frame with a title bar around the window), started five times.
# The first run's window is moved to a known place and closed with the close box; the next four runs
# must each show its frame at exactly that place, and each is closed again without being moved.
#
# usage: placement_xvfb.sh PROGRAM
# Exit 77 (skipped) only when Xvfb, openbox, xdotool, xwininfo or wmctrl are not installed.
set -u

program=${1:?usage: placement_xvfb.sh PROGRAM}

for tool in Xvfb openbox xdotool xwininfo wmctrl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d /tmp/tesmira-placement.XXXXXX)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- positions so far ---"
    cat "$work/positions" 2>/dev/null
    echo "--- program output ---"
    cat "$work/app.log" 2>/dev/null
    echo "--- stored placement ---"
    cat "$XDG_CONFIG_HOME"/Olvek/*.conf 2>/dev/null
    exit 1
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Xvfb chooses its own display number as it starts listening; -noreset keeps it from resetting when
# its last client leaves (between two runs of the program).
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb does not answer"

openbox --config-file /dev/null >"$work/openbox.log" 2>&1 &
wm_pid=$!
# A window manager that runs answers wmctrl with its name.
for _ in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.05
done
wmctrl -m >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"

# The absolute position of the frame the window manager put around a client window: the client's
# own position less the frame's left and top thickness (_NET_FRAME_EXTENTS: left, right, top, bottom).
frame_position() {
    local x y left top
    read -r x y < <(xwininfo -id "$1" 2>/dev/null |
                    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
    read -r left top < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | awk -F'[=,]' 'NF >= 5 { print $2 + 0, $4 + 0 }')
    [ -n "$x" ] && [ -n "$left" ] || return 1
    echo "$((x - left)),$((y - top))"
}

start_program() {
    QT_QPA_PLATFORM=xcb "$program" --audio virtual:demo >>"$work/app.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --name "^Tesmira Recording" 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
        sleep 0.1
    done
    [ -n "$window" ] || fail "the main window did not appear"
    # Managed: the window manager has put its frame around the window (it is no longer a child of
    # the root window) and has said how thick that frame is.
    for _ in $(seq 1 100); do
        xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
        sleep 0.1
    done
}

# The frame holds still: two readings a moment apart agree (a window manager places and then maybe
# moves a new window once more).
settled_position() {
    local last="" now
    for _ in $(seq 1 100); do
        now=$(frame_position "$window") || now=""
        [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last=$now
        sleep 0.2
    done
    echo "$last"
}

close_program() {
    wmctrl -i -c "$window" || fail "could not close the window"
    for _ in $(seq 1 150); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

# Run 1: the user moves the window to a place of their own and closes it there.
start_program
wmctrl -i -r "$window" -e 1,200,150,-1,-1 || fail "could not move the window"
for _ in $(seq 1 100); do
    [ "$(frame_position "$window")" = "200,150" ] && break
    sleep 0.1
done
wanted=$(settled_position)
[ "$wanted" = "200,150" ] || fail "the window manager did not move the frame to 200,150 (it is at $wanted)"
echo "run 1: frame closed at $wanted" >>"$work/positions"
close_program

for run in 2 3 4 5; do
    start_program
    at=$(settled_position)
    echo "run $run: frame opened at $at" >>"$work/positions"
    [ "$at" = "$wanted" ] || fail "run $run opened the frame at $at, not at $wanted where it was closed"
    close_program
done
cat "$work/positions"
echo "PASS: four restarts opened the window where it was closed ($wanted)"
exit 0
