#!/usr/bin/env bash
# Installs what is missing and builds the plug-in's LV2 and VST3 bundles optimised
# (Release, in ./build-release, the folder scripts/run.sh uses), then says where
# they are.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

BUILD_DIR="${PULSEWRIGHT_RELEASE_DIR:-build-release}"

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPULSEWRIGHT_BUILD_TESTS=OFF -DPULSEWRIGHT_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target PulsewrightPlugin_LV2 PulsewrightPlugin_VST3

echo "Built:"
echo "  $BUILD_DIR/PulsewrightPlugin_artefacts/Release/LV2/Pulsewright.lv2"
echo "  $BUILD_DIR/PulsewrightPlugin_artefacts/Release/VST3/Pulsewright.vst3"
