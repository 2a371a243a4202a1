#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual display;
# then the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/asan.sh) and the ThreadSanitizer playback stress test (scripts/tsan.sh).
#
# PULSEWRIGHT_SANITIZERS=0 runs the normal tests only. From a fresh clone on two
# cores without a compiler cache the three parts take about 15, 14 and 3 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

(
    cd "${PULSEWRIGHT_BUILD_DIR:-build}"
    # -noreset: by default the virtual server resets when its last client leaves,
    # dropping a test process that connects at that moment (it dies of SIGPIPE).
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --parallel "$(nproc)"
)

if [ "${PULSEWRIGHT_SANITIZERS:-1}" != 0 ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
    ./scripts/asan.sh
    echo "== ThreadSanitizer: playback stress test"
    ./scripts/tsan.sh
fi
