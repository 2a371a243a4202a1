#!/usr/bin/env bash
# Builds the engine tests with ThreadSanitizer in ./build-tsan and runs the
# playback stress test: one thread running blocks while the message side edits,
# records and loads. Any report fails the run.
#
#   scripts/tsan.sh                          the stress test
#   scripts/tsan.sh --gtest_filter='Playback*'   other engine tests, same build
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
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tests_engine

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

if [ $# -eq 0 ]; then
    set -- --gtest_filter='PlaybackStress.*'
fi

"$BUILD_DIR/tests/tests_engine" "$@"
