// The music-theory chord: how its notes follow from the root, the chord type, the
// altered fifth, the tensions, the closed form and the inversion or centring, the
// 21 root names and their notes, and the table of chord types.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "moduleditors/Chord.h"

#include <vector>

namespace
{
    struct ChordCase
    {
        const char* name;
        const char* root;
        const char* type;
        int inversion = 0;
        int centre = -1;
        int alteredFifth = 0;
        std::vector<int> tensionsOn;      // indices into BasicChord::tensions
        bool closedForm = false;
        std::vector<int> expected;
    };

    // Builds a BasicChord from one row. The root's note number comes from rootNoteOf. The
    // intervals come from the chord-type table row whose name matches; the loop does not stop at a
    // match, so a later row with the same name would win. When no row matches, the intervals keep
    // their default.
    BasicChord makeCaseChord (const ChordCase& c)
    {
        BasicChord chord;
        chord.rootName = c.root;
        // Both the name and the number are set here, but the exhaustive test further down sets
        // only rootNoteNo and the intervals, and it still gets notes.
        chord.rootNoteNo = BasicChord::rootNoteOf (c.root);
        chord.typeName = c.type;

        for (const auto& [name, intervals] : makeChordTypeTable())
            if (name == c.type)
                chord.intervals = intervals;

        chord.inversion = c.inversion;
        chord.centerNoteNo = c.centre;
        chord.alteredFifth = c.alteredFifth;
        // Each listed index switches on one flag. A repeated index just sets the same flag again.
        for (auto t : c.tensionsOn)
            chord.tensions[t] = true;
        chord.closedForm = c.closedForm;
        return chord;
    }

    using ChordTension = BasicChord::Tension;

