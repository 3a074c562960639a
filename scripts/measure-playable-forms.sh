#!/bin/bash
# Makes one file of every form we know of (sox, ffmpeg, flac, lame, oggenc, opusenc, and a few by
# hand), plays each with `tesmira play` on a virtual speaker and prints a Markdown table of what
# happened: the row's form, the tool's `info` line or refusal, and what played (seconds, channels,
# rate) or why not. The table in docs/wav-files.md is this script's output.
#   scripts/measure-playable-forms.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
tool="$(realpath "$build/src/cli/tesmira")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > speaker.json <<'JSON'
{ "captureDevices": [],
  "playbackDevices": [ { "name": "Speaker", "output": { "type": "wav", "file": "played.wav" }, "pacing": "fast" } ] }
JSON
sox -n -r 44100 -c 2 -b 16 src.wav synth 2 sine 300 sine 1250 vol 0.6 2>/dev/null
sox -n -r 8000 -c 1 -b 16 src8k.wav synth 2 sine 300 vol 0.6 2>/dev/null

make() { # name, then the command that writes "$name"
    local name="$1"; shift
    if "$@" >/dev/null 2>&1; then echo "$name"; fi
}
files=()
files+=("$(make pcm16.wav cp src.wav pcm16.wav)")
files+=("$(make pcm8.wav sox src.wav -b 8 -e unsigned pcm8.wav)")
files+=("$(make pcm24.wav sox src.wav -b 24 pcm24.wav)")
files+=("$(make pcm32.wav sox src.wav -b 32 pcm32.wav)")
files+=("$(make float32.wav sox src.wav -e floating-point -b 32 float32.wav)")
files+=("$(make float64.wav sox src.wav -e floating-point -b 64 float64.wav)")
files+=("$(make alaw.wav sox src8k.wav -e a-law alaw.wav)")
files+=("$(make ulaw.wav sox src8k.wav -e u-law ulaw.wav)")
files+=("$(make ima-adpcm.wav sox src.wav -e ima-adpcm ima-adpcm.wav)")
files+=("$(make ms-adpcm.wav sox src.wav -e ms-adpcm ms-adpcm.wav)")
files+=("$(make gsm.wav sox src8k.wav -e gsm-full-rate gsm.wav)")
files+=("$(make mp3-in-wav.wav ffmpeg -loglevel error -i src.wav -c:a libmp3lame -f wav mp3-in-wav.wav)")
files+=("$(make rf64.wav ffmpeg -loglevel error -i src.wav -rf64 always rf64.wav)")
files+=("$(make song.mp3 lame --quiet src.wav song.mp3)")
files+=("$(make MEETING.MP3 cp song.mp3 MEETING.MP3)")
files+=("$(make mp3-named.wav cp song.mp3 mp3-named.wav)")
files+=("$(make wav-named.mp3 cp src.wav wav-named.mp3)")
files+=("$(make talk.flac flac -s -o talk.flac src.wav)")
files+=("$(make talk.ogg oggenc -Q -o talk.ogg src.wav)")
files+=("$(make talk.opus opusenc --quiet src.wav talk.opus)")
files+=("$(make talk.m4a ffmpeg -loglevel error -i src.wav -c:a aac talk.m4a)")
files+=("$(make talk.aac ffmpeg -loglevel error -i src.wav -c:a aac -f adts talk.aac)")
files+=("$(make talk.wma ffmpeg -loglevel error -i src.wav -c:a wmav2 talk.wma)")
files+=("$(make empty.wav touch empty.wav)")
# A recorder that died before fixing the sizes: both 0.
files+=("$(make crashed.wav python3 -c "
b=bytearray(open('src.wav','rb').read()); i=b.find(b'data')
b[4:8]=bytes(4); b[i+4:i+8]=bytes(4); open('crashed.wav','wb').write(b)")")

echo "| file | \`tesmira info\` | \`tesmira play\` |"
echo "|---|---|---|"
for f in "${files[@]}"; do
    [ -n "$f" ] || continue
    info="$({ "$tool" info "$f" 2>&1 || true; } | head -1 | sed "s/|/\\\\|/g")"
    rm -f played.wav
    if "$tool" play "$f" --device Speaker --audio "virtual:$work/speaker.json" >/dev/null 2>play.err; then
        played="$(soxi -D played.wav 2>/dev/null | xargs printf "%.2f") s, $(soxi -c played.wav 2>/dev/null) ch, $(soxi -r played.wav 2>/dev/null) Hz"
    else
        played="refused: $(head -1 play.err | sed 's/^tesmira play: //; s/|/\\|/g')"
    fi
    echo "| $f | ${info#tesmira info: } | $played |"
done
