#!/usr/bin/env bash
# Does the window keep answering while a person uses it? Starts the built program under Xvfb on the
# demo speakerphone, asks its main window every 10 ms whether it is alive as a window manager does
# (_NET_WM_PING, answered by Qt from the window thread's event loop; bench/WindowPing.cpp), drives
# it with real X events through the actions below, and prints per action the longest time a ping
# waited for its answer: the longest stretch the window thread did not get to its events.
#
#   record        Record, and 3 s of recording
#   stop+question Stop, until the save question shows
#   answer No     the save question answered No
#   save WAV      Save As of a 300 MB recording as a WAV copy: from Return in the file dialog until
#                 "Saved to file" shows (the recording is a sparse file: reading it costs no disk)
#   save MP3      Save As of a 10 MB recording (5 minutes) as MP3 through the converter, likewise
#   open WAV      Open of the 300 MB WAV copy, until the window's title names it
#   open MP3      Open of the MP3 saved before, decoded through the converter, until the title names it
#   play          Play for 2 s, then Stop
#   settings      Options > Settings ..., shown for a moment, closed with Escape
#   level         a click on the speaker level slider's groove (a page of level)
#
# Then, when pulseaudio is installed, the same window on a private PulseAudio server with a
# speakerphone (a null sink and its monitor as the microphone; `--audio pulse`) among twelve other
# devices each way (WINDOW_PING_EXTRA_DEVICES sets how many):
#   server record, server stop+question, server answer No, server play, server level, server settings
# and with that server stopped (SIGSTOP: it holds its socket and never answers, as a hung server):
#   hung record   Record until the box that says the server does not answer
#   hung close    that box closed
#   hung play     Play until its box, and that box closed
#   hung level    a click on the speaker level
#   hung settings Options > Settings ..., shown and closed
# and once it goes on again, a recording during which it hangs:
#   hung stop+question  Stop after the server stopped answering, until the save question shows
#   hung answer No      that question answered No
#
# usage: bench/window_ping.sh PROGRAM PINGER [RUNS]
#   PROGRAM  the built tesmira-recording        PINGER  the built window_ping (build/bench/window_ping)
#   RUNS     how many separate starts (default 1); the load average is printed with every run
# Environment: WINDOW_PING_SHOTS=DIR keeps a screenshot of every step there.
# Needs Xvfb, xdotool, ImageMagick (import, convert) and python3; lame for the MP3 step.
set -u

program=${1:?usage: window_ping.sh PROGRAM PINGER [RUNS]}
pinger=${2:?usage: window_ping.sh PROGRAM PINGER [RUNS]}
runs=${3:-1}
for tool in Xvfb xdotool import convert python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d /tmp/tesmira-window-ping.XXXXXX)
xvfb_pid="" app_pid="" ping_pid=""
cleanup() {
    stop_server
    [ -n "$ping_pid" ] && kill "$ping_pid" 2>/dev/null
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

shot() {
    [ -n "${WINDOW_PING_SHOTS:-}" ] || return 0
    mkdir -p "$WINDOW_PING_SHOTS"
    import -window root "$WINDOW_PING_SHOTS/$1.png" 2>/dev/null
}

fail() {
    echo "FAIL: $*" >&2
    shot failed
    local id
    for id in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
        echo "  window $id: $(xdotool getwindowname "$id" 2>/dev/null)" >&2
    done
    cat "$work/app.log" >&2 2>/dev/null
    exit 1
}

now_ns() { date +%s%N; }

# A WAV header for `bytes` of 16-bit mono at 16000 Hz, the data left as a hole (reads give zeros).
sparse_wav() { # PATH BYTES
    python3 - "$1" "$2" <<'EOF'
import struct, sys
path, size = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + size) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 16000, 32000, 2, 16) + b"data" + struct.pack("<I", size))
    f.truncate(44 + size)
EOF
}

