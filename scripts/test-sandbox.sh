# Sourced by the test scripts: HOME, the XDG folders and Qt pointed into a temporary folder that goes
# away when the script ends, so no test sees the real user's settings, recordings or sound server.
sandbox="$(mktemp -d /tmp/tesmira-tests-XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen
