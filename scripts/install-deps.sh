#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again; works as root or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # GUI
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  # the view and the time text put their pixels into their X windows themselves
  libxcb1-dev
  # metric-compatible stand-ins for the dialog templates' Arial and the view's fonts
  fonts-liberation2
  # audio: ALSA, the PulseAudio test daemon and its ALSA plugin, WAV tools
  libasound2-dev libasound2-plugins alsa-utils pulseaudio pulseaudio-utils sox
  # the sound-server backend and its tests: libpulse, and a private PipeWire with its PulseAudio
  # server and session manager (WirePlumber needs a session bus: dbus-run-session)
  libpulse-dev pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
  # MP3 converter
  lame
  # decoding of WAV files that are not plain PCM (A-law, mu-law, ADPCM, GSM 6.10, 64-bit float), FLAC,
  # Ogg Vorbis and Opus
  libsndfile1-dev
  # the tests' other files: FLAC, Ogg Vorbis and Opus made and decoded by their own tools, M4A, AAC
  # and WMA by ffmpeg
  flac vorbis-tools opus-tools ffmpeg
  # headless desktop tests and screenshots
  xvfb xauth xdotool x11-apps imagemagick
  # a window manager under Xvfb (the close box and Alt+F4 as a desktop has them, placement, focus),
  # another program's window and the window properties (xmessage, xprop, wmctrl); the private buses
  # of the sleep inhibitor and notification tests (dbus-daemon)
  openbox x11-utils wmctrl
  # the accessibility tree read as a screen reader reads it (AT-SPI on a private session bus)
  at-spi2-core python3-pyatspi python3-gi
  # fuzzing (libFuzzer comes with clang)
  clang libclang-rt-14-dev
  # the format check of the tree (scripts/check-format.sh): the version the tree is formatted with
  clang-format-14
  # speech fixtures and the side-by-side enhancement benchmark
  espeak-ng libspeexdsp-dev libwebrtc-audio-processing-dev
  # the Debian package (scripts/package.sh): CPack's dependency scan, and the checks of the desktop
  # entry, the AppStream record and the package
  file desktop-file-utils appstream lintian
)

if [ "$(id -u)" -eq 0 ]; then
  run_as_root=()
elif command -v sudo >/dev/null 2>&1; then
  run_as_root=(sudo)
else
  echo "install-deps: run as root or install sudo" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
"${run_as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
