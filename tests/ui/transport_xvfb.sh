#!/usr/bin/env bash
# Starts the real program under Xvfb on virtual devices, clicks Record and Stop with real X events,
# answers the save question and checks the screenshots: the waveform view shows a green trace while
# recording, the question box is up after Stop, and the recording exists afterwards.
#
# usage: transport_xvfb.sh PROGRAM [SCREENSHOT_FOLDER [CLOSE_WINDOW_PROGRAM]]
# CLOSE_WINDOW_PROGRAM WINDOW_ID asks a window to close as a window manager's close box does (there is
# no window manager here); without it the program is ended with a signal at the end.
# Exit 77 (skipped) only when Xvfb, xdotool or ImageMagick are not installed.
set -u

program=${1:?usage: transport_xvfb.sh PROGRAM [SCREENSHOT_FOLDER [CLOSE_WINDOW_PROGRAM]]}
shots=${2:-}
close_window=${3:-}

for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d /tmp/tesmira-xvfb.XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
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
    cat "$work/app.log" 2>/dev/null
    # A display that went away under the program: was it the X server that ended, and why?
    if [ -n "$xvfb_pid" ] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
        wait "$xvfb_pid" 2>/dev/null
        echo "--- Xvfb ended (status $?) ---"
    fi
    cat "$work/xvfb.log" 2>/dev/null
    exit 1
}

# A private home: settings, recordings and runtime folder live in the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# One speakerphone that names itself like a known model: with nothing configured, the program finds
# it by its known name. Its capture side delivers a tone in real time.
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

# A free display number, chosen by Xvfb itself as it starts listening (it writes the number to the
# file descriptor it is given): a number picked here by looking for free sockets could be taken by
# another test's Xvfb starting at the same moment, whose end would then take this test's display.
# -noreset: an X server resets when its last client leaves (here the xdotool probe below), and the
# program's connection during the reset is refused ("could not connect to display").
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

QT_QPA_PLATFORM=xcb "$program" --audio "virtual:$work/scenario.json" >"$work/app.log" 2>&1 &
app_pid=$!

# The main window's title names the loaded file ("Tesmira Recording Utility - ...").
window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --name "Tesmira Recording Utility - " 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
    sleep 0.1
done
[ -n "$window" ] || fail "the main window did not appear"

# Centre of the pixels of a screenshot region that satisfy an awk condition on r, g, b.
# usage: centre FILE X Y W H CONDITION -> "x y count" in screen coordinates
centre() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -v ox="$2" -v oy="$3" -F'[,:() ]+' '
            NR > 1 { x = $1; y = $2; r = $3; g = $4; b = $5;
                     if ('"$6"') { sx += x; sy += y; n++ } }
            END { if (n > 0) printf "%d %d %d\n", ox + sx / n, oy + sy / n, n; else print "0 0 0" }'
}

# The Record button's red mark is the only red in the lower left sixth of the window (the disk of the
# Save button further right has red too); the Stop button's blue square stands in the same row. Its
# blue is deeper than the style's focus ring (the focus starts on Record and moves to Stop), which a
# search for blue must pass by. The window is looked at until it has painted its buttons.
rn=0
for _ in $(seq 1 100); do
    eval "$(xdotool getwindowgeometry --shell "$window")" # X Y WIDTH HEIGHT
    import -window root "$work/ready.png"
    read -r rx ry rn < <(centre "$work/ready.png" "$X" $((Y + HEIGHT / 2)) $((WIDTH / 6)) $((HEIGHT / 2)) \
                         'r > 170 && g < 110 && b < 110')
    [ "$rn" -gt 10 ] && break
    sleep 0.1
done
[ "$rn" -gt 10 ] || fail "no Record button found in the window"
band_y=$((ry - 12))
read -r sx sy sn < <(centre "$work/ready.png" "$rx" "$band_y" 120 24 'b > 150 && r < 110 && b > g + 70')

recording="$XDG_DATA_HOME/Olvek/Tesmira Recording Utility/WaveFiles/TesmiraRecorded.wav"
xdotool mousemove "$rx" "$ry" click 1
# A running recording: the view shows a bright green trace once the file holds two seconds of sound
# (the screenshot kept for the manual shows that much), however slowly a loaded machine runs it.
green=0
size=0
for _ in $(seq 1 300); do
    size=$(stat -c %s "$recording" 2>/dev/null || echo 0)
    if [ "$size" -gt 64046 ]; then
        import -window root "$work/recording.png"
        read -r _ _ green < <(centre "$work/recording.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 'g > 200 && r < 90 && b < 90')
        [ "$green" -gt 100 ] && break
    fi
    sleep 0.1
done
[ "$size" -gt 64046 ] || fail "the recording did not grow ($size bytes)"
[ "$green" -gt 100 ] || fail "no waveform trace while recording ($green green pixels)"
# The Stop button is enabled now: its blue square is found in the recording screenshot if it was not before.
if [ "$sn" -le 10 ]; then
    read -r sx sy sn < <(centre "$work/recording.png" "$rx" "$band_y" 120 24 'b > 150 && r < 110 && b > g + 70')
fi
[ "$sn" -gt 10 ] || fail "no Stop button found in the window"

xdotool mousemove "$sx" "$sy" click 1

# The save question: a box of its own with the caption "Tesmira Recording".
box=""
for _ in $(seq 1 100); do
    box=$(xdotool search --onlyvisible --name "^Tesmira Recording$" 2>/dev/null | head -n 1)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "the save question did not appear after Stop"
sleep 0.3 # the box painted for the screenshot kept for the manual; nothing is checked in it
import -window root "$work/question.png"
# Answer No (the box's escape answer).
xdotool windowfocus --sync "$box" key Escape 2>/dev/null || xdotool key --window "$box" Escape
for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "^Tesmira Recording$" >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name "^Tesmira Recording$" >/dev/null 2>&1 && fail "the save question stayed open"

[ -f "$recording" ] || fail "no recording at $recording"
size=$(stat -c %s "$recording")
[ "$size" -gt 20000 ] || fail "the recording holds only $size bytes"

# Escape never ends the window (a stray key must not end a recording).
xdotool windowfocus --sync "$window" key Escape 2>/dev/null || xdotool key --window "$window" Escape
sleep 0.5 # time in which nothing may happen: the program must still be there after it
kill -0 "$app_pid" 2>/dev/null || fail "Escape ended the program"

# The close box ends it, and the program ends by itself.
if [ -n "$close_window" ]; then
    "$close_window" "$window" || fail "could not ask the window to close"
    for _ in $(seq 1 150); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
    app_pid=""
fi

if [ -n "$shots" ]; then
    mkdir -p "$shots" && cp "$work"/recording.png "$work"/question.png "$shots"/
fi
echo "PASS: recorded $size bytes; $green trace pixels while recording"
exit 0
