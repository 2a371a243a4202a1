#!/usr/bin/env bash
# Installs what is missing, builds the standalone app optimised (Release, in
# ./build-release, apart from the test build in ./build) and starts it. Without a
# display it runs under a virtual one. Only the app is built; the plug-in bundles
# come from the same folder through scripts/plugin.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

BUILD_DIR="${PULSEWRIGHT_RELEASE_DIR:-build-release}"

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPULSEWRIGHT_BUILD_TESTS=OFF -DPULSEWRIGHT_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target Pulsewright

APP="$BUILD_DIR/Pulsewright_artefacts/Release/Pulsewright"
if [ ! -x "$APP" ]; then
    echo "The standalone app was not built." >&2
    exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "$APP" "$@"
else
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$APP" "$@"
fi