# Waits until a visible window whose name matches the pattern exists; prints its id.
wait_window() { # PATTERN [TENTHS]
    local id="" _
    for _ in $(seq 1 "${2:-100}"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

wait_gone() { # PATTERN [TENTHS]
    local _
    for _ in $(seq 1 "${2:-100}"); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# A new visible window other than the main window (a dialog); prints its id.
wait_dialog() { # [TENTHS]
    local id _
    for _ in $(seq 1 "${1:-100}"); do
        for id in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
            [ "$id" != "$window" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# A point of the main window, in the window's own coordinates (its controls stand where the window
# template puts them).
click() { # X Y
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}

# After a box closed, the window takes the first click on it as its own again (without a window
# manager nothing else gives it back): a click on an empty spot first.
wake() {
    click 560 325
    sleep 0.3
}

# Clicks a button of the window that opens a dialog, again if the first click was taken as the
# window's activation; prints the dialog's id.
open_dialog() { # X Y
    local attempt
    for attempt in 1 2 3; do
        wake
        click "$1" "$2"
        wait_dialog 30 && return 0
    done
    return 1
}

skipped() { # NAME WHY
    echo "  $1: not measured ($2)" >>"$work/skipped"
    shot "skipped-${1// /-}"
}

# Save As through the Save button to PATH: from Return in the file dialog until the file is whole
# (its temporary gone) and the "Saved to file" box shows, which is then closed.
save_as() { # NAME PATH TENTHS
    local dialog start box _
    dialog=$(open_dialog 184 301) || { skipped "$1" "no Save As dialog"; return; }
    choose_file "$dialog" "$2"
    # Keys go as real key events (XTEST) to the window with the focus: a key sent to a window directly
    # (XSendEvent) left the program's later dialogs unusable on this X server.
    start=$(now_ns); xdotool key Return
    for _ in $(seq 1 "$3"); do
        [ -s "$2" ] && ! ls "${2%/*}"/.*.partial-* >/dev/null 2>&1 && break
        sleep 0.1
    done
    [ -s "$2" ] || { skipped "$1" "no file written"; return; }
    box=$(wait_window "^Tesmira Audio Saving$" 30) || box=""
    sleep 0.3; mark "$1" "$start"; shot "saved-${2##*.}"
    if [ -n "$box" ]; then
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
    else
        # The box may stay unmapped on this X server without a window manager; it has the focus.
        xdotool key Return
    fi
    sleep 0.5
}

# Options > Settings ..., shown for a moment and closed with Escape.
settings() { # NAME
    local start dialog
    wake; start=$(now_ns); click 67 9; sleep 0.3; xdotool key Down Return
    if dialog=$(wait_dialog 50); then
        sleep 0.5; shot "${1// /-}"; xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null || xdotool key Escape
        wait_gone "Settings" 50; sleep 0.3; mark "$1" "$start"
    else
        skipped "$1" "no Settings dialog"
    fi
}

# Closes a box with Return (it has the focus), until it is gone.
close_box() { # WINDOW
    xdotool windowfocus --sync "$1" key Return 2>/dev/null || xdotool key Return
    local _
    for _ in $(seq 1 50); do
        xdotool getwindowname "$1" >/dev/null 2>&1 && xdotool search --onlyvisible --name "." 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
}

mark() { # NAME START
    echo "$1|$2|$(now_ns)" >>"$work/actions"
}

# Types a path into a file dialog's name field (which has the focus) and presses Return at `start`.
choose_file() { # DIALOG PATH
    sleep 0.5
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key ctrl+a
    xdotool type --delay 5 "$2"
    sleep 0.3
    shot "typed-${2##*/}"
}

# Starts the program and the pinger on its main window (its geometry in X Y WIDTH HEIGHT).
start_program() { # [AUDIO]
    QT_QPA_PLATFORM=xcb "$program" --audio "${1:-virtual:demo}" >>"$work/app.log" 2>&1 &
    app_pid=$!
    window=$(wait_window "Tesmira Recording Utility - " 150) || fail "the main window did not appear"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    "$pinger" "$window" "$work/pings.part" &
    ping_pid=$!
    sleep 1
}

stop_program() {
    kill "$ping_pid"; wait "$ping_pid" 2>/dev/null; ping_pid=""
    cat "$work/pings.part" >>"$work/pings"
    kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""
}

# A private PulseAudio with one speakerphone, answering on its own socket (PULSE_SERVER).
server_pid=""
start_server() { # RUN
    local folder="$work/pulse.$1" _
    mkdir -p "$folder/config/pulse"
    printf 'default-sample-rate = 16000\nalternate-sample-rate = 16000\n' >"$folder/config/pulse/daemon.conf"
    local props='device.description="QL510 Mono" alsa.card_name="Kuvo QL510 USB"'
    {
        echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$folder/socket"
        echo "load-module module-null-sink sink_name=usb_spk norewinds=1 rate=16000 channels=1 channel_map=mono sink_properties='$props'"
        echo "load-module module-remap-source source_name=usb_mic master=usb_spk.monitor rate=16000 channels=1 channel_map=mono source_properties='$props'"
        local i
        for i in $(seq 1 "${WINDOW_PING_EXTRA_DEVICES:-12}"); do
            echo "load-module module-null-sink sink_name=extra_spk$i rate=16000 channels=1 channel_map=mono sink_properties='device.description=\"Extra Unit $i\"'"
            echo "load-module module-remap-source source_name=extra_mic$i master=extra_spk$i.monitor rate=16000 channels=1 channel_map=mono source_properties='device.description=\"Extra Unit $i\"'"
        done
    } >"$folder/bench.pa"
    XDG_CONFIG_HOME="$folder/config" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disable-shm=yes --realtime=no --high-priority=no --log-target=stderr -F "$folder/bench.pa" \
        >"$folder/log" 2>&1 &
    server_pid=$!
    export PULSE_SERVER="unix:$folder/socket"
    for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

stop_server() {
    [ -n "$server_pid" ] || return 0
    kill -CONT "$server_pid" 2>/dev/null; kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null
    server_pid=""; unset PULSE_SERVER
}

measure_server() { # RUN
    start_server "$1" || { skipped "server" "the private PulseAudio did not start"; stop_server; return; }
    # A home of its own: the demo's stored device names would not match the server's speakerphone.
    local home="$work/home.server.$1"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_RUNTIME_DIR="$home/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    start_program pulse
    local start box
    start=$(now_ns); click 24 301; sleep 3; mark "server record" "$start"; shot server-recording
    start=$(now_ns); click 106 301
    if box=$(wait_window "^Tesmira Recording$"); then
        sleep 0.3; mark "server stop+question" "$start"; shot server-question
        start=$(now_ns); xdotool windowfocus --sync "$box" key Escape 2>/dev/null || xdotool key Escape
        wait_gone "^Tesmira Recording$"; sleep 0.3; mark "server answer No" "$start"
        wake; start=$(now_ns); click 52 301; sleep 2; click 106 301; sleep 0.5; mark "server play" "$start"
    else
        skipped "server stop+question" "no save question after Stop"
    fi
    start=$(now_ns); click 410 273; sleep 0.5; mark "server level" "$start"
    settings "server settings"
    # The server stops answering, its socket still open.
    kill -STOP "$server_pid"
    wake; start=$(now_ns); click 24 301
    if box=$(wait_dialog 50); then
        sleep 0.3; mark "hung record" "$start"; shot hung-box
        start=$(now_ns); close_box "$box"; sleep 0.3; mark "hung close" "$start"
    else
        sleep 0.3; mark "hung record" "$start"; shot hung-nobox
        skipped "hung close" "no box said the server does not answer"
    fi
    wake; start=$(now_ns); click 52 301
    if box=$(wait_dialog 50); then
        sleep 0.3; shot hung-play-box; close_box "$box"; sleep 0.3; mark "hung play" "$start"
    else
        sleep 0.3; mark "hung play" "$start"; shot hung-play-nobox
    fi
    wake; start=$(now_ns); click 410 273; sleep 0.5; mark "hung level" "$start"
    settings "hung settings"
    # The server goes on; a recording starts, the server hangs during it, and the recording is stopped.
    kill -CONT "$server_pid"; sleep 1
    wake; click 24 301; sleep 1.5
    kill -STOP "$server_pid"; sleep 0.5
    start=$(now_ns); click 106 301
    if box=$(wait_window "^Tesmira Recording$" 100); then
        sleep 0.3; mark "hung stop+question" "$start"; shot hung-question
        start=$(now_ns); xdotool windowfocus --sync "$box" key Escape 2>/dev/null || xdotool key Escape
        wait_gone "^Tesmira Recording$"; sleep 0.3; mark "hung answer No" "$start"
    else
        sleep 0.3; mark "hung stop+question" "$start"; shot hung-noquestion
        skipped "hung answer No" "no save question after Stop"
    fi
    stop_program
    stop_server
}

measure_once() {
    local home="$work/home.$1"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_RUNTIME_DIR="$home/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/out.$1" && chmod 700 "$XDG_RUNTIME_DIR"
    local out="$work/out.$1"
    : >"$work/actions"
    : >"$work/pings"
    : >"$work/skipped"

    # -noreset: an X server resets when its last client leaves, and refuses connections meanwhile.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n 1 "$work/display")"

    start_program
    shot ready

    local start box dialog
    start=$(now_ns); click 24 301; sleep 3; mark "record" "$start"; shot recording
    start=$(now_ns); click 106 301
    box=$(wait_window "^Tesmira Recording$") || fail "no save question after Stop"
    sleep 0.3; mark "stop+question" "$start"; shot question
    start=$(now_ns); xdotool windowfocus --sync "$box" key Escape 2>/dev/null || xdotool key Escape
    wait_gone "^Tesmira Recording$" || fail "the save question stayed"
    sleep 0.3; mark "answer No" "$start"

    # Every action that opens a dialog runs in a start of its own, on the recording the first one
    # made: one that goes wrong leaves the others measurable.
    local recording="$XDG_DATA_HOME/Olvek/Tesmira Recording Utility/WaveFiles/TesmiraRecorded.wav"
    [ -f "$recording" ] || fail "no recording at $recording"
    stop_program

    # The recording becomes 300 MB long (about 2.7 hours at 16 kHz).
    sparse_wav "$recording" 314572800
    start_program; save_as "save WAV" "$out/copy.wav" 600; stop_program
    if command -v lame >/dev/null 2>&1; then
        sparse_wav "$recording" "${WINDOW_PING_MP3_BYTES:-10485760}"
        start_program; save_as "save MP3" "$out/copy.mp3" 1200; stop_program
    fi

    start_program
    if dialog=$(open_dialog 212 301); then
        choose_file "$dialog" "$out/copy.wav"
        start=$(now_ns); xdotool key Return
        if wait_window "Tesmira Recording Utility - copy.wav" 300 >/dev/null; then
            sleep 0.3; mark "open WAV" "$start"; shot opened
        else
            skipped "open WAV" "the copy did not open"
        fi
    else
        skipped "open WAV" "no Open dialog"
    fi
    # Play the 300 MB copy for 2 s.
    wake; start=$(now_ns); click 52 301; sleep 2; click 106 301; sleep 0.5; mark "play" "$start"
    stop_program

    if command -v lame >/dev/null 2>&1 && [ -s "$out/copy.mp3" ]; then
        start_program
        if dialog=$(open_dialog 212 301); then
            choose_file "$dialog" "$out/copy.mp3"
            start=$(now_ns); xdotool key Return
            if wait_window "Tesmira Recording Utility - copy.mp3" 600 >/dev/null; then
                sleep 0.3; mark "open MP3" "$start"; shot opened-mp3
            else
                skipped "open MP3" "the MP3 did not open"
            fi
        else
            skipped "open MP3" "no Open dialog"
        fi
        stop_program
    fi

    start_program
    settings "settings"
    start=$(now_ns); click 410 273; sleep 0.5; mark "level" "$start"; shot level
    stop_program

    if command -v pulseaudio >/dev/null 2>&1; then
        measure_server "$1"
    else
        skipped "server" "pulseaudio is not installed"
    fi
    local load; load=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "run $1 (load $load): longest unanswered ping per action, ms"
    # Per action, the pings sent from its start to its end: the longest wait for an answer (a ping
    # still unanswered when the pinger stopped counts until the action's end).
    awk -F'|' 'NR == FNR { name[++n] = $1; from[n] = $2; to[n] = $3; next }
               { split($0, p, " "); sent = p[1]; got = p[2];
                 for (i = 1; i <= n; i++)
                     if (sent >= from[i] && sent <= to[i]) {
                         wait = (got < 0 ? to[i] : got) - sent; if (wait > worst[i]) worst[i] = wait; count[i]++ } }
               END { for (i = 1; i <= n; i++)
                         printf "  %-20s %7.1f ms  (%d pings over %.1f s)\n", name[i], worst[i] / 1e6, count[i],
                                (to[i] - from[i]) / 1e9 }' \
        "$work/actions" "$work/pings"
    cat "$work/skipped"

    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
}

for run in $(seq 1 "$runs"); do
    measure_once "$run"
done
