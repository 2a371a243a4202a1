#include "moduleditors/Chord.h"

#include "model/Tempello.h"

#include <algorithm>
#include <cmath>
#include <set>

std::vector<int> BasicChord::getFinalNotes() const
{
    std::set<int> semitones (intervals.begin(), intervals.end());

    // The altered fifth replaces the perfect one, and is added also to a type
    // that has none.
    if (alteredFifth != 0)
    {
        semitones.erase (7);
        semitones.insert (7 + alteredFifth);
    }

    for (int i = 0; i < numTensions; ++i)
        if (tensions[i])
            semitones.insert (tensionSemitones[i]);

    if (closedForm)
    {
        std::set<int> folded;
        for (auto s : semitones)
            folded.insert (((s % 12) + 12) % 12);
        semitones.swap (folded);
    }

    std::vector<int> notes;
    notes.reserve (semitones.size());
    for (auto s : semitones)
        notes.push_back (rootNoteNo + s);

    if (notes.empty())
        return notes;

    const int n = (int) notes.size();

    // A chord moves by as many octaves as it spans (counting from one), so that a
    // moved note always lands above (or below) every note moved fewer times.
    const int step = 12 * ((notes.back() - notes.front()) / 12 + 1);

    int moves = inversion;

    if (centerNoteNo >= 0)
    {
        // The arithmetic's precision is part of the result: which way a chord
        // lying half a step from the centre goes depends on it.
        const float product = (float) (centerNoteNo * n);
        float sum = 0.0f;
        for (auto note : notes)
            sum += (float) note;

        const float difference = product - sum;
        const float quotient = (float) ((double) difference / (double) step);
        moves = (int) std::round (quotient);
    }

    if (moves > 0)
    {
        for (int i = 0; i < moves; ++i)
        {
            auto& note = notes[(size_t) (i % n)];

            if (note > 127 - step)
                break;

            note += step;
        }
    }
    else if (moves < 0)
    {
        for (int i = 0; i < -moves; ++i)
        {
            auto& note = notes[(size_t) (n - 1 - (i % n))];

            if (note - step < 0)
                break;

            note -= step;
        }
    }

    std::sort (notes.begin(), notes.end());
    return notes;
}

const juce::StringArray& BasicChord::names()
{
    static const juce::StringArray rootNames { "A", "B", "C", "D", "E", "F", "G",
                                               "Ab", "Bb", "Cb", "Db", "Eb", "Fb", "Gb",
                                               "A#", "B#", "C#", "D#", "E#", "F#", "G#" };
    return rootNames;
}

int BasicChord::rootNoteOf (const juce::String& rootName)
{
    return getNoteNumber (rootName + "3");
}

ChordTypeTable makeChordTypeTable()
{
    return {
        { "M",     { 0, 4, 7 } },
        { "5",     { 0, 7 } },
        { "6",     { 0, 4, 7, 9 } },
        { "6/9",   { 0, 4, 7, 9, 14 } },
        { "add2",  { 0, 2, 4, 7 } },
        { "add9",  { 0, 4, 7, 14 } },
        { "sus4",  { 0, 5, 7 } },
        { "sus2",  { 0, 2, 7 } },
        { "M7",    { 0, 4, 7, 11 } },
        { "M9",    { 0, 4, 7, 11, 14 } },
        { "M13",   { 0, 4, 7, 11, 14, 21 } },
        { "7",     { 0, 4, 7, 10 } },
        { "9",     { 0, 4, 7, 10, 14 } },
        { "11",    { 0, 4, 7, 10, 14, 17 } },
        { "13",    { 0, 4, 7, 10, 14, 17, 21 } },
        { "m",     { 0, 3, 7 } },
        { "m6",    { 0, 3, 7, 9 } },
        { "m6/9",  { 0, 3, 7, 9, 14 } },
        { "m7",    { 0, 3, 7, 10 } },
        { "m7-5",  { 0, 3, 6, 10 } },
        { "mM7",   { 0, 3, 7, 11 } },
        { "m9",    { 0, 3, 7, 10, 14 } },
        { "m11",   { 0, 3, 7, 10, 14, 17 } },
        { "m13",   { 0, 3, 7, 10, 14, 17, 21 } },
        { "dim",   { 0, 3, 6 } },
        { "dim7",  { 0, 3, 6, 9 } },
        { "aug",   { 0, 4, 8 } },
        { "aug7",  { 0, 4, 8, 10 } },
    };
}