    // Worked rows on root C (60) with M intervals {0, 4, 7}. Root position gives {60, 64, 67}.
    // Inversion 1 lifts the lowest note an octave, giving {64, 67, 72}. Inversion -1 drops the top
    // note, giving {55, 60, 64}. Inversion 3 of three notes lifts all of them. For 9, inversion 1
    // moves 60 two octaves to 84, because 72 would still sit below 74. For G# 13 (68 to 89),
    // inversion 12 equals inversion 11: lifting 106 above 126 would pass 127, so the moves stop
    // there. For Cb (59), inversion -14 and inversion -20 both give {3, 6, 11}.
    const ChordCase chordCases[] = {
        // The examples on root C.
        { "Major",                         "C", "M",    0,  -1, 0, {}, false, { 60, 64, 67 } },
        { "MajorInversion1",               "C", "M",    1,  -1, 0, {}, false, { 64, 67, 72 } },
        { "MajorInversion2",               "C", "M",    2,  -1, 0, {}, false, { 67, 72, 76 } },
        { "MajorInversion3",               "C", "M",    3,  -1, 0, {}, false, { 72, 76, 79 } },
        { "MajorInversionMinus1",          "C", "M",   -1,  -1, 0, {}, false, { 55, 60, 64 } },
        { "MajorCentredOn60",              "C", "M",    0,  60, 0, {}, false, { 55, 60, 64 } },
        { "MajorCentredOn48",              "C", "M",    0,  48, 0, {}, false, { 43, 48, 52 } },
        { "Ninth",                         "C", "9",    0,  -1, 0, {}, false, { 60, 64, 67, 70, 74 } },
        { "NinthInversion1TwoOctaveStep",  "C", "9",    1,  -1, 0, {}, false, { 64, 67, 70, 74, 84 } },
        { "NinthClosedForm",               "C", "9",    0,  -1, 0, {}, true,  { 60, 62, 64, 67, 70 } },
        { "DimSharpFifth",                 "C", "dim",  0,  -1, 1, {}, false, { 60, 63, 66, 68 } },
        { "SeventhFlatNinthSharpEleventh", "C", "7",    0,  -1, 0, { ChordTension::flatNinth, ChordTension::sharpEleventh }, false, { 60, 64, 67, 70, 73, 78 } },
        { "M13FlatThirteenth",             "C", "M13",  0,  -1, 0, { ChordTension::flatThirteenth }, false, { 60, 64, 67, 71, 74, 80, 81 } },

        // Inversions keep cycling past the number of notes.
        { "MajorInversion4",               "C", "M",    4,  -1, 0, {}, false, { 76, 79, 84 } },

        // A move that would leave 0..127 ends the moves at once.
        { "GSharp13Inversion10",           "G#", "13", 10,  -1, 0, {}, false, { 102, 106, 109, 113, 116, 120, 123 } },
        { "GSharp13Inversion11",           "G#", "13", 11,  -1, 0, {}, false, { 106, 109, 113, 116, 120, 123, 126 } },
        { "GSharp13Inversion12Stops",      "G#", "13", 12,  -1, 0, {}, false, { 106, 109, 113, 116, 120, 123, 126 } },
        { "CFlatMajorInversionMinus10",    "Cb", "M",  -10, -1, 0, {}, false, { 18, 23, 27 } },
        { "CFlatMajorInversionMinus14",    "Cb", "M",  -14, -1, 0, {}, false, { 3, 6, 11 } },
        { "CFlatMajorInversionMinus20",    "Cb", "M",  -20, -1, 0, {}, false, { 3, 6, 11 } },
        { "MajorCentredOn127",             "C", "M",    0, 127, 0, {}, false, { 120, 124, 127 } },
        { "MajorCentredOn0",               "C", "M",    0,   0, 0, {}, false, { 0, 4, 7 } },

        // Centring wins over any inversion.
        { "CentringIgnoresInversion",      "C", "M",    2,  60, 0, {}, false, { 55, 60, 64 } },
        { "CentringIgnoresNegativeInversion", "C", "M", -5, 48, 0, {}, false, { 43, 48, 52 } },

        // Altered fifths, also on types without a perfect fifth.
        { "AugFlatFifthAddsIt",            "C", "aug",  0,  -1, -1, {}, false, { 60, 64, 66, 68 } },
        { "PowerChordFlatFifth",           "C", "5",    0,  -1, -1, {}, false, { 60, 66 } },
        { "AugSharpFifthUnchanged",        "C", "aug",  0,  -1, 1, {}, false, { 60, 64, 68 } },
        { "DimFlatFifthUnchanged",         "C", "dim",  0,  -1, -1, {}, false, { 60, 63, 66 } },
        { "Dim7FlatFifthUnchanged",        "C", "dim7", 0,  -1, -1, {}, false, { 60, 63, 66, 69 } },
        { "HalfDiminishedFlatFifthUnchanged", "C", "m7-5", 0, -1, -1, {}, false, { 60, 63, 66, 70 } },
        { "MajorSharpFifthReplacesFifth",  "C", "M",    0,  -1, 1, {}, false, { 60, 64, 68 } },

        // A tension the chord already has, directly or once folded, is listed once.
        { "AugSeventhFlatThirteenthFoldsOntoFifth", "C", "aug7", 0,  -1, 0, { ChordTension::flatThirteenth }, true, { 60, 64, 68, 70 } },
        { "SeventhEveryTensionClosed",     "C", "7",    0,  -1, 0, { ChordTension::flatNinth, ChordTension::sharpNinth, ChordTension::sharpEleventh, ChordTension::flatThirteenth }, true,
                                           { 60, 61, 63, 64, 66, 67, 68, 70 } },
        { "MinorSharpNinthClosedIsThird",  "C", "m",    0,  -1, 0, { ChordTension::sharpNinth }, true, { 60, 63, 67 } },
        { "ThirteenthClosedFoldsUpperTones", "C", "13", 0,  -1, 0, {}, true, { 60, 62, 64, 65, 67, 69, 70 } },

        // Other roots take their own note.
        { "BSharpMajor",                   "B#", "M",   0,  -1, 0, {}, false, { 72, 76, 79 } },
        { "FSharpMinorSeventhInversion2",  "F#", "m7",  2,  -1, 0, {}, false, { 73, 76, 78, 81 } },
    };

