#!/usr/bin/env bash
# Runs ctest in a build folder with a virtual display of its own for every test
# that runs at the same time.
#
#   scripts/ctest-displays.sh BUILD_DIR JOBS [ctest arguments...]
#
# Tests running side by side on one display disturb each other: a window that
# one test process shows takes the input focus from another's (closing the
# pop-up menus that process shows), and windows coming and going under a drag
# send it pointer events. So JOBS virtual displays are started and described to
# ctest as resources; each test asks for one display (RESOURCE_GROUPS in
# tests/CMakeLists.txt) and the test runner points DISPLAY at the one ctest gives
# it. Tests that ask for none use one more display, shared.
set -euo pipefail

BUILD_DIR="$1"
JOBS="$2"
shift 2

work="$(mktemp -d)"

cleanup()
{
    if [ -f "$work/servers" ]; then
        while read -r pid; do kill "$pid" 2>/dev/null || true; done < "$work/servers"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a server on a free display number and prints that number. (It runs in
# a command substitution, so the server's process id goes to a file.)
start_display()
{
    local file="$work/display.$1"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    echo "$!" >> "$work/servers"

    for _ in $(seq 200); do
        if [ -s "$file" ]; then
            tr -d '[:space:]' < "$file"
            return 0
        fi
        sleep 0.05
    done

    echo "A virtual display did not start." >&2
    return 1
}

shared="$(start_display shared)"
export DISPLAY=":$shared"

entries=()
for i in $(seq "$JOBS"); do
    number="$(start_display "$i")"
    entries+=("{\"id\": \"$number\", \"slots\": 1}")
done

resources="$work/resources.json"
{
    echo '{ "version": { "major": 1, "minor": 0 }, "local": [ { "displays": ['
    (IFS=,; echo "${entries[*]}")
    echo '] } ] }'
} > "$resources"

cd "$BUILD_DIR"
ctest --resource-spec-file "$resources" --parallel "$JOBS" "$@"
