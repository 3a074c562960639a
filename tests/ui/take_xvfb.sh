#!/usr/bin/env bash
# A take is never lost unasked, with the real program under Xvfb and real X events:
#  1. the close box (Alt+F4 through openbox, where it is installed) during a recording finishes the
#     file and asks the save question; Cancel keeps the window open; the next close ends the program
#     and the take is still marked unanswered;
#  2. a kill -9 during a recording, then the next start: the take is offered, the file unchanged
#     while the offer is up and after Later; Record asks before replacing it, and Cancel leaves it;
#  3. a settings folder that cannot be written: the box that says so stands over the window.
# The boxes of a start stand over the window also where the window manager places it (no position
# kept from an earlier run).
#
# usage: take_xvfb.sh PROGRAM CLOSE_WINDOW_PROGRAM [SCREENSHOT_FOLDER]
# CLOSE_WINDOW_PROGRAM WINDOW_ID asks a window to close as a window manager's close box (or Alt+F4)
# does: the WM_DELETE_WINDOW message.
# Exit 77 (skipped) only when Xvfb, xdotool or ImageMagick are not installed.
set -u

program=${1:?usage: take_xvfb.sh PROGRAM CLOSE_WINDOW_PROGRAM [SCREENSHOT_FOLDER]}
close_window=${2:?usage: take_xvfb.sh PROGRAM CLOSE_WINDOW_PROGRAM [SCREENSHOT_FOLDER]}
shots=${3:-}

