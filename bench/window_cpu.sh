#!/usr/bin/env bash
# What the window costs while it records: starts the built program under Xvfb on the demo
# speakerphone, clicks Record with a real X event, lets the recording settle, then reads the CPU time
# of the whole program (all its threads), of its window thread alone and of the X server over the
# measured stretch, from the scheduler's account (/proc/<pid>/task/*/schedstat). Prints each as % of one core;
# the whole program is also given from the tick-sampled utime + stime of /proc/<pid>/stat.
#
# usage: bench/window_cpu.sh PROGRAM [SECONDS] [RUNS]
#   PROGRAM  the built tesmira-recording (e.g. build/src/app/tesmira-recording)
#   SECONDS  the measured stretch of recording (default 20)
#   RUNS     how many separate starts to measure (default 1); the machine may be shared, so the
#            load average is printed with every figure
# Environment:
#   WINDOW_CPU_IDLE=1   measure the window standing Ready instead (Record is not clicked)
#   WINDOW_CPU_SHOTS=DIR  keep screenshots: ready, recording (settled) and measured-RUN (at the end)
#   WINDOW_CPU_PERF=FILE  also record a call-graph profile of the program over the stretch into FILE
#                         (perf record -e cpu-clock --call-graph dwarf, or WINDOW_CPU_CALLGRAPH=fp;
#                         read it with perf report -i FILE)
# Needs Xvfb, xdotool and ImageMagick (convert, import).
set -u

program=${1:?usage: window_cpu.sh PROGRAM [SECONDS] [RUNS]}
seconds=${2:-20}
runs=${3:-1}

for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool" >&2; exit 2; }
done

ticks=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/tesmira-window-cpu.XXXXXX)
xvfb_pid=""
app_pid=""
perf_pid=""
cleanup() {
    [ -n "$perf_pid" ] && kill -INT "$perf_pid" 2>/dev/null
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${WINDOW_CPU_SHOTS:-}" ] && mkdir -p "$WINDOW_CPU_SHOTS" && cp "$work"/*.png "$WINDOW_CPU_SHOTS"/ 2>/dev/null
    cat "$work/app.log" >&2 2>/dev/null
    exit 1
}

# utime + stime in clock ticks of a /proc stat file (the name field may hold spaces: cut after ")").
cpu_ticks() {
    local rest
    rest=$(sed 's/^.*) //' "$1" 2>/dev/null) || { echo 0; return; }
    # shellcheck disable=SC2086
    set -- $rest
    echo $((${12} + ${13}))
}

# CPU time in nanoseconds of a task, from the scheduler's own account (/proc/.../schedstat, its first
# field). Exact, unlike the tick-sampled utime + stime: a thread that wakes 16 times a second for a
# fraction of a tick is charged whole ticks or none, depending on where the ticks fall, and a 20 s
# figure from ticks can be off by a factor of two either way.
cpu_ns() {
    local run _
    read -r run _ <"$1/schedstat" 2>/dev/null || { echo 0; return; }
    echo "$run"
}

