#!/usr/bin/env bash
# Builds and starts the capture console on the card model.
#   scripts/run-console.sh
# Installs the Debian packages that are missing, builds build/run (the console,
# the firmware updater and the preview element; no tests), points the preview,
# the updater and the firmware folder at that build and starts TRV_Console.
# TRV_SIM_CONFIG names a bench file; without it the default bench is used
# (an HDMI/DVI card, a DisplayPort card and a two-card LVDS array).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && ${QT_QPA_PLATFORM:-} != offscreen* ]]; then
  echo "run-console.sh: no display to show the console on (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
  echo "Run it from a desktop session, or over ssh -X." >&2
  exit 1
fi

scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$root/build/.ccache}
build=$root/build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRV_TESTS=OFF -DTRV_BENCH=OFF >/dev/null
cmake --build "$build" --target TRV_Console TRVFwUpd32 gstmrvramsrc

export GST_PLUGIN_PATH=$build/lib/gstreamer-1.0${GST_PLUGIN_PATH:+:$GST_PLUGIN_PATH}
export TRV_SHARED_DIR=$build/libexec/Marovek/Shared
export TRV_FIRMWARE_DIR=${TRV_FIRMWARE_DIR:-$build/share/Marovek/Firmware}
mkdir -p "$TRV_FIRMWARE_DIR"
exec "$build/bin/TRV_Console"
