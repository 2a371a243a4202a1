#pragma once

// Shared music vocabulary: named scales, note names and the default track colours.
// Everything here is safe to use from any thread.

#include <JuceHeader.h>

#include <array>
#include <vector>

/** A named set of pitch classes; index = semitones above the key. */
class Scale
{
public:
    /**
        Builds a scale from comma-separated intervals in semitones. The key always
        belongs to the scale; the interval after the last comma (the one that returns to
        the octave) is not used.
    */
    Scale (const juce::String& scaleName, const juce::String& intervals);
    virtual ~Scale() = default;

    Scale (const Scale&) = default;
    Scale& operator= (const Scale&) = default;

    /** Whether MIDI note n fits this scale played from the given key (0 = C .. 11 = B). */
    bool fits (int noteNumber, int key) const noexcept;

    juce::String name;
    std::array<bool, 12> pitchClasses {};
};

/** The fixed list of scales a track can be locked to, built once on first use. */
class ScaleMananger
{
public:
    virtual ~ScaleMananger() = default;

    static ScaleMananger& getInstance();

    /** The first scale with exactly this name, or nullptr. */
    const Scale* findScale (const juce::String& scaleName) const;

    std::vector<Scale> scales;

private:
    ScaleMananger();

    JUCE_DECLARE_NON_COPYABLE (ScaleMananger)
};

/**
    The name of a MIDI note with sharps and octave (60 is "C3"), or "-" outside 0..127.
    When isWhiteKey is not null it is set to whether the note is a white key.
*/
juce::String getNoteString (int note, bool* isWhiteKey);

/** The MIDI note of a name such as "C3", "C#3" or "Db3"; no range is enforced. */
int getNoteNumber (const juce::String& name);

/** A track's default colour from its index: once around six hues over 16 indices. */
juce::Colour GetColourCyclic (double index);
