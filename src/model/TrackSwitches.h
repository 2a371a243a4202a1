#pragma once

class Pattern;
class Track;

// The mute, solo and record switches of a track's header. The real-time side reads
// them (and the pattern-wide solo flag, Track::soloActive) on every block; they are
// atomics written here on the message thread.
namespace TrackSwitches
{
    enum Column
    {
        muteColumn = 0,
        soloColumn = 1,
        recordColumn = 2
    };

    // A switch set to state (0 or 1) by the user. Muting a soloed track drops its
    // solo, unmuting a track while another one is soloed solos it; then the pattern's
    // solo flag is brought up to date and every track of the pattern is told
    // (except for record, which tells nobody). Marks the document modified; not an
    // undo step.
    void setSwitch (Pattern& pattern, Track& track, int column, int state);

    // Sets the solo flag of every track of the pattern to whether any of them is
    // soloed, then tells every track's listeners (settings changed).
    void updatePatternSolo (Pattern& pattern);

    // What the mute cell shows: off for a soloed track, on for the others while some
    // track of the pattern is soloed, else the track's own mute.
    int muteCellState (const Track& track) noexcept;
}
