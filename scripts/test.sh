#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

cd "${PULSEWRIGHT_BUILD_DIR:-build}"
xvfb-run -a ctest --output-on-failure --parallel "$(nproc)"
