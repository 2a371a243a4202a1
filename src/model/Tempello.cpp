/*
 * Builds scales from interval lists and tests notes against them, keeps a fixed table of named
 * scales behind one shared instance, converts between note numbers and names such as "C3" (note
 * 60), and maps an index to a colour blended between six hues. The scale table is filled once,
 * when the shared instance is first used, and lookups only read it.
 */
#include "model/Tempello.h"

#include <cmath>
#include <cstdlib>

//==============================================================================
Scale::Scale (const juce::String& scaleName, const juce::String& intervals)
    : name (scaleName)
{
    // The key itself always belongs to the scale; each interval then steps on from the previous
    // mark.
    pitchClasses[0] = true;

    int position = 0;
    juce::String token;

    for (auto c : intervals)
    {
        if (c != ',')
        {
            token += juce::String::charToString (c);
            continue;
        }

        // Only a comma ends a token, so the interval after the last comma is never added; in every
        // table entry it just leads back to the octave. "4,3,5" marks 0, 4 and 7.
        position += std::atoi (token.toRawUTF8());

        // A sum above 11 lies in the next octave, so the rest of the list is ignored.
        if (position > 11)
            break;

        // Text that is no interval could step below the key; such a step marks nothing.
        if (position >= 0)
            pitchClasses[(size_t) position] = true;

        token.clear();
    }
}

bool Scale::fits (int noteNumber, int key) const noexcept
{
    // The second +12 and % 12 keep the class in 0..11 for negative notes or keys: note 62 with key
    // 2 gives 0, note -1 with key 0 gives 11.
    const auto pitchClass = (((noteNumber % 12) - key + 12) % 12 + 12) % 12;
    return pitchClasses[(size_t) pitchClass];
}

//==============================================================================
ScaleMananger::ScaleMananger()
{
    // Each list is parsed by the Scale constructor above; "Root", having no comma, marks only the
    // key.
    scales = {
        { "Major/Ionian",          "2,2,1,2,2,2,1" },
        { "Natural Minor",         "2,1,2,2,1,2,2" },
        { "Harmonic Minor",        "2,1,2,2,1,3,1" },
        { "Melodic Minor",         "2,1,2,2,2,2,1" },
        { "Pentatonic",            "2,2,3,2,3" },
        { "Minor Pentatonic",      "3,2,2,3,2" },
        { "Blues",                 "3,2,1,1,3,2" },
        { "Dorian",                "2,1,2,2,2,1,2" },
        { "Phrygian",              "1,2,2,2,1,2,2" },
        { "Lydian",                "2,2,2,1,2,2,1" },
        { "Mixolydian",            "2,2,1,2,2,1,2" },
        { "Aeolian",               "2,1,2,2,1,2,2" },
        { "Locrian",               "1,2,2,1,2,2,2" },
        { "Wholetone",             "2,2,2,2,2,2" },
        { "Diminished",            "1,2,1,2,1,2,1,2" },
        { "Whole-half Diminished", "2,1,2,1,2,1,2,1" },
        { "Root",                  "12" },
        { "Perfect 5th",           "7,5" },
        { "Tritone",               "6,6" },
        { "Major Triad",           "4,3,5" },
        { "Minor Triad",           "3,4,5" },
    };
}

ScaleMananger& ScaleMananger::getInstance()
{
    // A function-local static is built once, safely against concurrent first calls,
    // and destroyed at exit.
    static ScaleMananger instance;
    return instance;
}

// Linear search that takes the first exact name match; an unknown name gives null.
const Scale* ScaleMananger::findScale (const juce::String& scaleName) const
{
    for (auto& scale : scales)
        if (scale.name == scaleName)
            return &scale;

    return nullptr;
}

//==============================================================================
namespace
{
    const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Letters at the positions of their white keys; the black keys have no letter of
    // their own, so a letter matches only a white key.
    const char* const letterTable[12] = { "C", "", "D", "", "E", "F", "", "G", "", "A", "", "B" };
}

juce::String getNoteString (int note, bool* isWhiteKey)
{
    if (note < 0 || note > 127)
        return "-";

    const int pitchClass = note % 12;
    // Octaves start at -2, so 60 is "C3" and 0 is "C-2".
    const int octave = note / 12 - 2;

    if (isWhiteKey != nullptr)
        *isWhiteKey = ! (pitchClass == 1 || pitchClass == 3 || pitchClass == 6
                         || pitchClass == 8 || pitchClass == 10);

    return juce::String (sharpNames[pitchClass]) + juce::String (octave);
}

int getNoteNumber (const juce::String& name)
{
    auto charAt = [&name] (int index) -> juce::juce_wchar
    {
        return index < name.length() ? name[index] : 0;
    };

    const auto letter = name.substring (0, 1);
    const auto second = charAt (1);

    int accidental = 0;
    juce::juce_wchar octaveDigit = second;

    if (second == '#')
    {
        accidental = 1;
        octaveDigit = charAt (2);
    }
    else if (second == 'b')
    {
        accidental = -1;
        octaveDigit = charAt (2);
    }

    // Only one character is read as the octave, so "C-2" reads as octave 0 (24) and "C10" as
    // octave 1.
    const int octave = (octaveDigit >= '0' && octaveDigit <= '9') ? (int) (octaveDigit - '0') : 0;

    // 12 stands for a letter that is not in the table, one semitone above B of the same octave.
    int position = 12;

    for (int i = 0; i < 12; ++i)
    {
        if (letter == letterTable[i])
        {
            position = i;
            break;
        }
    }

    // Mirrors getNoteString: "C3" gives 0 + 36 + 0 + 24 = 60, "Bb3" gives -1 + 36 + 11 + 24 = 70.
    return accidental + octave * 12 + position + 24;
}

//==============================================================================
juce::Colour GetColourCyclic (double index)
{
    constexpr float low = 35.0f / 255.0f;
    constexpr float high = 0.7f;

    static const float anchors[6][3] = {
        { low,  low,  high },   // blue
        { low,  high, high },   // cyan
        { low,  high, low  },   // green
        { high, high, low  },   // yellow
        { high, low,  low  },   // red
        { high, low,  high },   // magenta
    };

    // Sixteen indices span the six anchors; from index 16 on, t is at least 1 and the colour is
    // index 0's blue.
    const auto t = (float) (index * 0.0625);
    auto a = t >= 1.0f ? 0.0f : 6.0f * t;

    // Negative or unusable indices have no colour of their own; they take index 0's
    // rather than reading outside the anchors.
    if (! (a >= 0.0f))
        a = 0.0f;

    // Float rounding can bring a to 6 just below t = 1; that i wraps back to blue.
    int i = (int) a;

    if (i > 5)
        i = 0;

    const int j = (i + 1) % 6;
    // Index 4 gives a = 1.5: halfway from cyan to green, with blue at the midpoint of low and
    // high.
    const float f = a - (float) i;

    // Clamps to 0..1 before scaling, so no rounding can overflow a byte.
    auto toByte = [] (float v) -> juce::uint8
    {
        if (v <= 0.0f)
            return 0;

        if (v >= 1.0f)
            return 255;

        return (juce::uint8) std::nearbyint (v * 255.0f);
    };

    juce::uint8 rgb[3];

    for (int c = 0; c < 3; ++c)
        rgb[c] = toByte (anchors[i][c] + (anchors[j][c] - anchors[i][c]) * f);

    return juce::Colour (rgb[0], rgb[1], rgb[2], (juce::uint8) 0xff);
}
