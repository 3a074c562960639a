#!/usr/bin/env bash
# What the program costs a laptop while it plays and records: CPU and wake-ups of every thread of
# the window (under Xvfb) and of the tool, against paplay and parecord doing the same job on the same
# private PulseAudio in the same round.
#
# Each round, on one server with one speakerphone (a null sink and a source hearing its monitor):
#   play     the window plays a tone WAV (16 kHz mono, 16-bit), then `tesmira play` plays it, then
#            paplay plays it, each on its own into the speakerphone;
#   record   the speakerphone hears a tone (the server's module-sine); the window records with its
#            waveform scrolling, then `tesmira record` records, then parecord records, each on its own.
# The programs take turns: a stream's fragment sets how often the server wakes the device and every
# stream on it, so programs measured at once would each wake at the rate of the one asking most.
# The speakerphone follows the latencies its streams ask for, as a USB device under the server does
# (a null sink with rewinds; the tests' speakerphone, `norewinds=1`, holds every stream at 50 ms
# pieces whatever it asks for: WHOLE_PROGRAM_FIXED_LATENCY=1 measures on that one).
# Over the measured stretch of each, per process and per thread: CPU from the scheduler's account
# (/proc/PID/task/*/schedstat) and from utime + stime of /proc/PID/task/*/stat (ticks), and
# wake-ups per second (voluntary + nonvoluntary context switches of /proc/PID/task/*/status; the
# nonvoluntary part, a thread preempted by another, is given beside it: it grows with the load).
# The sound server's own process is measured beside each (what a stream asks of it shows there).
# The load average is printed with every stretch: on a shared machine compare only within one run.
#
# usage: bench/whole_program.sh PROGRAM TOOL [SECONDS] [ROUNDS] [BEFORE_PROGRAM BEFORE_TOOL]
#   PROGRAM  the built tesmira-recording      TOOL  the built tesmira
#   SECONDS  the measured stretch of each program in each phase (default 20)
#   ROUNDS   how many rounds (default 1)
#   BEFORE_PROGRAM, BEFORE_TOOL  another build (the one before a change): each round then measures
#            both builds, one after the other, each against its own paplay and parecord
# Environment: WHOLE_PROGRAM_THREADS=0 leaves out the per-thread lines; WHOLE_PROGRAM_TOGETHER=1
# runs the three programs of a phase at once instead of in turns; WHOLE_PROGRAM_FIXED_LATENCY=1
# uses the tests' speakerphone (fixed 50 ms pieces).
# Needs Xvfb, xdotool, pulseaudio, pactl, paplay, parecord and python3.
set -u

program=${1:?usage: whole_program.sh PROGRAM TOOL [SECONDS] [ROUNDS]}
tool=${2:?usage: whole_program.sh PROGRAM TOOL [SECONDS] [ROUNDS]}
seconds=${3:-20}
rounds=${4:-1}
for need in Xvfb xdotool pulseaudio pactl paplay parecord python3; do
    command -v "$need" >/dev/null 2>&1 || { echo "needs $need" >&2; exit 2; }
done
program=$(readlink -f "$program")
tool=$(readlink -f "$tool")
builds=("$program|$tool|")
if [ $# -ge 6 ]; then
    builds=("$program|$tool| (after)" "$(readlink -f "$5")|$(readlink -f "$6")| (before)")
fi

ticks=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/tesmira-whole-program.XXXXXX)
xvfb_pid="" server_pid="" app_pid="" tool_pid="" pa_pid=""
cleanup() {
    local pid
    for pid in "$pa_pid" "$tool_pid" "$app_pid" "$xvfb_pid" "$server_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    tail -n 20 "$work/app.log" "$work/tool.log" >&2 2>/dev/null
    exit 1
}

# A tone of SECONDS at 16000 Hz, mono, 16-bit PCM.
tone_wav() { # PATH SECONDS
    python3 - "$1" "$2" <<'EOF'
import math, struct, sys
path, seconds = sys.argv[1], float(sys.argv[2])
rate = 16000
frames = int(rate * seconds)
data = bytearray()
for i in range(frames):
    data += struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, 2 * rate, 2, 16) + b"data" + struct.pack("<I", len(data)))
    f.write(data)
EOF
}

# A private PulseAudio with one speakerphone, on its own socket (PULSE_SERVER), as the tests start one.
start_server() {
    local folder="$work/pulse" _
    mkdir -p "$folder/config/pulse"
    printf 'default-sample-rate = 16000\nalternate-sample-rate = 16000\n' >"$folder/config/pulse/daemon.conf"
    local props='device.description="QL510 Mono" alsa.card_name="Kuvo QL510 USB"'
    local rewinds=""
    [ "${WHOLE_PROGRAM_FIXED_LATENCY:-0}" = 1 ] && rewinds="norewinds=1"
    {
        echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$folder/socket"
        echo "load-module module-null-sink sink_name=usb_spk $rewinds rate=16000 channels=1 channel_map=mono sink_properties='$props'"
        echo "load-module module-remap-source source_name=usb_mic master=usb_spk.monitor rate=16000 channels=1 channel_map=mono source_properties='$props'"
    } >"$folder/bench.pa"
    XDG_CONFIG_HOME="$folder/config" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disable-shm=yes --realtime=no --high-priority=no --log-target=stderr -F "$folder/bench.pa" \
        >"$folder/log" 2>&1 &
    server_pid=$!
    export PULSE_SERVER="unix:$folder/socket"
    for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "the private PulseAudio did not start: $(tail -n 3 "$folder/log")"
}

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

