/*
 * Tests the scale, note-name and track-colour helpers from model/Tempello.h. The scale tests check
 * the 21 built-in scales of ScaleMananger's singleton against their pitch classes and test parsing
 * of comma-separated interval text. They also test exact-name lookup, key-relative fitting of
 * notes, and that concurrent first calls to getInstance yield one object. The note-name tests map
 * MIDI numbers to sharp names with octaves and back. The colour tests check GetColourCyclic
 * against fixed RGB values and for distinctness.
 */
#include <gtest/gtest.h>

#include "model/Tempello.h"

#include <thread>
#include <vector>

namespace
{
    // Lists the set pitch classes in ascending order, so a scale compares directly with a plain
    // vector such as { 0, 4, 7 }.
    std::vector<int> pitchClassesOf (const Scale& s)
    {
        std::vector<int> result;

        for (int i = 0; i < 12; ++i)
            if (s.pitchClasses[(size_t) i])
                result.push_back (i);

        return result;
    }
}

TEST (Scales, TheListHoldsTwentyOneScalesInOrderWithTheirPitchClasses)
{
    struct Row { const char* name; std::vector<int> pitchClasses; };

    const Row rows[] = {
        { "Major/Ionian", { 0, 2, 4, 5, 7, 9, 11 } },
        { "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "Pentatonic", { 0, 2, 4, 7, 9 } },
        { "Minor Pentatonic", { 0, 3, 5, 7, 10 } },
        { "Blues", { 0, 3, 5, 6, 7, 10 } },
        { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { "Aeolian", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
        { "Wholetone", { 0, 2, 4, 6, 8, 10 } },
        { "Diminished", { 0, 1, 3, 4, 6, 7, 9, 10 } },
        { "Whole-half Diminished", { 0, 2, 3, 5, 6, 8, 9, 11 } },
        { "Root", { 0 } },
        { "Perfect 5th", { 0, 7 } },
        { "Tritone", { 0, 6 } },
        { "Major Triad", { 0, 4, 7 } },
        { "Minor Triad", { 0, 3, 7 } },
    };

    const auto& scales = ScaleMananger::getInstance().scales;
    ASSERT_EQ (scales.size(), 21u);

    // Rows are matched by index, so the order of the list matters as well as its contents.
    for (size_t i = 0; i < scales.size(); ++i)
    {
        EXPECT_EQ (scales[i].name, rows[i].name);
        EXPECT_EQ (pitchClassesOf (scales[i]), rows[i].pitchClasses) << rows[i].name;
    }

    // Aeolian and Natural Minor are separate entries with the same pitch-class set.
    EXPECT_EQ (ScaleMananger::getInstance().findScale ("Aeolian")->pitchClasses,
               ScaleMananger::getInstance().findScale ("Natural Minor")->pitchClasses);
}

TEST (Scales, TheIntervalTextIsReadUpToTheLastComma)
{
    // Each interval adds to a running sum from the root, and the root is present in every result
    // here. Text after the last comma is not read, so "12" alone and "" give only the root, while
    // "4,3," gives 0, 4 and 4 + 3 = 7.
    EXPECT_EQ (pitchClassesOf (Scale ("x", "12")), (std::vector<int> { 0 }));
    EXPECT_EQ (pitchClassesOf (Scale ("x", "")), (std::vector<int> { 0 }));
    EXPECT_EQ (pitchClassesOf (Scale ("x", "5,5,5,5")), (std::vector<int> { 0, 5, 10 }));     // 15 stops the reading
    EXPECT_EQ (pitchClassesOf (Scale ("x", "4,3,")), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (pitchClassesOf (Scale ("x", "a,2,")), (std::vector<int> { 0, 2 }));         // "a" counts as 0
}

TEST (Scales, FindScaleMatchesExactNamesOnly)
{
    auto& manager = ScaleMananger::getInstance();
    ASSERT_NE (manager.findScale ("Blues"), nullptr);
    EXPECT_EQ (manager.findScale ("Blues")->name, "Blues");
    // Lookup is case-sensitive and returns nullptr for an unknown or empty name.
    EXPECT_EQ (manager.findScale ("blues"), nullptr);
    EXPECT_EQ (manager.findScale (""), nullptr);
}

TEST (Scales, ALockedKeyDecidesWhichNotesFit)
{
    const auto* major = ScaleMananger::getInstance().findScale ("Major/Ionian");
    ASSERT_NE (major, nullptr);

    struct Row { int note; int key; bool fits; };

    // fits takes the note relative to the key modulo 12, wrapping negative results. Note 1 in key
    // 2 is -1, which wraps to 11, in major. Note 0 in key 11 is -11, which wraps to 1, not in
    // major. Note 66 in key 2 is 4, in major.
    for (const auto& row : { Row { 62, 2, true }, Row { 66, 2, true }, Row { 65, 2, false },
                             Row { 60, 0, true }, Row { 61, 0, false }, Row { 1, 2, true }, Row { 0, 11, false }, Row { 1, 11, true } })
        EXPECT_EQ (major->fits (row.note, row.key), row.fits) << row.note << " in key " << row.key;
}

TEST (Scales, FirstUseFromManyThreadsBuildsOneList)
{
    std::vector<const ScaleMananger*> seen (8, nullptr);
    std::vector<std::thread> threads;

    // Eight threads race on the first getInstance call; every pointer must match the later one and
    // the list must hold exactly 21 scales.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &ScaleMananger::getInstance(); });

    for (auto& t : threads)
        t.join();

    for (auto* s : seen)
    {
        EXPECT_EQ (s, &ScaleMananger::getInstance());
        EXPECT_EQ (s->scales.size(), 21u);
    }
}

//==============================================================================
TEST (NoteNames, NumbersBecomeSharpNamesWithOctaves)
{
    struct Row { int note; const char* name; bool white; };

    // The octave is note / 12 - 2, so 60 is C3, 0 is C-2, and 127 (127 / 12 = 10, remainder 7) is
    // G8.
    const Row rows[] = {
        { 60, "C3", true }, { 61, "C#3", false }, { 0, "C-2", true }, { 127, "G8", true },
        { 11, "B-2", true }, { 12, "C-1", true }, { 24, "C0", true }, { 70, "A#3", false },
        { 66, "F#3", false }, { 64, "E3", true }, { 65, "F3", true }, { 68, "G#3", false },
    };

    for (const auto& row : rows)
    {
        // The flag starts at the opposite of the expected value, so the check proves getNoteString
        // writes it: true for natural names and false for sharps.
        bool white = ! row.white;
        EXPECT_EQ (getNoteString (row.note, &white), row.name);
        EXPECT_EQ (white, row.white) << row.note;
        EXPECT_EQ (getNoteString (row.note, nullptr), row.name);
    }
}

TEST (NoteNames, NumbersOutsideTheMidiRangeHaveNoName)
{
    // Only 0 to 127 are named; any other number gives "-" and leaves the flag untouched, whether
    // it was true or false.
    for (int note : { 128, -1, 1000, -128 })
    {
        bool white = true;
        EXPECT_EQ (getNoteString (note, &white), "-");
        EXPECT_TRUE (white);    // left as it was

        bool black = false;
        getNoteString (note, &black);
        EXPECT_FALSE (black);
    }
}

TEST (NoteNames, NamesBecomeNumbers)
{
    struct Row { const char* name; int note; };

    // Flats read as the sharp one step below (Bb3 and A#3 are both 70), and results are not
    // limited to 127 (G9 is 139). A name without an octave digit reads as octave 0, so C is 24.
    // C-1 also reads as 24, not the 12 that getNoteString names C-1.
    const Row rows[] = {
        { "C3", 60 }, { "A#3", 70 }, { "Bb3", 70 }, { "C1", 36 }, { "G9", 139 },
        { "C#3", 61 }, { "Db3", 61 }, { "B8", 131 }, { "C-1", 24 }, { "c3", 72 },
        { "C", 24 }, { "Cx", 24 }, { "E0", 28 }, { "Fb3", 64 }, { "H3", 72 }, { "C#", 25 }, { "Db", 25 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (getNoteNumber (row.name), row.note) << row.name;
}

TEST (NoteNames, NamesOfTheUsualOctavesReadBack)
{
    // The loop starts at 24 because lower notes carry negative octaves such as C-1, which
    // getNoteNumber reads back as 24.
    for (int note = 24; note < 128; ++note)
        EXPECT_EQ (getNoteNumber (getNoteString (note, nullptr)), note);
}

//==============================================================================
TEST (TrackColours, IndicesWalkOnceAroundTheSixHues)
{
    struct Row { double index; juce::uint8 r, g, b; };

    const Row rows[] = {
        { 0, 35, 35, 178 },         // blue anchor
        { 8, 178, 178, 35 },        // yellow anchor
        { 4, 35, 178, 107 },        // halfway from cyan to green
        { 16, 35, 35, 178 },        // back to the first colour
        { 100, 35, 35, 178 },
    };

    for (const auto& row : rows)
    {
        // Indices 16 and 100 both give the index-0 colour, so 100 does not behave like 100 mod 16
        // = 4; every colour checked is fully opaque.
        const auto c = GetColourCyclic (row.index);
        EXPECT_EQ (c.getAlpha(), 0xff) << row.index;
        EXPECT_EQ (c.getRed(), row.r) << row.index;
        EXPECT_EQ (c.getGreen(), row.g) << row.index;
        EXPECT_EQ (c.getBlue(), row.b) << row.index;
    }

    EXPECT_EQ (GetColourCyclic (16), GetColourCyclic (0));
}

TEST (TrackColours, SixteenIndicesGiveSixteenDifferentColours)
{
    std::vector<juce::uint32> colours;

    for (int i = 0; i < 16; ++i)
        colours.push_back (GetColourCyclic (i).getARGB());

    // After sorting, std::unique leaves the end unchanged only if no two of the sixteen ARGB
    // values are equal.
    std::sort (colours.begin(), colours.end());
    EXPECT_EQ (std::unique (colours.begin(), colours.end()), colours.end());
}

TEST (TrackColours, ANegativeIndexStillGivesAColour)
{
    // A negative index such as -3 gives the same colour as index 0.
    EXPECT_EQ (GetColourCyclic (-3), GetColourCyclic (0));
}
