#!/usr/bin/env bash
# Builds the Debian package from a build folder (build/ or $BUILD_DIR: after scripts/test.sh little is
# left to build), checks it (desktop entry, AppStream record, lintian errors), installs it with apt-get,
# runs the installed programs, and removes it again. Root or sudo (apt-get); CI runs it after the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
started=$SECONDS

if [ "$(id -u)" -eq 0 ]; then
  run_as_root=()
elif command -v sudo >/dev/null 2>&1; then
  run_as_root=(sudo)
else
  echo "package: run as root or install sudo" >&2
  exit 1
fi
apt_get() { DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get "$@"; }

"$root/scripts/install-deps.sh"

# The package installs under /usr; the rest of the folder's configuration stays as it is.
cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target tesmira_package_contents -j"$(nproc)"
out="$build/package"
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out")
debs=("$out"/tesmira-recording_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: expected one tesmira-recording_*.deb in $out" >&2
  exit 1
fi
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends Recommends Suggests

work="$(mktemp -d /tmp/tesmira-package-XXXXXX)"
installed=""
remove_package() {
  if [ -n "$installed" ]; then
    apt_get purge -y tesmira-recording
    installed=""
  fi
}
trap 'remove_package; rm -rf "$work"' EXIT

echo "package: checking the desktop entry, the AppStream record and the package"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error "$deb"

echo "package: installing"
(cd "$out" && apt_get install -y "./$(basename "$deb")")
installed=1

# The installed programs, from a folder of their own, with a private home and settings.
(
  . "$root/scripts/test-sandbox.sh"
  cd "$HOME"
  [ "$(command -v tesmira)" = /usr/bin/tesmira ] || { echo "package: tesmira is not /usr/bin/tesmira" >&2; exit 1; }
  [ "$(tesmira --version)" = "tesmira $version" ] || { echo "package: tesmira --version is not $version" >&2; exit 1; }
  echo "package: tesmira --version: $(tesmira --version)"
  # The programs look for the manual and the demo in their own folder, which links them from share.
  for file in "Tesmira Recording Utility Help.html" main-window.png demo/demo.json demo/demo-speech.wav; do
    [ -f "/usr/libexec/tesmira-recording/$file" ] || { echo "package: $file is not in the program folder" >&2; exit 1; }
  done
  devices="$(tesmira devices --audio virtual:demo)"
  echo "$devices"
  grep -qx "capture 0: Virtual Speakerphone" <<<"$devices"

  QT_QPA_PLATFORM=offscreen tesmira-recording --audio virtual:demo 2>"$sandbox/window.err" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; rm -rf "$sandbox"' EXIT
  sleep 4
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "package: the installed window ended early:" >&2
    cat "$sandbox/window.err" >&2
    exit 1
  fi
  kill "$pid"
  wait "$pid" || true
  cat "$sandbox/window.err"
  grep -q "audio through virtual" "$sandbox/window.err"
  echo "package: the installed window ran for 4 s"
)

echo "package: removing"
remove_package
if [ -e /usr/bin/tesmira ] || [ -e /usr/libexec/tesmira-recording ] || [ -e /usr/share/tesmira-recording ]; then
  echo "package: files left after purging the package" >&2
  exit 1
fi
echo "package: $(basename "$deb") built, checked, installed, run and removed in $((SECONDS - started)) s"