# A point of the main window in its own coordinates (the controls stand where the template puts them).
click() { # X Y
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
# Without a window manager the window takes the first click after a box as its activation.
wake() {
    click 560 325
    sleep 0.3
}
park_pointer() { xdotool mousemove 1020 760; }

# One line per thread of each process: "PID TID CPU_NS TICKS SWITCHES NONVOLUNTARY COMM".
snapshot() { # OUT PID...
    local out=$1 pid task
    shift
    : >"$out"
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*; do
            local run _ rest vol nonvol comm
            read -r run _ <"$task/schedstat" 2>/dev/null || continue
            rest=$(sed 's/^.*) //' "$task/stat" 2>/dev/null) || continue
            # shellcheck disable=SC2086
            set -- $rest
            vol=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null)
            nonvol=$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null)
            comm=$(tr ' ' '_' <"$task/comm" 2>/dev/null)
            echo "$pid ${task##*/} $run $((${12} + ${13})) $((${vol:-0} + ${nonvol:-0})) ${nonvol:-0} $comm" >>"$out"
        done
    done
}

# Per process (labelled), the whole and its threads over the stretch between two snapshots.
report() { # BEFORE AFTER SPAN LABEL=PID...
    local before=$1 after=$2 span=$3
    shift 3
    local pair
    for pair in "$@"; do
        awk -v label="${pair%%=*}" -v pid="${pair#*=}" -v span="$span" -v hz="$ticks" -v totals="$work/totals" \
            -v threads="${WHOLE_PROGRAM_THREADS:-1}" '
            NR == FNR { if ($1 == pid) { ns[$2] = $3; tk[$2] = $4; sw[$2] = $5; nv[$2] = $6 } next }
            $1 == pid && ($2 in ns) {
                dns = $3 - ns[$2]; dtk = $4 - tk[$2]; dsw = $5 - sw[$2]; dnv = $6 - nv[$2]
                total_ns += dns; total_tk += dtk; total_sw += dsw; total_nv += dnv
                line[++n] = sprintf("      %6.2f %%  %5.1f/s (%4.1f preempted)  %s (%s)", 100 * dns / 1e9 / span,
                                    dsw / span, dnv / span, $7, $2)
                key[n] = dns }
            END {
                printf "  %-26s %6.2f %% CPU (ticks %5.2f %%)  %6.1f wake-ups/s (%4.1f preempted)\n", label,
                       100 * total_ns / 1e9 / span, 100 * total_tk / hz / span, total_sw / span, total_nv / span
                printf "%s|%.4f|%.1f\n", label, 100 * total_ns / 1e9 / span, total_sw / span >>totals
                if (threads != "1") exit
                for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
                    if (key[j] > key[i]) { t = key[i]; key[i] = key[j]; key[j] = t; t = line[i]; line[i] = line[j]; line[j] = t }
                for (i = 1; i <= n; i++) print line[i] }' "$before" "$after"
    done
}

measure() { # NAME LABEL=PID...
    local name=$1
    shift
    local pids=() pair t0 t1 span
    for pair in "$@"; do pids+=("${pair#*=}"); done
    snapshot "$work/before" "${pids[@]}"
    t0=$(date +%s.%N)
    sleep "$seconds"
    snapshot "$work/after" "${pids[@]}"
    t1=$(date +%s.%N)
    for pair in "$@"; do kill -0 "${pair#*=}" 2>/dev/null || fail "${pair%%=*} ended while measured"; done
    span=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    echo " $name, ${span} s (load $(cut -d' ' -f1-3 /proc/loadavg)):"
    report "$work/before" "$work/after" "$span" "$@"
}

# Each of ours against each program named (paplay or parecord), measured in the same round.
ratios() { # REFERENCE...
    local reference
    for reference in "$@"; do
        awk -F'|' -v ref="$reference" '{ label[NR] = $1; cpu[NR] = $2 } $1 == ref { refcpu = $2 }
                   END { for (i = 1; i <= NR; i++)
                             if (label[i] !~ /^(paplay|parecord|sound server)/)
                                 printf "  %s: %.1fx the CPU of %s\n", label[i], (refcpu > 0 ? cpu[i] / refcpu : 0), ref }' \
            "$work/totals"
    done
    : >"$work/totals"
}

stop_window_playback() {
    wake; click 106 301
    sleep 1
}

# Stop, and the save question answered with Escape (the take stays for the next round to replace).
stop_window_recording() {
    local box
    click 106 301
    box=$(wait_window "^Tesmira Recording$" 100) || fail "no save question after the recording"
    xdotool windowfocus --sync "$box" key Escape 2>/dev/null || xdotool key Escape
    wait_gone "^Tesmira Recording$" || fail "the save question stayed"
}

