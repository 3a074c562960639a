#!/usr/bin/env bash
# The window as a desktop meets it, under Xvfb with openbox, on virtual devices and on private
# system and session buses with stand-in services (logind, notifications):
#  1. a second start with a file raises the running window, hands it the file and ends (0); the
#     window opens the file and plays it to its end; so do an MP3 whose name ends in capitals and an
#     MP3 named .wav (what a file is, its content says);
#  2. Record takes logind's "sleep" inhibitor, Stop lets it go;
#  3. a window killed leaves its socket: the next start takes it over, and opens the file named on
#     its command line;
#  4. a recording that ends by itself (the microphone unplugged) while another program's window is
#     active brings a desktop notification, the box comes up above the main window, and sleep is
#     no longer held off;
#  5. so does a recording that the disk stops taking (a file size limit, as a full disk).
#
# usage: desktop_xvfb.sh PROGRAM BUS_STANDIN BUS_CONFIG
# Exit 77 (skipped) only when a tool it needs is not installed.
set -u

program=${1:?usage: desktop_xvfb.sh PROGRAM BUS_STANDIN BUS_CONFIG}
standin=${2:?}
bus_config=${3:?}
program=$(readlink -f "$program") standin=$(readlink -f "$standin") bus_config=$(readlink -f "$bus_config")

for tool in Xvfb openbox xdotool xprop xmessage import convert dbus-daemon python3 lame; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d /tmp/tesmira-desktop.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in app app2 app3 system session openbox; do
        [ -s "$work/$log.log" ] && { echo "--- $log ---"; cat "$work/$log.log"; }
    done
    exit 1
}

# Waits until a command succeeds (generous: the machine may be loaded).
wait_for() { # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A one-second tone to open from the command line.
python3 - "$work/Hand Over.WAV" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / 16000)))
                           for i in range(16000)))
PY

# The same second as MP3, under a name in capitals and under a WAV's name.
lame --quiet -b 64 "$work/Hand Over.WAV" "$work/MEETING.MP3" || fail "lame could not make the MP3"
cp "$work/MEETING.MP3" "$work/an mp3.wav"

# The speakerphone: a tone in real time; what it plays is kept in a WAV file. The second scenario's
# microphone is unplugged after 60 blocks (about 4 s).
scenario() { # scenario FILE FAULTS
    cat > "$1" <<JSON
{
  "captureDevices": [
    { "name": "Kuvo QL320txe", "source": { "type": "tone", "frequency": 300, "amplitude": 20000 },
      "pacing": "realtime" $2 }
  ],
  "playbackDevices": [ { "name": "Kuvo QL320txe", "pacing": "realtime",
                         "output": { "type": "wav", "file": "played.wav" } } ],
  "mixers": [
    { "name": "Kuvo QL320txe", "captureDevices": [0], "playbackDevices": [0],
      "destinations": [
        { "type": "waveIn", "name": "Capture", "controls": [ { "type": "volume" }, { "type": "mute" } ] },
        { "type": "speakers", "name": "Speaker", "controls": [ { "type": "volume" }, { "type": "mute" } ],
          "sources": [ { "type": "waveOut", "name": "PCM", "controls": [ { "type": "volume" } ] } ] } ] }
  ]
}
JSON
}
scenario "$work/scenario.json" ""
scenario "$work/unplugged.json" ', "faults": { "unpluggedAfter": 60 }'

# The private buses and their stand-in services.
for bus in system session; do
    dbus-daemon --nofork --config-file="$bus_config" --address="unix:path=$work/$bus.bus" 2>/dev/null &
    pids+=($!)
done
wait_for 20 test -S "$work/system.bus" -a -S "$work/session.bus" || fail "the private buses did not start"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system.bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session.bus"
"$standin" --bus system --log "$work/system.log" --login1 &
pids+=($!)
"$standin" --bus session --log "$work/session.log" --notifications &
pids+=($!)
wait_for 20 grep -qsx ready "$work/system.log" || fail "the logind stand-in did not start"
wait_for 20 grep -qsx ready "$work/session.log" || fail "the notification stand-in did not start"

# -noreset: an X server resets when its last client leaves, and refuses connections meanwhile.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for 20 xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb does not answer"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for 20 wm_running || fail "openbox did not start"

# Another program's window, to be in front of ours.
xmessage -name other -title "Other Program" "another program" >/dev/null 2>&1 &
pids+=($!)
other=""
find_other() { other=$(xdotool search --onlyvisible --name "^Other Program$" 2>/dev/null | head -n 1); [ -n "$other" ]; }
wait_for 20 find_other || fail "the other program's window did not appear"

