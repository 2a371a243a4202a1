#!/usr/bin/env bash
# Installs every build and test dependency on Debian 12. Safe to run again:
# apt-get skips what is already there, and the package index is refreshed only
# when something is missing.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    # Applies the build's one mend to its copy of the framework's core module.
    patch
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev libconcurrentqueue-dev
    xvfb xauth fonts-dejavu-core xdotool
    lilv-utils liblilv-dev
    # Readers of MIDI files written by other people, which the drag-out tests
    # check the written files against.
    midicsv python3-mido
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
