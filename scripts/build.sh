#!/usr/bin/env bash
# Configures and builds everything into ./build (or $PULSEWRIGHT_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${PULSEWRIGHT_BUILD_DIR:-build}"
BUILD_TYPE="${PULSEWRIGHT_BUILD_TYPE:-Debug}"

# Lets a clone in another folder reuse the compiler cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
