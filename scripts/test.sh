#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual display;
# then the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/asan.sh) and the ThreadSanitizer playback stress test (scripts/tsan.sh).
#
# PULSEWRIGHT_SANITIZERS=0 runs the normal tests only. From a fresh clone on two
# cores without a compiler cache the three parts take about 10, 10 and 3 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

# Every test running at once gets a virtual display of its own.
./scripts/ctest-displays.sh "${PULSEWRIGHT_BUILD_DIR:-build}" "$(nproc)" --output-on-failure

if [ "${PULSEWRIGHT_SANITIZERS:-1}" != 0 ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
    ./scripts/asan.sh
    echo "== ThreadSanitizer: playback stress test"
    ./scripts/tsan.sh
fi
