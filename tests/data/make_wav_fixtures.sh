#!/usr/bin/env bash
# Makes the WAV files that the reader tests open: files written by sox (with -R, so every run gives
# the same bytes), one of them given a LIST chunk in front of its data.
# Usage: make_wav_fixtures.sh [OUTPUT_FOLDER]   (default: tests/data/wav next to this script)
set -euo pipefail
out="${1:-$(cd "$(dirname "$0")" && pwd)/wav}"
mkdir -p "$out"

tone() { # tone OUTPUT RATE SAMPLES [sox output options...]
    local file="$1" rate="$2" samples="$3"
    shift 3
    sox -R -r "$rate" -n "$@" "$file" synth "${samples}s" sine 440 gain -3
}

tone "$out/pcm16_mono_16k.wav" 16000 320 -c 1 -b 16 -e signed-integer
tone "$out/pcm8_mono_8k_odd.wav" 8000 101 -c 1 -b 8 -e unsigned-integer
tone "$out/pcm16_stereo_44k.wav" 44100 441 -c 2 -b 16 -e signed-integer
# sox writes 24-bit samples as WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE, 22 extra format bytes, a fact chunk).
tone "$out/extensible_24bit.wav" 16000 160 -c 1 -b 24 -e signed-integer

# The 16-bit file again with a LIST/INFO chunk between "fmt " and "data". sox's file has a 16-byte
# format chunk, so its data chunk starts at offset 36.
le32() { # four little-endian bytes of a number
    printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"
    printf "\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"
}
source="$out/pcm16_mono_16k.wav"
size=$(stat -c %s "$source")
comment="Tesmira fixture"                    # 15 bytes + NUL = 16: no pad byte needed
info_bytes=$((4 + 8 + ${#comment} + 1))      # "INFO" + ICMT header + text
{
    printf 'RIFF'
    le32 $((size - 8 + 8 + info_bytes))
    head -c 36 "$source" | tail -c +9         # "WAVE" and the format chunk
    printf 'LIST'
    le32 "$info_bytes"
    printf 'INFOICMT'
    le32 $((${#comment} + 1))
    printf '%s\0' "$comment"
    tail -c +37 "$source"                     # the data chunk
} >"$out/pcm16_with_list.wav"
