#!/usr/bin/env bash
# Tries the built plug-in in a real DAW: Ardour 7, run headless through its Lua
# session tool on the dummy audio backend. For each format (LV2, VST3) and a
# few tempos and cycle lengths, a new session plays the plug-in's new document
# and PlayInSession.lua checks every note it wrote.
#
# Usage: ArdourHostTest.sh <Pulsewright.lv2> <Pulsewright.vst3>
#
# Exits 77 (skipped) when Ardour 7 is not installed (`apt-get install ardour`
# on Debian 12). PULSEWRIGHT_ARDOUR_LUA names another `ardour7-lua`,
# PULSEWRIGHT_ARDOUR_LIB the folder of its VST3 scanner (/usr/lib/ardour7).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
lv2Bundle="$(cd "$1" && pwd)"
vst3Bundle="$(cd "$2" && pwd)"

ardourLua="${PULSEWRIGHT_ARDOUR_LUA:-$(command -v ardour7-lua || true)}"

if [ -z "$ardourLua" ] || [ ! -x "$ardourLua" ]; then
    echo "Ardour 7 is not installed (no ardour7-lua; apt-get install ardour): the plug-in was not tried in it. Skipped."
    exit 77
fi

ardourLib="${PULSEWRIGHT_ARDOUR_LIB:-/usr/lib/ardour7}"

# A private home: Ardour's settings and plug-in caches, and the plug-in's own
# settings, log and backups stay out of the user's.
home="$(mktemp -d /tmp/pulsewright-ardour-test-XXXXXX)"
[ -n "${PULSEWRIGHT_KEEP_TEST_HOME:-}" ] || trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"

mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$home/lv2" "$home/vst3"
cp "$here/PulsewrightMidiLog.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp -r "$lv2Bundle" "$home/lv2/"
cp -r "$vst3Bundle" "$home/vst3/"
export LV2_PATH="$home/lv2" VST3_PATH="$home/vst3"

# Ardour loads a VST3 only after its scanner has described it, and ignores the
# description when the module is newer; the description's time has whole
# seconds only, so the copied module is dated back.
find "$home/vst3" -exec touch -d '1 minute ago' {} +
if [ -x "$ardourLib/ardour-vst3-scanner" ]; then
    LD_LIBRARY_PATH="$ardourLib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        "$ardourLib/ardour-vst3-scanner" -f "$home/vst3/$(basename "$vst3Bundle")" > "$home/vst3-scan.log" 2>&1 || true
fi

failures=0
runs=0

# tempo, cycle length, seconds played (past the pattern's loop at 8 beats)
settings=("120 1024 4.3" "90 256 5.6")

for format in LV2 VST3; do
    for setting in "${settings[@]}"; do
        read -r bpm cycle seconds <<< "$setting"
        runs=$((runs + 1))
        session="$home/session-$runs"
        output="$home/run-$runs.log"

        # Ardour's dummy backend complains when MIDI reaches a port out of time order.
        if "$ardourLua" "$here/PlayInSession.lua" "$format" Pulsewright "$bpm" "$cycle" "$seconds" "$session" > "$output" 2>&1 \
            && ! grep -q "too late for this event" "$output"; then
            grep -E "events while rolling" "$output" || true
        else
            failures=$((failures + 1))
            echo "---- $format at $bpm bpm in $cycle-sample cycles failed:"
            # The checker's own lines, or the end of Ardour's when it stopped early.
            grep -E '^(  |FAILED|LV2 |VST3 )|too late' "$output" || tail -n 40 "$output"
        fi
    done
done

echo "$((runs - failures)) of $runs runs in Ardour passed"
[ "$failures" -eq 0 ]
