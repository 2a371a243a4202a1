#!/usr/bin/env bash
# Builds the test suites with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan and runs them. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

BUILD_DIR="${PULSEWRIGHT_ASAN_BUILD_DIR:-build-asan}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPULSEWRIGHT_BUILD_APPS=OFF -DPULSEWRIGHT_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

cd "$BUILD_DIR"
xvfb-run -a ctest --output-on-failure --parallel "$(nproc)"