export QT_QPA_PLATFORM=xcb
main_window() { # main_window PID_VAR_UNUSED -> sets window
    window=$(xdotool search --onlyvisible --name "^Tesmira Recording Utility - " 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
start_window() { # start_window SCENARIO LOG [FILE] -> app_pid, window
    "$program" --audio "virtual:$1" "${@:3}" >"$work/$2" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    window=""
    wait_for 30 main_window || fail "the main window did not appear"
}

# Centre of the pixels of a screenshot region that satisfy an awk condition on r, g, b.
centre() { # centre FILE X Y W H CONDITION -> "x y count"
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -v ox="$2" -v oy="$3" -F'[,:() ]+' '
            NR > 1 { x = $1; y = $2; r = $3; g = $4; b = $5;
                     if ('"$6"') { sx += x; sy += y; n++ } }
            END { if (n > 0) printf "%d %d %d\n", ox + sx / n, oy + sy / n, n; else print "0 0 0" }'
}
# The transport buttons stand in one row: Record's red mark is the only red in the lower left sixth
# of the window; Play is 14 and Stop 41 template units to its right (299 units across the window).
find_buttons() {
    xdotool windowactivate --sync "$window" 2>/dev/null
    # Looked at until the raised window has painted its buttons.
    rn=0
    for _ in $(seq 1 100); do
        eval "$(xdotool getwindowgeometry --shell "$window")" # X Y WIDTH HEIGHT
        import -window root "$work/buttons.png"
        read -r rx ry rn < <(centre "$work/buttons.png" "$X" $((Y + HEIGHT / 2)) $((WIDTH / 6)) $((HEIGHT / 2)) \
                             'r > 170 && g < 110 && b < 110')
        [ "$rn" -gt 10 ] && break
        sleep 0.1
    done
    [ "$rn" -gt 10 ] || fail "no Record button found in the window"
    play_x=$((rx + 14 * WIDTH / 299))
    stop_x=$((rx + 41 * WIDTH / 299))
}

# --- 1. A second start hands its file to the window that runs -----------------------------------
start_window "$work/scenario.json" app.log
first=$window
first_pid=$app_pid
xdotool windowactivate --sync "$other" 2>/dev/null
cd "$work" # the file is named relative to the second start's folder
started_ns=$(date +%s%N)
timeout 20 "$program" --audio "virtual:$work/scenario.json" "Hand Over.WAV" >"$work/app2.log" 2>&1
status=$?
handover_ms=$((($(date +%s%N) - started_ns) / 1000000))
cd - >/dev/null
[ "$status" -eq 0 ] || fail "the second start ended with $status"
kill -0 "$first_pid" 2>/dev/null || fail "the first window ended"
wait_for 20 xdotool search --onlyvisible --name "^Tesmira Recording Utility - Hand Over.WAV$" >/dev/null ||
    fail "the running window did not open the file handed to it"
count=$(xdotool search --onlyvisible --name "^Tesmira Recording Utility - " 2>/dev/null | wc -l)
[ "$count" -eq 1 ] || fail "$count main windows are open"
# Raised: it is the active window, or (a window manager that refuses) it asks for attention.
raised() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ] ||
        xprop -id "$first" _NET_WM_STATE 2>/dev/null | grep -q DEMANDS_ATTENTION
}
wait_for 20 raised || fail "the running window was not raised"

# ... and plays it to its end: its second of sound reaches the playback device.
window=$first
find_buttons
xdotool mousemove "$play_x" "$ry" click 1
played="$work/played.wav"
played_enough() { [ -f "$played" ] && [ "$(stat -c %s "$played")" -ge $((44 + 32000)) ]; }
wait_for 30 played_enough || fail "the file did not play to its end ($(stat -c %s "$played" 2>/dev/null) bytes played)"

# The MP3s go the same way: handed over, decoded, played to their end (lame's decoding of a second
# holds a little more than a second of sound: its encoder's delay and padding).
for name in "MEETING.MP3" "an mp3.wav"; do
    rm -f "$played"
    timeout 20 "$program" --audio "virtual:$work/scenario.json" "$work/$name" >>"$work/app2.log" 2>&1 ||
        fail "the start that handed over $name ended with $?"
    wait_for 30 xdotool search --onlyvisible --name "^Tesmira Recording Utility - $name\$" >/dev/null ||
        fail "the running window did not open $name"
    find_buttons
    xdotool mousemove "$play_x" "$ry" click 1
    wait_for 30 played_enough || fail "$name did not play to its end ($(stat -c %s "$played" 2>/dev/null) bytes played)"
done

