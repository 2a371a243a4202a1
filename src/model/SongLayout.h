#pragma once

#include <JuceHeader.h>

#include <vector>

// Where the song's entries lie, as the song was last laid out, and where the
// play position belongs once that layout has changed. Message thread only.
namespace songlayout
{
    struct Slot
    {
        juce::String instanceUuid;
        double start = 0.0;
        double length = 0.0;
    };

    using Layout = std::vector<Slot>;

    double totalLength (const Layout& layout) noexcept;

    struct Relocation
    {
        // What the position pointed at moved or went: the notes sounding from it
        // must end, and playback must go on from target.
        bool contentMoved = false;
        // Playback has to be moved to target (also when only a looping song's
        // length changed: the position folded by the new length lands elsewhere).
        bool restart = false;
        double target = 0.0;
    };

    // The position (beats from the song's start, as the transport counts them)
    // follows what it pointed at: the same place in the same entry when that
    // entry is still there, the start of the first later entry that is still
    // there when it went, and the song's end when none is (its start, for a
    // looping song). Nothing moves when the song was empty, when a song that does
    // not loop had already ended, or when the whole song was replaced (no entry
    // kept), as loading another song does; an emptied song goes back to 0.
    Relocation relocate (const Layout& before, const Layout& after, double position, bool loop);

    // A requested place in a song of that length: past the end it is the end.
    double clampLocate (double beat, double length) noexcept;
}
