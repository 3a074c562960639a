#!/usr/bin/env bash
# Runs the built program on ALSA devices without sound hardware: a private PulseAudio daemon with a
# null sink named like a speakerphone (its monitor is the microphone, fed with the demo speech; the
# sink is the loudspeaker; its mixer is the sound card's mixer), plus the file devices of the tests,
# all through a private ALSA configuration. Build first (scripts/run.sh or scripts/build.sh).
# Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
program="$build/src/app/tesmira-recording"
speech="$build/src/app/demo/demo-speech.wav"
for needed in "$program" "$speech"; do
  [ -e "$needed" ] || { echo "run-test-alsa: $needed is missing; build first (scripts/build.sh)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tesmira-alsa-XXXXXX)"
pulse_pid=""
feeder_pid=""
cleanup() {
  [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null || true
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The daemon lives in the work folder: its own runtime folder, socket and client settings.
mkdir -p "$work/runtime" "$work/home/.config/pulse"
chmod 700 "$work/runtime"
echo "autospawn = no" > "$work/home/.config/pulse/client.conf"
socket="$work/runtime/native"
sink="tesmira_test_speakerphone"
description="Echo Cancelling Speakerphone (test)"
cat > "$work/daemon.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=$sink rate=16000 channels=1 sink_properties='device.description="$description"' norewinds=1
PA
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --disable-shm=yes --realtime=no --high-priority=no -F "$work/daemon.pa" \
  > "$work/pulseaudio.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do
  [ -S "$socket" ] && pactl --server="unix:$socket" info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl --server="unix:$socket" info >/dev/null 2>&1 || { cat "$work/pulseaudio.log" >&2; exit 1; }

# The microphone hears the demo speech, over and over.
(while true; do paplay --server="unix:$socket" --device="$sink" "$speech" || break; done) &
feeder_pid=$!

# The ALSA configuration of the tests, filled in, with the daemon's control as the default mixer.
sox "$speech" -t raw "$work/mic.raw"
sed -e "s|@CAPTURE_FILE@|$work/mic.raw|" -e "s|@PLAYBACK_FILE@|$work/speaker.raw|" \
    -e "s|@PULSE_SERVER@|unix:$socket|" -e "s|@PULSE_SINK@|$sink|" -e "s|@PULSE_DESCRIPTION@|$description|" \
    "$root/tests/data/alsa/tesmira-test.conf.in" > "$work/asound.conf"
cat >> "$work/asound.conf" <<CONF
ctl.!default {
    type pulse
    server "unix:$socket"
    device "$sink"
}
CONF

echo "run-test-alsa: devices \"$description\" (the null sink and its monitor), \"Tesmira File Mic\", \"Tesmira File Speaker\"" >&2
ALSA_CONFIG_PATH="$work/asound.conf" "$program" --audio alsa "$@"