# The same summed over every thread a process has now.
process_ns() {
    local task sum=0
    for task in /proc/"$1"/task/*; do
        sum=$((sum + $(cpu_ns "$task")))
    done
    echo "$sum"
}

# Voluntary context switches of a thread (each one a sleep and a wake-up).
switches() {
    awk '/^voluntary_ctxt_switches/ { print $2 }' "$1" 2>/dev/null || echo 0
}

percent() { # ticks seconds -> "x.yy"
    awk -v t="$1" -v s="$2" -v hz="$ticks" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

percent_ns() { # nanoseconds seconds -> "x.yy"
    awk -v t="$1" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / 1e9 / s }'
}

# Centre of the pixels of a screenshot region that satisfy an awk condition on r, g, b.
centre() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -v ox="$2" -v oy="$3" -F'[,:() ]+' '
            NR > 1 { x = $1; y = $2; r = $3; g = $4; b = $5;
                     if ('"$6"') { sx += x; sy += y; n++ } }
            END { if (n > 0) printf "%d %d %d\n", ox + sx / n, oy + sy / n, n; else print "0 0 0" }'
}

measure_once() {
    local home="$work/home.$1"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_RUNTIME_DIR="$home/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

    # Xvfb chooses its display as it starts listening: a number picked by looking for a free socket
    # could be taken by another X server starting at the same moment. -noreset: see window_ping.sh.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start (its log: $(tail -n 3 "$work/xvfb.log"))"
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 1 100); do
        xdotool getmouselocation >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb did not start"

    QT_QPA_PLATFORM=xcb "$program" --audio virtual:demo >"$work/app.log" 2>&1 &
    app_pid=$!
    local window=""
    for _ in $(seq 1 150); do
        window=$(xdotool search --onlyvisible --name "Tesmira Recording Utility - " 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up"
        sleep 0.1
    done
    [ -n "$window" ] || fail "the main window did not appear"
    sleep 1

    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$work/ready.png"
    if [ "${WINDOW_CPU_IDLE:-0}" != 1 ]; then
        # The Record button's red mark is the only red in the lower left sixth of the window.
        local rx ry rn green
        read -r rx ry rn < <(centre "$work/ready.png" "$X" $((Y + HEIGHT / 2)) $((WIDTH / 6)) $((HEIGHT / 2)) \
                             'r > 170 && g < 110 && b < 110')
        [ "$rn" -gt 10 ] || fail "no Record button found in the window"
        xdotool mousemove "$rx" "$ry" click 1
        # Settle: the engine opens the device and the first blocks arrive; the view must be tracing.
        sleep 3
        import -window root "$work/recording.png"
        read -r _ _ green < <(centre "$work/recording.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 'g > 200 && r < 90 && b < 90')
        [ "$green" -gt 100 ] || fail "no waveform trace while recording ($green green pixels)"
        # The pointer leaves the window, so no hover effects are measured.
        xdotool mousemove 1020 760
        sleep 1
    fi

    local app0 appt0 win0 x0 t0 app1 appt1 win1 x1 t1 load
    if [ -n "${WINDOW_CPU_PERF:-}" ]; then
        perf record -e cpu-clock --call-graph "${WINDOW_CPU_CALLGRAPH:-dwarf}" -o "${WINDOW_CPU_PERF}" -p "$app_pid" >"$work/perf.log" 2>&1 &
        perf_pid=$!
        sleep 0.5
    fi
    local task
    declare -A threads0=() switches0=()
    for task in /proc/"$app_pid"/task/*; do
        threads0[${task##*/}]=$(cpu_ns "$task")
        switches0[${task##*/}]=$(switches "$task/status")
    done
    t0=$(date +%s.%N)
    app0=$(process_ns "$app_pid")
    appt0=$(cpu_ticks "/proc/$app_pid/stat")
    win0=$(cpu_ns "/proc/$app_pid/task/$app_pid")
    x0=$(process_ns "$xvfb_pid")
    sleep "$seconds"
    app1=$(process_ns "$app_pid")
    appt1=$(cpu_ticks "/proc/$app_pid/stat")
    declare -A threads1=() switches1=()
    for task in /proc/"$app_pid"/task/*; do
        threads1[${task##*/}]=$(cpu_ns "$task")
        switches1[${task##*/}]=$(switches "$task/status")
    done
    win1=$(cpu_ns "/proc/$app_pid/task/$app_pid")
    x1=$(process_ns "$xvfb_pid")
    t1=$(date +%s.%N)
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    if [ -n "$perf_pid" ]; then
        kill -INT "$perf_pid" 2>/dev/null
        wait "$perf_pid" 2>/dev/null
        perf_pid=""
    fi
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while measured"
    if [ -n "${WINDOW_CPU_SHOTS:-}" ]; then
        mkdir -p "$WINDOW_CPU_SHOTS"
        import -window root "$WINDOW_CPU_SHOTS/measured-$1.png"
        cp "$work"/*.png "$WINDOW_CPU_SHOTS"/ 2>/dev/null
    fi
    local span
    span=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    printf 'run %d: program %s %%, window thread %s %%, Xvfb %s %% of one core over %s s (load %s; the program from ticks: %s %%)\n' \
        "$1" "$(percent_ns $((app1 - app0)) "$span")" "$(percent_ns $((win1 - win0)) "$span")" \
        "$(percent_ns $((x1 - x0)) "$span")" "$span" "$load" "$(percent $((appt1 - appt0)) "$span")"

    # Each thread's share (its name from comm), busiest first.
    for task in /proc/"$app_pid"/task/*; do
        local id=${task##*/}
        [ -n "${threads1[$id]:-}" ] || continue
        printf '    %s %% %s (%s), %s wake-ups/s\n' "$(percent_ns $((threads1[$id] - ${threads0[$id]:-0})) "$span")" \
            "$(cat "$task/comm")" "$id" \
            "$(awk -v n=$((switches1[$id] - ${switches0[$id]:-0})) -v s="$span" 'BEGIN { printf "%.0f", n / s }')"
    done | sort -rn -k1,1 | head -n 8

    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
}

for run in $(seq 1 "$runs"); do
    measure_once "$run"
done
