#pragma once

#include <JuceHeader.h>

#include <utility>
#include <vector>

// A chord as the chord window sees it: something that can list its MIDI notes.
class Chord
{
public:
    virtual ~Chord() = default;

    // The chord's MIDI note numbers, in the chord's own order.
    virtual std::vector<int> getFinalNotes() const = 0;
};

// A music-theory chord: a root, the intervals of a chord type, an altered fifth,
// up to four tensions and an inversion or a centre note, optionally folded into
// one octave. The chord builder writes the fields directly; nothing is checked here.
class BasicChord : public Chord
{
public:
    BasicChord() = default;
    ~BasicChord() override = default;

    // Ascending and free of duplicates. A chord with no interval, no altered fifth
    // and no tension has no notes.
    std::vector<int> getFinalNotes() const override;

    // The 21 root names: the naturals A to G, then their flats, then their sharps.
    static const juce::StringArray& names();

    // The MIDI note of a root name, in the octave of middle C ("C" 60, "Cb" 59, "B#" 72).
    static int rootNoteOf (const juce::String& rootName);

    // Indices into tensions.
    enum Tension { flatNinth = 0, sharpNinth, sharpEleventh, flatThirteenth, numTensions };

    // Semitones above the root that each tension adds.
    static constexpr int tensionSemitones[numTensions] = { 13, 15, 18, 20 };

    juce::String typeName;
    juce::String rootName;
    int rootNoteNo = 60;
    std::vector<int> intervals;
    int alteredFifth = 0;               // -1 flat fifth, +1 sharp fifth
    bool tensions[numTensions] = {};
    int inversion = 0;                  // negative counts invert downwards
    int centerNoteNo = -1;              // negative: no centring; otherwise wins over the inversion
    bool closedForm = false;            // every interval folded into one octave
};

// The chord types the builder offers: a name and the semitones above the root.
using ChordTypeTable = std::vector<std::pair<juce::String, std::vector<int>>>;

// The 28 chord types, in the order the builder shows them.
ChordTypeTable makeChordTypeTable();
