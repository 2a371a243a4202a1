#!/usr/bin/env bash
# Builds the engine and standalone tests with ThreadSanitizer in ./build-tsan
# and runs the playback stress test (one thread running blocks while the
# message side edits, records and loads) and the standalone app's threaded
# tests (its clock thread playing while MIDI input arrives on another thread,
# output devices come and go, and the app shuts down). Any report fails the run.
#
#   scripts/tsan.sh                              those tests
#   scripts/tsan.sh --gtest_filter='Playback*'   other tests of either suite, same build
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

BUILD_DIR="${PULSEWRIGHT_TSAN_BUILD_DIR:-build-tsan}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

SAN_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPULSEWRIGHT_BUILD_APPS=OFF -DPULSEWRIGHT_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tests_engine tests_standalone

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

# The standalone tests put a window on the screen; -noreset: see scripts/test.sh.
standalone() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$BUILD_DIR/tests/tests_standalone" "$@"; }

if [ $# -eq 0 ]; then
    "$BUILD_DIR/tests/tests_engine" --gtest_filter='PlaybackStress.*'
    standalone --gtest_filter='ApplicationTest.*:ClockFixture.ThreadRunsPassesUntilAskedToStop'
else
    "$BUILD_DIR/tests/tests_engine" "$@"
    standalone "$@"
fi