together() { [ "${WHOLE_PROGRAM_TOGETHER:-0}" = 1 ]; }

stop_child() { # PID
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

start_server
pactl info | grep -i '^server \(name\|version\)' | sed 's/^/ /'
tone="$work/tone.wav"
tone_wav "$tone" $((seconds + 30))

home="$work/home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
waves="$XDG_DATA_HOME/Olvek/Tesmira Recording Utility/WaveFiles"
mkdir -p "$waves"

speaker=$("$tool" --audio pulse devices 2>/dev/null | sed -n 's/^playback [0-9]*: \(.*QL510.*\)$/\1/p' | head -n 1)
microphone=$("$tool" --audio pulse devices 2>/dev/null | sed -n 's/^capture [0-9]*: \(.*QL510.*\)$/\1/p' | head -n 1)
[ -n "$speaker" ] && [ -n "$microphone" ] || fail "the tool lists no speakerphone: $("$tool" --audio pulse devices 2>&1)"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

run_build() { # PROGRAM TOOL SUFFIX
    local program=$1 tool=$2 suffix=$3
    # The window plays what it would play after a recording: the file its recording would be.
    cp "$tone" "$waves/TesmiraRecorded.wav"
    QT_QPA_PLATFORM=xcb "$program" --audio pulse >>"$work/app.log" 2>&1 &
    app_pid=$!
    window=$(wait_window "Tesmira Recording Utility - " 150) || fail "the main window did not appear"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"

    : >"$work/totals"
    click 52 301
    park_pointer
    if ! together; then
        sleep 3
        measure "play$suffix" "window=$app_pid" "sound server=$server_pid"
        stop_window_playback
    fi
    "$tool" --audio pulse play --device "$speaker" "$tone" >>"$work/tool.log" 2>&1 &
    tool_pid=$!
    if ! together; then
        sleep 3
        measure "play$suffix" "tesmira play=$tool_pid" "sound server=$server_pid"
        stop_child "$tool_pid"; tool_pid=""
    fi
    paplay --device=usb_spk "$tone" &
    pa_pid=$!
    sleep 3
    if together; then
        measure "play$suffix" "window=$app_pid" "tesmira play=$tool_pid" "sound server=$server_pid" "paplay=$pa_pid"
        stop_window_playback
        ratios paplay
    else
        measure "play$suffix" "paplay=$pa_pid" "sound server=$server_pid"
        stop_child "$pa_pid"
        # paplay with the buffer our playback asks for (its own default, alone on a device that
        # follows it, is a buffer of seconds: it wakes about once a second and shows no position).
        paplay --device=usb_spk --latency-msec=384 "$tone" &
        pa_pid=$!
        sleep 3
        measure "play$suffix" "paplay 384 ms=$pa_pid" "sound server=$server_pid"
        ratios paplay "paplay 384 ms"
    fi
    stop_child "$pa_pid"; pa_pid=""
    stop_child "$tool_pid"; tool_pid=""
    sleep 1

    sine=$(pactl load-module module-sine sink=usb_spk frequency=440)
    wake; click 24 301
    park_pointer
    if ! together; then
        sleep 3
        measure "record$suffix" "window=$app_pid" "sound server=$server_pid"
        stop_window_recording
    fi
    "$tool" --audio pulse record --device "$microphone" "$work/tool.wav" >>"$work/tool.log" 2>&1 &
    tool_pid=$!
    if ! together; then
        sleep 3
        measure "record$suffix" "tesmira record=$tool_pid" "sound server=$server_pid"
        stop_child "$tool_pid"; tool_pid=""
    fi
    parecord --device=usb_mic --rate=16000 --channels=1 --format=s16le --file-format=wav "$work/parecord.wav" &
    pa_pid=$!
    sleep 3
    if together; then
        measure "record$suffix" "window=$app_pid" "tesmira record=$tool_pid" "sound server=$server_pid" "parecord=$pa_pid"
        stop_window_recording
        ratios parecord
    else
        measure "record$suffix" "parecord=$pa_pid" "sound server=$server_pid"
        stop_child "$pa_pid"
        # parecord with the fragment our recording asks for (its default alone is seconds).
        parecord --device=usb_mic --latency-msec=128 --rate=16000 --channels=1 --format=s16le --file-format=wav \
            "$work/parecord.wav" &
        pa_pid=$!
        sleep 3
        measure "record$suffix" "parecord 128 ms=$pa_pid" "sound server=$server_pid"
        ratios parecord "parecord 128 ms"
    fi
    stop_child "$pa_pid"; pa_pid=""
    stop_child "$tool_pid"; tool_pid=""
    pactl unload-module "$sine"
    for f in "$waves/TesmiraRecorded.wav" "$work/tool.wav" "$work/parecord.wav"; do
        [ -s "$f" ] || fail "nothing recorded into $f"
    done
    stop_child "$app_pid"; app_pid=""
}

for round in $(seq 1 "$rounds"); do
    echo "round $round"
    for build in "${builds[@]}"; do
        IFS='|' read -r build_program build_tool build_suffix <<<"$build"
        run_build "$build_program" "$build_tool" "$build_suffix"
    done
done
