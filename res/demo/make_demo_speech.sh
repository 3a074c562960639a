#!/usr/bin/env bash
# Makes the demo speakerphone's speech: a few sentences spoken by espeak-ng with a little room noise,
# as a 16 kHz mono 16-bit WAV file. sox -R keeps the output the same on every run.
# usage: make_demo_speech.sh OUT.wav
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

espeak-ng -v en-us -s 150 -w "$work/voice.wav" \
  "Hello, this is the Tesmira demo speakerphone. You are listening to a recording made through a virtual \
microphone. Press stop when you are done, save the recording, and play it back. \
Try noise reduction and gain control in the settings, then record again and listen to the difference."
sox -R "$work/voice.wav" -r 16000 -c 1 -b 16 "$work/voice16.wav" pad 0.5 1.0
seconds="$(soxi -D "$work/voice16.wav")"
sox -R -n -r 16000 -c 1 -b 16 "$work/noise.wav" synth "$seconds" brownnoise vol 0.02
sox -R -m "$work/voice16.wav" "$work/noise.wav" -b 16 "$out"
