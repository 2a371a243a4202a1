#pragma once

#include <JuceHeader.h>

#include "moduleditors/Chord.h"

#include <map>
#include <utility>
#include <vector>

// One guitar voicing: its MIDI notes exactly as the database stores them (not
// necessarily ascending, possibly repeating a note).
class GuitarChord : public Chord
{
public:
    GuitarChord() = default;
    explicit GuitarChord (std::vector<int> voicingNotes) : notes (std::move (voicingNotes)) {}
    ~GuitarChord() override = default;

    GuitarChord (const GuitarChord&) = default;
    GuitarChord& operator= (const GuitarChord&) = default;

    std::vector<int> getFinalNotes() const override     { return notes; }

private:
    std::vector<int> notes;
};

// The chord types of one root, by display suffix ("M", "m7", "/C#", ...), each
// with its voicings in the database's order.
using GuitarChordList = std::map<juce::String, std::vector<GuitarChord>>;

// Every root name the chooser offers, with its chord types.
using GuitarChordTable = std::map<juce::String, GuitarChordList>;

namespace GuitarChordDatabase
{
    // The name under which a chord type is shown and stored: "major" and "maj"
    // become "M", "minor" becomes "m" ("maj7" "M7", "mmaj9" "mM9").
    juce::String displaySuffix (const juce::String& suffix);

    // The database's 12 keys, in the order they are read, each with the root
    // names it serves; together these are the 21 root names of BasicChord.
    const std::vector<std::pair<juce::String, juce::StringArray>>& rootNameAliases();

    // Reads the JSON text (up to its first zero byte or the given length) into the
    // two tables: every root name's chord types and voicings, and each display
    // suffix once in the order it first appears. The text is read defensively:
    // a missing member, a value of the wrong type or out of range is left out
    // with whatever depends on it, and an unreadable text adds nothing. Returns
    // whether the text parsed as a JSON object.
    bool load (const char* text, size_t maxBytes, GuitarChordTable& chordlist,
               std::vector<juce::String>& suffixlist);
}