for tool in Xvfb xdotool import convert sha256sum; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d /tmp/tesmira-take-xvfb.XXXXXX)
xvfb_pid=""
app_pid=""
wm_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [ -n "$shots" ]; then
        mkdir -p "$shots" && cp "$work"/*.png "$shots"/ 2>/dev/null
    fi
    echo "--- program output ---"
    cat "$work"/app*.log 2>/dev/null
    cat "$work/xvfb.log" 2>/dev/null
    exit 1
}

# Waits up to TENTHS tenths of a second for a condition (a shell command).
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

cat > "$work/scenario.json" <<'JSON'
{
  "captureDevices": [
    { "name": "Kuvo QL320txe", "source": { "type": "tone", "frequency": 300, "amplitude": 20000 },
      "pacing": "realtime" }
  ],
  "playbackDevices": [ { "name": "Kuvo QL320txe" } ],
  "mixers": [
    { "name": "Kuvo QL320txe", "captureDevices": [0], "playbackDevices": [0],
      "destinations": [
        { "type": "waveIn", "name": "Capture", "controls": [ { "type": "volume" }, { "type": "mute" } ] },
        { "type": "speakers", "name": "Speaker", "controls": [ { "type": "volume" }, { "type": "mute" } ],
          "sources": [ { "type": "waveOut", "name": "PCM", "controls": [ { "type": "volume" } ] } ] } ] }
  ]
}
JSON

# Xvfb chooses a free display itself; -noreset keeps it from refusing the program while it resets.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb does not answer"

# A window manager, where there is one: the close box and Alt+F4 then go through it, as on a desktop
# (openbox binds Alt+F4 to Close). Without it the close-window program stands in for it.
wm=""
if command -v openbox >/dev/null 2>&1 && command -v wmctrl >/dev/null 2>&1; then
    HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 100 wmctrl -m >/dev/null 2>&1 && wm=openbox
fi

# Closes the window as the user does: Alt+F4 through the window manager, or its close message. The
# program says on its diagnostic channel when a close reached its window (TESMIRA_DEBUG, the
# program's log): a key press the window manager let pass on a loaded machine is pressed again, as a
# user would, while a close that reached the window must do what it should on the first press.
close_window_as_user() {
    local closes press
    closes=$(close_requests)
    if [ -z "$wm" ]; then
        "$close_window" "$window" || fail "could not ask the window to close"
        return
    fi
    for press in 1 2 3; do
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || fail "the window manager did not activate the window"
        xdotool key --clearmodifiers alt+F4
        wait_for 50 close_reached "$closes" && return 0
        app_alive || return 0
        echo "Alt+F4 (press $press) did not reach the window within 5 s; pressing it again"
    done
    fail "Alt+F4 never reached the window"
}
close_requests() { cat "$work"/app-*.log 2>/dev/null | grep -c "main window: asked to close"; }
close_reached() { [ "$(close_requests)" -gt "$1" ]; }

# A private home for each part: settings and recordings of their own.
use_home() {
    export HOME="$work/$1" XDG_CONFIG_HOME="$work/$1/.config" XDG_DATA_HOME="$work/$1/.local/share"
    export XDG_RUNTIME_DIR="$work/$1/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    waves="$XDG_DATA_HOME/Olvek/Tesmira Recording Utility/WaveFiles"
    recording="$waves/TesmiraRecorded.wav"
    marker="$waves/.TesmiraRecorded.wav.unanswered"
}

start_app() {
    QT_QPA_PLATFORM=xcb TESMIRA_DEBUG=1 "$program" --audio "virtual:$work/scenario.json" >"$work/app-$1.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 1 150); do
        window=$(xdotool search --onlyvisible --name "Tesmira Recording Utility - " 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
        sleep 0.1
    done
    [ -n "$window" ] || fail "the main window did not appear"
}

# The program's own boxes have the caption "Tesmira Recording" (the main window's title is longer).
box_up() { xdotool search --onlyvisible --name "^Tesmira Recording$" >/dev/null 2>&1; }
box_gone() { ! box_up; }
app_alive() { kill -0 "$app_pid" 2>/dev/null; }
app_ended() { ! app_alive; }
window_shown() { xdotool search --onlyvisible --name "Tesmira Recording Utility - " >/dev/null 2>&1; }
has_sound() { [ -f "$recording" ] && [ "$(stat -c %s "$recording")" -gt "$1" ]; }

# Whether the program's box stands over the main window: its centre within the window's middle half.
# Placed by a window manager (no position kept from an earlier run), the window moves after it is
# shown; a box centred on it before then opens at the corner of the screen.
box_over_window() {
    local box X Y WIDTH HEIGHT SCREEN WINDOW bx by
    box=$(xdotool search --onlyvisible --name "^Tesmira Recording$" 2>/dev/null | head -n 1)
    [ -n "$box" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$box")"
    bx=$((X + WIDTH / 2)) by=$((Y + HEIGHT / 2))
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$bx" -gt $((X + WIDTH / 4)) ] && [ "$bx" -lt $((X + 3 * WIDTH / 4)) ] &&
        [ "$by" -gt $((Y + HEIGHT / 4)) ] && [ "$by" -lt $((Y + 3 * HEIGHT / 4)) ]
}

answer_box() {
    local box
    box=$(xdotool search --onlyvisible --name "^Tesmira Recording$" 2>/dev/null | head -n 1)
    [ -n "$box" ] || fail "no box to answer"
    xdotool windowfocus --sync "$box" key "$1" 2>/dev/null || xdotool key --window "$box" "$1"
}

# Centre of the pixels of a screenshot region that satisfy an awk condition on r, g, b.
centre() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -v ox="$2" -v oy="$3" -F'[,:() ]+' '
            NR > 1 { x = $1; y = $2; r = $3; g = $4; b = $5;
                     if ('"$6"') { sx += x; sy += y; n++ } }
            END { if (n > 0) printf "%d %d %d\n", ox + sx / n, oy + sy / n, n; else print "0 0 0" }'
}

# Clicks Record: its red mark is the only red in the lower left sixth of the window.
# Looks again until the window has been drawn.
click_record() {
    local X Y WIDTH HEIGHT SCREEN WINDOW rx=0 ry=0 rn=0
    for _ in $(seq 1 50); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        import -window root "$work/$1.png"
        read -r rx ry rn < <(centre "$work/$1.png" "$X" $((Y + HEIGHT / 2)) $((WIDTH / 6)) $((HEIGHT / 2)) \
                             'r > 170 && g < 110 && b < 110')
        [ "$rn" -gt 10 ] && break
        sleep 0.1
    done
    [ "$rn" -gt 10 ] || fail "no Record button found in the window"
    xdotool mousemove "$rx" "$ry" click 1
}

riff_matches_size() {
    local riff size
    riff=$(od -An -tu4 -j4 -N4 "$recording" | tr -d ' ')
    size=$(stat -c %s "$recording")
    [ "$riff" -eq $((size - 8)) ]
}

# --- 1. The close box during a recording ----------------------------------------------------------
use_home close
start_app close
click_record close-ready
wait_for 150 has_sound 20000 || fail "the recording did not grow"
close_window_as_user
wait_for 150 box_up || fail "no save question after the close box"
import -window root "$work/close-question.png"
riff_matches_size || fail "the file is not finished when the question is asked"
[ -f "$marker" ] || fail "the take is not marked unanswered while it is asked about"
answer_box Escape # Cancel
wait_for 100 box_gone || fail "the question stayed open"
app_alive || fail "Cancel ended the program"
window_shown || fail "Cancel closed the window"
[ -f "$marker" ] || fail "Cancel let the take go"
close_window_as_user
wait_for 150 app_ended || fail "the program did not end when its window was closed in Ready"
app_pid=""
[ -f "$marker" ] || fail "the take kept by Cancel is no longer marked"

# --- 2. Killed during a recording, and the next start ----------------------------------------------
use_home kill
start_app kill
click_record kill-ready
wait_for 150 has_sound 40000 || fail "the recording did not grow"
[ -f "$marker" ] || fail "no marker while recording"
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
before=$(sha256sum "$recording" | cut -d' ' -f1)

start_app offer
wait_for 150 box_up || fail "the unanswered take was not offered at start"
import -window root "$work/offer.png"
box_over_window || fail "the offer opened away from the window (box $(xdotool search --onlyvisible --name "^Tesmira Recording$" getwindowgeometry 2>&1 | tr '\n' ' '); window $(xdotool getwindowgeometry "$window" | tr '\n' ' '))"
[ "$(sha256sum "$recording" | cut -d' ' -f1)" = "$before" ] || fail "the take changed before it was answered"
answer_box Escape # Later
wait_for 100 box_gone || fail "the offer stayed open"
[ -f "$marker" ] || fail "Later let the take go"

# Record asks before the new recording would replace the take; Cancel leaves it.
click_record offer-ready
wait_for 100 box_up || fail "Record did not ask before replacing the unanswered take"
import -window root "$work/replace.png"
answer_box Escape # Cancel
wait_for 100 box_gone || fail "the question stayed open"
[ "$(sha256sum "$recording" | cut -d' ' -f1)" = "$before" ] || fail "the take changed after Cancel"
[ -f "$marker" ] || fail "Cancel let the take go"
"$close_window" "$window" || fail "could not ask the window to close"
wait_for 150 app_ended || fail "the program did not end when its window was closed"
app_pid=""
[ "$(sha256sum "$recording" | cut -d' ' -f1)" = "$before" ] || fail "the take changed at the end"

# --- 3. A settings folder that cannot be written ----------------------------------------------------
# Root writes anywhere: it runs the program without the power to pass over file permissions.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search)
    command -v setpriv >/dev/null 2>&1 || as_user=()
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    use_home readonly
    mkdir -p "$XDG_CONFIG_HOME/Olvek" && chmod 555 "$XDG_CONFIG_HOME/Olvek"
    QT_QPA_PLATFORM=xcb "${as_user[@]}" "$program" --audio "virtual:$work/scenario.json" >"$work/app-readonly.log" 2>&1 &
    app_pid=$!
    box_named() { xdotool search --onlyvisible --name "^Tesmira Recording Utility$" >/dev/null 2>&1; }
    wait_for 150 box_named || fail "nothing said that the settings cannot be saved"
    window=""
    wait_for 150 window_shown || fail "no window behind the box about the settings"
    window=$(xdotool search --onlyvisible --name "Tesmira Recording Utility - " 2>/dev/null | head -n 1)
    box=$(xdotool search --onlyvisible --name "^Tesmira Recording Utility$" 2>/dev/null | head -n 1)
    import -window root "$work/readonly.png"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    bx=$((X + WIDTH / 2)) by=$((Y + HEIGHT / 2))
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$bx" -gt $((X + WIDTH / 4)) ] && [ "$bx" -lt $((X + 3 * WIDTH / 4)) ] &&
        [ "$by" -gt $((Y + HEIGHT / 4)) ] && [ "$by" -lt $((Y + 3 * HEIGHT / 4)) ] ||
        fail "the box about the settings opened away from the window (its centre at $bx,$by; the window at $X,$Y ${WIDTH}x$HEIGHT)"
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key Return
    chmod 755 "$XDG_CONFIG_HOME/Olvek"
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
fi

if [ -n "$shots" ]; then
    mkdir -p "$shots" && cp "$work"/close-question.png "$work"/offer.png "$work"/replace.png "$shots"/
    cp "$work"/readonly.png "$shots"/ 2>/dev/null
fi
echo "PASS: the close box (${wm:-close message}) asked with Cancel; the killed take was offered and kept"
exit 0