    // Parameterised fixture with no setup of its own. Each ChordCase row becomes one test
    // instance.
    class ChordNotes : public ::testing::TestWithParam<ChordCase> {};
}

TEST_P (ChordNotes, FollowTheChordsRules)
{
    const auto& c = GetParam();
    // Compares whole vectors, so the order of the notes and any repeated note both count. Example:
    // aug7 with a flat thirteenth, closed. The thirteenth folds from 20 down to 8 semitones, which
    // lands on 68, a note the chord already has, so 68 appears once in {60, 64, 68, 70}.
    EXPECT_EQ (makeCaseChord (c).getFinalNotes(), c.expected);
}

// Each instance is named after the row, e.g. Table/ChordNotes.FollowTheChordsRules/Major. Because
// of this, row names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Table, ChordNotes, ::testing::ValuesIn (chordCases),
                          [] (const ::testing::TestParamInfo<ChordCase>& info) { return std::string (info.param.name); });

// Sweeps 21 roots, 28 types and 21 inversions, 12,348 chords in all. Every chord must come out
// non-empty, inside 0..127 and strictly ascending.
TEST (ChordModel, NotesAreAscendingAndDistinctForEveryRootTypeAndInversion)
{
    for (const auto& root : BasicChord::names())
    {
        for (const auto& [name, intervals] : makeChordTypeTable())
        {
            for (int inversion = -10; inversion <= 10; ++inversion)
            {
                BasicChord chord;
                chord.rootNoteNo = BasicChord::rootNoteOf (root);
                chord.intervals = intervals;
                chord.inversion = inversion;
                // inversion & 3 cycles the switched-on tension through indices 0..3, negative
                // inversions included. For example, -10 & 3 is 2 and -1 & 3 is 3.
                chord.tensions[inversion & 3] = true;

                const auto notes = chord.getFinalNotes();
                // ASSERT ends the test at the first empty chord, so the loop below never reads an
                // empty vector.
                ASSERT_FALSE (notes.empty());

                for (size_t i = 0; i < notes.size(); ++i)
                {
                    EXPECT_GE (notes[i], 0);
                    EXPECT_LE (notes[i], 127);
                    // A strict less-than against the previous note checks order and distinctness
                    // at the same time.
                    if (i > 0)
                        EXPECT_LT (notes[i - 1], notes[i]) << root << " " << name << " inversion " << inversion;
                }
            }
        }
    }
}

TEST (ChordModel, CentringFollowsSinglePrecisionAndRoundsHalvesAwayFromZero)
{
    // Two notes a tritone apart (sum 126, one octave step): the number of moves is
    // (2 x centre - 126) / 12, which is exactly a half either side of 63.
    BasicChord chord;
    // The two notes are 60 and 66, whose midpoint is 63, so a centre of 63 needs no move.
    chord.rootNoteNo = 60;
    chord.intervals = { 0, 6 };           // sum 126 with two notes: g = (2c - 126) / 12
    chord.centerNoteNo = 66;              // 6 / 12 = 0.5: one move up
    // One move up lifts the lower note 60 an octave, to 72, above 66.
    EXPECT_EQ (chord.getFinalNotes(), (std::vector<int> { 66, 72 }));

    chord.centerNoteNo = 60;              // -6 / 12 = -0.5: one move down
    // One move down drops the upper note 66 an octave, to 54, below 60.
    EXPECT_EQ (chord.getFinalNotes(), (std::vector<int> { 54, 60 }));

    chord.centerNoteNo = 63;              // 0: unchanged
    EXPECT_EQ (chord.getFinalNotes(), (std::vector<int> { 60, 66 }));
}

