#!/usr/bin/env bash
# Installs what is missing, builds, and starts the standalone app. Without a
# display it runs under a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

APP="$(find "${PULSEWRIGHT_BUILD_DIR:-build}" -type f -name Pulsewright -perm -u+x -path '*Pulsewright_artefacts*' | head -n 1)"
if [ -z "$APP" ]; then
    echo "The standalone app was not built." >&2
    exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "$APP"
else
    exec xvfb-run -a "$APP"
fi