# --- 2. Record holds off sleep, Stop lets go -----------------------------------------------------
sleep_held() { grep -qx "inhibit sleep|Tesmira Recording|Recording a meeting|block" "$work/system.log"; }
sleep_held && fail "sleep was held off before Record"
find_buttons
xdotool mousemove "$rx" "$ry" click 1
wait_for 20 sleep_held || fail "Record did not hold off sleep"
grep -qx released "$work/system.log" && fail "the hold was let go while recording"
xdotool mousemove "$stop_x" "$ry" click 1
wait_for 20 grep -qx released "$work/system.log" || fail "Stop did not let the hold go"
box=""
find_box() { box=$(xdotool search --onlyvisible --name "^Tesmira Recording$" 2>/dev/null | head -n 1); [ -n "$box" ]; }
wait_for 20 find_box || fail "the save question did not appear after Stop"
xdotool windowactivate --sync "$box" key Escape 2>/dev/null || xdotool key --window "$box" Escape
wait_for 20 bash -c '! xdotool search --onlyvisible --name "^Tesmira Recording$" >/dev/null 2>&1' ||
    fail "the save question stayed open"
[ "$(grep -c '^inhibit ' "$work/system.log")" -eq 1 ] || fail "more than one hold was asked for"

# --- 3. A killed window's socket is taken over ---------------------------------------------------
kill -9 "$first_pid"
wait "$first_pid" 2>/dev/null
wait_for 20 bash -c '! xdotool search --onlyvisible --name "^Tesmira Recording Utility - " >/dev/null 2>&1' ||
    fail "the killed window stayed"

# --- 4. A file on the first start's command line; a recording that ends by itself while the user
# is elsewhere ---------------------------------------------------------------------------------------
cp "$work/Hand Over.WAV" "$work/first.wav"
start_window "$work/unplugged.json" app3.log "$work/first.wav"
wait_for 20 xdotool search --onlyvisible --name "^Tesmira Recording Utility - first.wav$" >/dev/null ||
    fail "the file named on the command line did not open"
find_buttons
xdotool mousemove "$rx" "$ry" click 1
xdotool windowactivate --sync "$other" 2>/dev/null
notified() { grep -q "^notify Tesmira Recording Utility|tesmira-recording|Tesmira Recording|.\+|tesmira-recording$" "$work/session.log"; }
wait_for 60 notified || fail "no notification when the recording ended by itself"
# The recording that ended by itself let its hold go too.
holds_let_go() { [ "$(grep -c '^inhibit ' "$work/system.log")" -eq 2 ] && [ "$(grep -cx released "$work/system.log")" -eq 2 ]; }
wait_for 20 holds_let_go || fail "the recording that ended by itself kept sleep held off: $(cat "$work/system.log")"
# The box that says why is stacked above the main window.
stacked_above() { # [CAPTION]
    local stack box_at main_at
    stack=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | cut -d'#' -f2)
    for box in $(xdotool search --onlyvisible --name "^${1:-Tesmira Recording}$" 2>/dev/null); do
        frame_box=$(printf '0x%x' "$box")
        frame_main=$(printf '0x%x' "$window")
        box_at=$(echo "$stack" | tr ' ' '\n' | grep -n -x "$frame_box" | cut -d: -f1)
        main_at=$(echo "$stack" | tr ' ' '\n' | grep -n -x "$frame_main" | cut -d: -f1)
        [ -n "$box_at" ] && [ -n "$main_at" ] && [ "$box_at" -gt "$main_at" ] && return 0
    done
    return 1
}
wait_for 20 stacked_above || fail "the box of the ended recording is not above the main window"

# --- 5. A recording the disk stops taking, while the user is elsewhere ----------------------------
kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
# A home of its own: the killed window's take is not this start's business, and a window of its own.
export HOME="$work/home5" XDG_CONFIG_HOME="$work/home5/.config" XDG_DATA_HOME="$work/home5/.local/share"
mkdir -p "$HOME"
# 48 KiB: the recording's first second and a half, then every write is refused (SIGXFSZ is ignored).
(ulimit -f 48 && exec "$program" --audio "virtual:$work/scenario.json") >"$work/app5.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
window=""
wait_for 30 main_window || fail "the window with the file size limit did not appear"
find_buttons
xdotool mousemove "$rx" "$ry" click 1
xdotool windowactivate --sync "$other" 2>/dev/null
disk_notified() { grep -q "^notify Tesmira Recording Utility|tesmira-recording|Tesmira Recording|Unable to write to file: .*TesmiraRecorded.wav" "$work/session.log"; }
wait_for 60 disk_notified || fail "no notification when the disk stopped taking the recording"
wait_for 20 stacked_above MicrophoneThread || fail "the box of the refused write is not above the main window"
# The window is Ready while that box is up: its Stop button no longer shows its blue square.
import -window root "$work/refused.png"
read -r _ _ blue < <(centre "$work/refused.png" $((stop_x - 8)) $((ry - 8)) 16 16 'b > 150 && r < 110 && b > g + 70')
[ "$blue" -eq 0 ] || fail "the window stayed in its recording state while the box of the refused write was up"

grep "^notify" "$work/session.log"
echo "PASS: one window (the second start ended after ${handover_ms} ms), a WAV and two MP3s handed over and played, sleep held while recording, the notices of unseen ends (microphone, disk)"
exit 0