// With the default, empty intervals, neither an inversion nor a centre produces any notes.
TEST (ChordModel, AChordWithoutIntervalsHasNoNotes)
{
    BasicChord chord;
    chord.rootNoteNo = 60;
    chord.inversion = 3;
    EXPECT_TRUE (chord.getFinalNotes().empty());

    chord.centerNoteNo = 60;
    EXPECT_TRUE (chord.getFinalNotes().empty());

    // An altered fifth or a tension alone is a chord of one note.
    chord.centerNoteNo = -1;
    chord.inversion = 0;
    chord.alteredFifth = 1;
    // A sharp fifth alone adds 8 semitones to the root: 60 + 8 = 68.
    EXPECT_EQ (chord.getFinalNotes(), (std::vector<int> { 68 }));
}

TEST (ChordModel, RootNamesInOrderWithTheirNotes)
{
    // The 21 names come in three groups of seven, A to G each time: the naturals, then the flats,
    // then the sharps.
    const juce::StringArray expected { "A", "B", "C", "D", "E", "F", "G",
                                       "Ab", "Bb", "Cb", "Db", "Eb", "Fb", "Gb",
                                       "A#", "B#", "C#", "D#", "E#", "F#", "G#" };
    EXPECT_EQ (BasicChord::names(), expected);

    // The notes match the names above, position by position. Enharmonic names share a number (Fb
    // and E are both 64). Cb sits below C, at 59, and B# above B, at 72.
    const int notes[] = { 69, 71, 60, 62, 64, 65, 67,
                          68, 70, 59, 61, 63, 64, 66,
                          70, 72, 61, 63, 65, 66, 68 };

    // Every name is looked up, so a name missing from rootNoteOf fails here, reported together
    // with that name.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (BasicChord::rootNoteOf (expected[i]), notes[i]) << expected[i];

    // Built once: every call gives the same array.
    EXPECT_EQ (&BasicChord::names(), &BasicChord::names());
}

TEST (ChordModel, ChordTypeTableHasItsTwentyEightRowsInOrder)
{
    const auto table = makeChordTypeTable();
    // ASSERT stops the test before the name list is compared if the count is wrong.
    ASSERT_EQ (table.size(), 28u);

    juce::StringArray names;
    for (const auto& row : table)
        names.add (row.first);

    EXPECT_EQ (names.joinIntoString (" "),
               "M 5 6 6/9 add2 add9 sus4 sus2 M7 M9 M13 7 9 11 13 m m6 m6/9 m7 m7-5 mM7 m9 m11 m13 dim dim7 aug aug7");

    // Finds a type's intervals by name. An unknown name gives an empty vector, which fails the
    // comparisons below instead of crashing.
    auto intervalsOf = [&table] (const juce::String& name)
    {
        for (const auto& row : table)
            if (row.first == name)
                return row.second;
        return std::vector<int>();
    };

    // M13 skips the eleventh (17 semitones), while 13 and m13 both keep it.
    EXPECT_EQ (intervalsOf ("M13"), (std::vector<int> { 0, 4, 7, 11, 14, 21 }));
    EXPECT_EQ (intervalsOf ("13"), (std::vector<int> { 0, 4, 7, 10, 14, 17, 21 }));
    EXPECT_EQ (intervalsOf ("m13"), (std::vector<int> { 0, 3, 7, 10, 14, 17, 21 }));
    EXPECT_EQ (intervalsOf ("m7-5"), (std::vector<int> { 0, 3, 6, 10 }));
    EXPECT_EQ (intervalsOf ("5"), (std::vector<int> { 0, 7 }));

    // Only the tensions bring 13, 15, 18 and 20; every type has two intervals or more.
    for (const auto& row : table)
    {
        // Every type has at least two intervals, so every chord built from the table has at least
        // two notes before any tension or altered fifth is added.
        EXPECT_GE (row.second.size(), 2u) << row.first;
        // No type interval may equal any value in tensionSemitones, so a switched-on tension is
        // never already present in the table's intervals before folding.
        for (auto semitones : row.second)
            for (auto tension : BasicChord::tensionSemitones)
                EXPECT_NE (semitones, tension) << row.first;
    }
}
