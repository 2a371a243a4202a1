/*
 * Reads a chord library from JSON text into per-root tables of voicings, keyed by a shortened
 * suffix name. load parses the text and walks the twelve root keys of rootNameAliases in order.
 * For each chord object it turns the positions into MIDI-note voicings through readGuitarVoicings
 * and readGuitarNote. It then stores each root's table under every alias name, while suffixlist
 * gathers each display suffix once, in first-seen order.
 */
#include "moduleditors/GuitarChordDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // A MIDI note number, when the value is one.
    bool readGuitarNote (const juce::var& value, int& note)
    {
        double number = 0.0;

        // Only numbers are accepted; strings, bools and other types give false.
        if (value.isInt() || value.isInt64())
            number = (double) (juce::int64) value;
        else if (value.isDouble())
            number = (double) value;
        else
            return false;

        // A NaN fails here because both comparisons are false. For example, 60.0 gives 60, while
        // 60.5 and 128 are refused.
        if (! (number >= 0.0 && number <= 127.0) || number != std::floor (number))
            return false;

        note = (int) number;
        return true;
    }

    // The voicings of one chord object, in order; voicings without a "midi" array
    // are left out.
    std::vector<GuitarChord> readGuitarVoicings (const juce::var& positions)
    {
        std::vector<GuitarChord> voicings;

        if (const auto* list = positions.getArray())
        {
            for (const auto& position : *list)
            {
                const auto* midi = position.isObject() ? position["midi"].getArray() : nullptr;

                if (midi == nullptr)
                    continue;

                std::vector<int> notes;
                notes.reserve ((size_t) midi->size());

                for (const auto& value : *midi)
                {
                    int note = 0;
                    // Bad notes are dropped one by one, so a voicing whose notes are all invalid
                    // is still kept, with no notes.
                    if (readGuitarNote (value, note))
                        notes.push_back (note);
                }

                voicings.emplace_back (std::move (notes));
            }
        }

        return voicings;
    }
}

juce::String GuitarChordDatabase::displaySuffix (const juce::String& suffix)
{
    // The replacement is case-sensitive. "major" goes before "maj" because the other order would
    // turn "major" into "Mor". So "maj7" gives "M7" and "minor" gives "m".
    return suffix.replace ("major", "M", false)
                 .replace ("maj", "M", false)
                 .replace ("minor", "m", false);
}

const std::vector<std::pair<juce::String, juce::StringArray>>& GuitarChordDatabase::rootNameAliases()
{
    // Also the order the keys are read in, which fixes the order of the suffix list.
    static const std::vector<std::pair<juce::String, juce::StringArray>> aliases {
        { "A",      { "A" } },
        { "Ab",     { "Ab", "G#" } },
        { "B",      { "B", "Cb" } },
        { "Bb",     { "A#", "Bb" } },
        { "C",      { "B#", "C" } },
        { "Csharp", { "C#", "Db" } },
        { "D",      { "D" } },
        { "E",      { "E", "Fb" } },
        { "Eb",     { "D#", "Eb" } },
        { "F",      { "E#", "F" } },
        { "Fsharp", { "F#", "Gb" } },
        { "G",      { "G" } },
    };
    return aliases;
}

bool GuitarChordDatabase::load (const char* text, size_t maxBytes, GuitarChordTable& chordlist,
                                std::vector<juce::String>& suffixlist)
{
    // Every failure comes before the first write, so a false result leaves both outputs untouched.
    if (text == nullptr)
        return false;

    // strnlen stops at maxBytes, so the text need not hold a terminator within that range.
    const auto length = strnlen (text, maxBytes);
    juce::var parsed;

    if (juce::JSON::parse (juce::String::fromUTF8 (text, (int) length), parsed).failed() || parsed.getDynamicObject() == nullptr)
        return false;

    // Without a "chords" object the lookups below find no arrays, every root is skipped and load
    // still returns true.
    const auto chords = parsed["chords"];

    for (const auto& [key, roots] : rootNameAliases())
    {
        const auto* chordObjects = chords[juce::Identifier (key)].getArray();

        if (chordObjects == nullptr)
            continue;

        // A fresh table per root. Within one root, a later chord whose suffix shortens to the same
        // name replaces the earlier one's voicings.
        GuitarChordList table;

        for (const auto& chord : *chordObjects)
        {
            if (! chord.isObject())
                continue;

            const auto& suffix = chord["suffix"];

            if (! suffix.isString())
                continue;

            auto voicings = readGuitarVoicings (chord["positions"]);

            // A chord type without a voicing to offer gets no button.
            if (voicings.empty())
                continue;

            const auto name = displaySuffix (suffix.toString());

            // suffixlist is never cleared, so a second load only appends names it has not seen.
            if (std::find (suffixlist.begin(), suffixlist.end(), name) == suffixlist.end())
                suffixlist.push_back (name);

            table[name] = std::move (voicings);
        }

        for (const auto& root : roots)
            chordlist[root] = table;
    }

    return true;
}
