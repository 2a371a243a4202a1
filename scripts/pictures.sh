#!/usr/bin/env bash
# Writes pictures of the real editor components as PNG files, for looking at, and
# the screenshots of the end-to-end runs of the built app and plug-in (EndToEnd*).
#
#   scripts/pictures.sh [FOLDER]     (default: ./pictures)
#
# Builds like scripts/build.sh, then runs every test named Pictures.* or EndToEnd* with
# PULSEWRIGHT_TEST_IMAGES pointing at the folder, under a virtual display when there
# is no display. Each picture test paints its components at the sizes the product
# uses and checks what it paints, so it also runs with the normal tests.
set -euo pipefail
cd "$(dirname "$0")/.."

OUT="${1:-pictures}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

./scripts/setup.sh
./scripts/build.sh

export PULSEWRIGHT_TEST_IMAGES="$OUT"
cd "${PULSEWRIGHT_BUILD_DIR:-build}"

if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -R '^(Pictures\.|EndToEnd)'
else
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -R '^(Pictures\.|EndToEnd)'
fi

echo "Pictures written to $OUT:"
ls -1 "$OUT"
