#!/usr/bin/env bash
# Builds the test suites with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer in ./build-asan (or $PULSEWRIGHT_ASAN_BUILD_DIR)
# and runs them. Any report fails the run.
#
#   scripts/asan.sh                 every test
#   scripts/asan.sh -R FuzzRegression   extra arguments go to ctest
#
# PULSEWRIGHT_BUILD_JOBS and PULSEWRIGHT_TEST_JOBS set the build's and the test
# run's parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

./scripts/setup.sh

BUILD_DIR="${PULSEWRIGHT_ASAN_BUILD_DIR:-build-asan}"
BUILD_JOBS="${PULSEWRIGHT_BUILD_JOBS:-$(nproc)}"
TEST_JOBS="${PULSEWRIGHT_TEST_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1

# Undefined behaviour is compiled recoverable so that scripts/ubsan.supp can name
# known cases in the framework; halt_on_error below still stops at any other.
SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer"

# Set before the build too: test discovery runs every test executable.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"

started=$SECONDS

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPULSEWRIGHT_BUILD_TESTS=ON -DPULSEWRIGHT_BUILD_APPS=OFF -DPULSEWRIGHT_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$BUILD_DIR" --parallel "$BUILD_JOBS"

built=$SECONDS
echo "== sanitizer build: $((built - started)) s"

status=0
# Every test running at once gets a virtual display of its own.
./scripts/ctest-displays.sh "$BUILD_DIR" "$TEST_JOBS" --output-on-failure "$@" || status=$?

echo "== sanitizer tests: $((SECONDS - built)) s"
exit $status
