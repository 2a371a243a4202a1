/*
 * Checks DefaultTimingGenerator: its two preset tables, its defaults, the weighted division draw,
 * and generate(). generate() turns one step index and a note list into a GeneratedStep. It reads
 * the arpeggio column for the step and folds each set row through the note list into a MIDI note.
 * It takes the step's length from the duration pattern, and a silent duration or an all-zero
 * weight list yields the empty result. The helpers build patterns and note lists so each case can
 * be traced by hand.
 */
#include "engine/Generator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // Collects the rows whose cell is nonzero in one column, so a case can name its expected rows
    // as a set and ignore velocity; the column must be inside the pattern's grid.
    std::set<int> rowsOn (const ArpegioPattern& pattern, int column)
    {
        std::set<int> rows;
        const auto& cells = pattern.cells[(size_t) column];
        for (size_t row = 0; row < cells.size(); ++row)
            if (cells[row] != 0)
                rows.insert ((int) row);
        return rows;
    }

    // A note list laid out like the arpeggiator's: row i maps straight onto entry i.
    std::vector<int> sixteenNotesFrom (int lowest)
    {
        std::vector<int> notes;
        for (int i = 0; i < 16; ++i)
            notes.push_back (lowest + i);
        return notes;
    }

    // Sets the same row to 127 in every column, so whichever column a step lands on, the generator
    // reads exactly that one row.
    ArpegioPattern singleRow (int row)
    {
        ArpegioPattern pattern;
        for (auto& column : pattern.cells)
            column[(size_t) row] = 127;
        return pattern;
    }

    // Like singleRow but for several rows; the order given does not matter, since each row only
    // sets its own cell.
    ArpegioPattern rowsInEveryColumn (std::initializer_list<int> rows)
    {
        ArpegioPattern pattern;
        for (auto& column : pattern.cells)
            for (auto row : rows)
                column[(size_t) row] = 127;
        return pattern;
    }

    // Eight division weights with all the weight on one division, so every draw picks it whatever
    // the random value.
    std::vector<double> onlyWeight (int division)
    {
        std::vector<double> weights (8, 0.0);
        weights[(size_t) division] = 1.0;
        return weights;
    }

    // The all-zero result of a silent step: division 0 and no notes, with ssDivMethod still true
    // and octaveUnison false even when the generator's own flag is set.
    void expectEmpty (const GeneratedStep& step)
    {
        EXPECT_EQ (step.substepDiv, 0);
        EXPECT_TRUE (step.ssDivMethod);
        EXPECT_TRUE (step.notes.empty());
        EXPECT_FALSE (step.octaveUnison);
        EXPECT_EQ (step.lengthSteps, 0.0);
    }
}

//==============================================================================
TEST (GeneratorPatterns, NewPatternsAreEmptyAndFullLength)
{
    ArpegioPattern arpeggio;
    ASSERT_EQ (arpeggio.cells.size(), 16u);
    for (const auto& column : arpeggio.cells)
        EXPECT_EQ (column, std::vector<int> (16, 0));
    EXPECT_EQ (arpeggio.length, 16);

    DurationPattern duration;
    EXPECT_EQ (duration.durations, std::vector<double> (16, 0.0));
}

// Presets are held by value, so editing a copy leaves the stored preset all zero with length 16.
TEST (GeneratorPatterns, CopiesAreIndependent)
{
    DefaultTimingGenerator generator;
    auto copy = generator.arpeggioPresets[3];
    copy.cells[0][0] = 127;
    copy.length = 5;

    EXPECT_EQ (generator.arpeggioPresets[3].cells[0][0], 0);
    EXPECT_EQ (generator.arpeggioPresets[3].length, 16);
}

//==============================================================================
TEST (GeneratorConstruction, StartsWithDefaultsAndFirstPresets)
{
    // The three callbacks test false until a caller sets them, only division 1 has weight, and the
    // active arpeggio and duration patterns start as copies of the first preset of each table.
    DefaultTimingGenerator generator;

    EXPECT_FALSE (generator.getBaseNote);
    EXPECT_FALSE (generator.getNoteList);
    EXPECT_FALSE (generator.onPutSequence);
    EXPECT_EQ (generator.baseNote, 63);
    EXPECT_EQ (generator.divisionWeights, (std::vector<double> { 0, 1, 0, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE (generator.octaveUnison);
    EXPECT_EQ (generator.insertPosition, 1);
    EXPECT_EQ (generator.insertBeats, -1);
    EXPECT_TRUE (generator.clearBeforeInsertion);
    EXPECT_TRUE (generator.forwardPlayheadAfterInsertion);

    ASSERT_EQ (generator.arpeggioPresets.size(), 49u);
    ASSERT_EQ (generator.durationPresets.size(), 10u);
    EXPECT_EQ (generator.arpeggio.cells, generator.arpeggioPresets[0].cells);
    EXPECT_EQ (generator.arpeggio.length, 16);
    EXPECT_EQ (generator.duration.durations, generator.durationPresets[0].durations);
}

// Across all 49 presets every cell is either off or full velocity 127, and no figure is shorter
// than 16 columns.
TEST (GeneratorPresets, EveryArpeggioPresetIsFullLengthAndWrites127)
{
    DefaultTimingGenerator generator;

    for (size_t i = 0; i < generator.arpeggioPresets.size(); ++i)
    {
        const auto& preset = generator.arpeggioPresets[i];
        EXPECT_EQ (preset.length, 16) << "preset " << i;
        ASSERT_EQ (preset.cells.size(), 16u) << "preset " << i;

        for (const auto& column : preset.cells)
        {
            ASSERT_EQ (column.size(), 16u) << "preset " << i;
            for (auto cell : column)
                EXPECT_TRUE (cell == 0 || cell == 127) << "preset " << i;
        }
    }
}

TEST (GeneratorPresets, ArpeggioPresetsSetTheExpectedRows)
{
    struct Case { int preset; int column; std::set<int> rows; };

    // Presets group by index: 0 to 15 climb through index + 1 rows, 16 to 30 descend through index
    // − 14 rows, 31 to 44 sound rising and falling lines together over index − 28 rows, and 45 to
    // 48 hold blocks of 3 to 6 rows, all centred near row 8, for example five descending rows run
    // 10 down to 6.
    const Case cases[] = {
        // up, one note: row 8 throughout
        { 0, 0, { 8 } }, { 0, 9, { 8 } }, { 0, 15, { 8 } },
        // up, two notes: rows 7, 8
        { 1, 0, { 7 } }, { 1, 1, { 8 } }, { 1, 14, { 7 } },
        // up, three notes: rows 7..9
        { 2, 0, { 7 } }, { 2, 2, { 9 } }, { 2, 3, { 7 } },
        // up, sixteen notes climbs through every row
        { 15, 0, { 0 } }, { 15, 7, { 7 } }, { 15, 15, { 15 } },
        // down, two notes: row 8 in even columns, row 7 in odd ones
        { 16, 0, { 8 } }, { 16, 1, { 7 } }, { 16, 10, { 8 } }, { 16, 15, { 7 } },
        // down, five notes: rows 10..6
        { 19, 0, { 10 } }, { 19, 4, { 6 } }, { 19, 5, { 10 } },
        // down, sixteen notes
        { 30, 0, { 15 } }, { 30, 15, { 0 } },
        // up and down together, three notes
        { 31, 0, { 7, 9 } }, { 31, 1, { 8 } }, { 31, 2, { 7, 9 } },
        // up and down together, four notes: rows 6..9
        { 32, 0, { 6, 9 } }, { 32, 1, { 7, 8 } }, { 32, 4, { 6, 9 } },
        // up and down together, sixteen notes
        { 44, 0, { 0, 15 } }, { 44, 7, { 7, 8 } },
        // blocks
        { 45, 0, { 7, 8, 9 } }, { 45, 11, { 7, 8, 9 } },
        { 46, 3, { 6, 7, 8, 9 } },
        { 47, 5, { 6, 7, 8, 9, 10 } },
        { 48, 15, { 5, 6, 7, 8, 9, 10 } },
    };

    DefaultTimingGenerator generator;

    for (const auto& c : cases)
        EXPECT_EQ (rowsOn (generator.arpeggioPresets[(size_t) c.preset], c.column), c.rows)
            << "preset " << c.preset << " column " << c.column;
}

TEST (GeneratorPresets, DurationPresetsLayTheirMotifsEndToEnd)
{
    // Each preset repeats a short motif cut off at 16 steps, with each note's value followed by
    // zeros for the steps it covers; preset 9 places 4, 3, 2, 3 over twelve steps and then the
    // first 4 of a second pass.
    const std::vector<std::vector<double>> expected = {
        { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
        { 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0 },
        { 3, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 3 },
        { 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0 },
        { 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1 },
        { 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2 },
        { 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0 },
        { 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1 },
        { 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1 },
        { 4, 0, 0, 0, 3, 0, 0, 2, 0, 3, 0, 0, 4, 0, 0, 0 },
    };

    DefaultTimingGenerator generator;
    ASSERT_EQ (generator.durationPresets.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (generator.durationPresets[i].durations, expected[i]) << "preset " << i;
}

//==============================================================================
TEST (GeneratorDivision, PicksTheFirstIndexWhoseRunningSumExceedsTheDraw)
{
    struct Case { std::vector<double> weights; double u; int expected; };

    // The draw behaves as if scaled by the weight total: with weights 1 and 1 and u = 0.5 the
    // threshold is 1.0, the first running sum 1 does not exceed it, so index 1 wins; with only
    // 0.25 at index 7 and u = 0.3 the threshold 0.075 is first passed at index 7.
    const Case cases[] = {
        { { 0, 1, 0, 0, 0, 0, 0, 0 }, 0.0, 1 },
        { { 0, 1, 0, 0, 0, 0, 0, 0 }, 0.999, 1 },
        { { 1, 1, 0, 0, 0, 0, 0, 0 }, 0.49, 0 },
        { { 1, 1, 0, 0, 0, 0, 0, 0 }, 0.5, 1 },
        { { 0.5, 0, 0.5, 0, 0, 0, 0, 0 }, 0.6, 2 },
        { { 0, 0, 1, 0, 0, 0, 0, 0 }, 0.0, 2 },       // a zero weight is never drawn, even at u = 0
        { { 0, 0, 0, 0, 0, 0, 0, 0.25 }, 0.3, 7 },
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, 0.3, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DefaultTimingGenerator::pickDivision (c.weights, c.u), c.expected) << "u " << c.u;
}

//==============================================================================
TEST (GeneratorGenerate, NewGeneratorPlaysTheBaseRowForOneStepAtEveryStep)
{
    DefaultTimingGenerator generator;
    const auto notes = sixteenNotesFrom (52);   // entry 8 is 60

    // Default weights draw only division 1, preset 0 holds row 8 in every column and duration
    // preset 0 is all ones, so every step, even past the 16 columns, gives the same result.
    for (int step = 0; step < 40; ++step)
    {
        const auto result = generator.generate (step, notes);
        EXPECT_EQ (result.substepDiv, 1) << "step " << step;
        EXPECT_TRUE (result.ssDivMethod);
        EXPECT_EQ (result.notes, std::vector<int> { 60 }) << "step " << step;
        EXPECT_FALSE (result.octaveUnison);
        EXPECT_EQ (result.lengthSteps, 1.0);
    }
}

TEST (GeneratorGenerate, AllWeightsZeroOrSilentStepGiveTheEmptyResult)
{
    DefaultTimingGenerator generator;
    generator.octaveUnison = true;
    const auto notes = sixteenNotesFrom (52);

    // With no weight anywhere pickDivision returns -1, and generate returns the empty result
    // instead of a division.
    generator.divisionWeights.assign (8, 0.0);
    expectEmpty (generator.generate (0, notes));

    generator.divisionWeights = onlyWeight (1);
    generator.duration = generator.durationPresets[1];   // 2 at even steps, silent at odd ones
    // Step 17 reads duration entry 17 mod 16 = 1, which is 0 just like step 1.
    expectEmpty (generator.generate (1, notes));
    expectEmpty (generator.generate (17, notes));

    // Step 2 reads a 2 from the duration preset, and a sounding step carries the generator's
    // octaveUnison flag.
    const auto sounding = generator.generate (2, notes);
    EXPECT_EQ (sounding.lengthSteps, 2.0);
    EXPECT_TRUE (sounding.octaveUnison);
}

TEST (GeneratorGenerate, SingleWeightDecidesTheDivision)
{
    DefaultTimingGenerator generator;
    const auto notes = sixteenNotesFrom (52);

    for (int division = 0; division < 8; ++division)
    {
        generator.divisionWeights = onlyWeight (division);

        for (int step = 0; step < 4; ++step)
        {
            const auto result = generator.generate (step, notes);
            EXPECT_EQ (result.substepDiv, division);
            // division 0 still carries its notes; the writer decides to skip it
            EXPECT_EQ (result.notes, std::vector<int> { 60 });
        }
    }
}

TEST (GeneratorGenerate, RowsFoldThroughShortListsIntoOtherOctaves)
{
    struct Case { std::vector<int> list; int row; std::vector<int> expected; };

    // The cases fit row r reading list entry r − 8 + size / 2, each wrap past an end of the list
    // shifting an octave: for {60, 64, 67}, row 15 gives index 8, entry 2 two wraps up, 67 + 24 =
    // 91, and row 0 gives index −7, entry 2 three wraps down, 67 − 36 = 31.
    const Case cases[] = {
        { { 60, 64, 67 }, 8, { 64 } },
        { { 60, 64, 67 }, 10, { 72 } },      // one octave up
        { { 60, 64, 67 }, 5, { 52 } },       // one octave down
        { { 60, 64, 67 }, 15, { 91 } },      // two octaves up
        { { 60, 64, 67 }, 0, { 31 } },       // three octaves down
        { { 60 }, 7, { 48 } },
        { { 60 }, 11, { 96 } },
        { { 0, 12, 24 }, 0, {} },            // folds below 0: skipped
        { { 110, 120, 127 }, 12, {} },       // folds above 127: skipped
        { { 127, 128, 129 }, 9, {} },        // list entries above 127 give nothing
        { { -2, -1, 0 }, 7, {} },
    };

    DefaultTimingGenerator generator;

    for (const auto& c : cases)
    {
        // One generator serves every case because each case replaces the whole arpeggio.
        generator.arpeggio = singleRow (c.row);
        EXPECT_EQ (generator.generate (0, c.list).notes, c.expected) << "row " << c.row;
    }
}

TEST (GeneratorGenerate, OuterRowsFallSilentNearTheTopOfTheRange)
{
    DefaultTimingGenerator generator;
    generator.arpeggio = generator.arpeggioPresets[15];   // row c in column c
    const auto notes = sixteenNotesFrom (117);            // 117..132

    // Step c reads row c, list entry c, so steps 11 to 15 land on 128 to 132 and give no notes
    // while the division stays 1.
    for (int step = 0; step < 16; ++step)
    {
        const auto expectedNote = 117 + step;
        const auto result = generator.generate (step, notes);
        EXPECT_EQ (result.substepDiv, 1);

        if (expectedNote <= 127)
            EXPECT_EQ (result.notes, std::vector<int> { expectedNote }) << "step " << step;
        else
            EXPECT_TRUE (result.notes.empty()) << "step " << step;
    }
}

TEST (GeneratorGenerate, NotesComeOutAscendingWithDuplicatesKept)
{
    DefaultTimingGenerator generator;
    generator.arpeggio = rowsInEveryColumn ({ 8, 6, 7 });

    // row 8 -> 72, row 7 -> 60, row 6 -> 60 an octave down from the top entry
    EXPECT_EQ (generator.generate (0, { 60, 72 }).notes, (std::vector<int> { 60, 60, 72 }));
}

TEST (GeneratorGenerate, OctaveUnisonAddsTheCopyOnlyUpTo115)
{
    struct Case { int note; std::vector<int> expected; };

    // Step 3 on the base row reads entry 8, which sixteenNotesFrom (note − 8) makes equal to note;
    // the octave copy is added only when it stays at or below 127, so 115 gets 127 and 116 gets
    // none.
    const Case cases[] = {
        { 60, { 60, 72 } },
        { 110, { 110, 122 } },
        { 115, { 115, 127 } },
        { 116, { 116 } },
        { 127, { 127 } },
    };

    DefaultTimingGenerator generator;
    generator.octaveUnison = true;

    for (const auto& c : cases)
    {
        const auto result = generator.generate (3, sixteenNotesFrom (c.note - 8));
        EXPECT_EQ (result.notes, c.expected) << "note " << c.note;
        EXPECT_TRUE (result.octaveUnison);
    }
}

TEST (GeneratorGenerate, OctaveUnisonCopiesAreSortedWithTheFigure)
{
    DefaultTimingGenerator generator;
    generator.octaveUnison = true;
    // Rows 8 and 9 give 60 and 61, and the result lists them with their copies 72 and 73 in
    // ascending order.
    generator.arpeggio = rowsInEveryColumn ({ 8, 9 });

    EXPECT_EQ (generator.generate (0, sixteenNotesFrom (52)).notes, (std::vector<int> { 60, 61, 72, 73 }));
}

TEST (GeneratorGenerate, ShortFigureRepeatsIndependentlyOfTheDurations)
{
    DefaultTimingGenerator generator;
    generator.arpeggio = generator.arpeggioPresets[15];   // row c in column c
    generator.arpeggio.length = 12;
    generator.duration = generator.durationPresets[4];    // 1, 2, 0, 1, 2, 0, ...
    const auto notes = sixteenNotesFrom (40);             // entry i is 40 + i

    struct Case { int step; std::vector<int> notes; double length; };

    // The figure wraps at its length 12 and the durations at 16: step 28 reads column 28 mod 12 =
    // 4, note 44, and duration entry 28 mod 16 = 12, which is 1.
    const Case cases[] = {
        { 0, { 40 }, 1.0 },
        { 1, { 41 }, 2.0 },
        { 12, { 40 }, 1.0 },     // figure column 0 again, duration entry 12
        { 13, { 41 }, 2.0 },
        { 15, { 43 }, 1.0 },
        { 16, { 44 }, 1.0 },     // durations start over, figure is in its second round
        { 28, { 44 }, 1.0 },
    };

    for (const auto& c : cases)
    {
        const auto result = generator.generate (c.step, notes);
        EXPECT_EQ (result.notes, c.notes) << "step " << c.step;
        EXPECT_EQ (result.lengthSteps, c.length) << "step " << c.step;
    }

    // Steps 14 and 24 hit duration entries 14 and 8, both 0, so they are silent whatever the
    // figure holds.
    expectEmpty (generator.generate (14, notes));
    expectEmpty (generator.generate (24, notes));
}

TEST (GeneratorGenerate, FractionalDurationsPassThrough)
{
    DefaultTimingGenerator generator;
    // A negative duration counts as silence, while a fraction is returned as given.
    generator.duration.durations[5] = 0.5;
    generator.duration.durations[6] = -1.0;

    EXPECT_EQ (generator.generate (5, sixteenNotesFrom (52)).lengthSteps, 0.5);
    expectEmpty (generator.generate (6, sixteenNotesFrom (52)));
}

TEST (GeneratorGenerate, EmptyNoteListGivesNoNotes)
{
    DefaultTimingGenerator generator;
    // Even with no list the division is still drawn; only the notes are missing.
    const auto result = generator.generate (0, {});

    EXPECT_EQ (result.substepDiv, 1);
    EXPECT_TRUE (result.notes.empty());
}

TEST (GeneratorGenerate, OutOfRangeStepAndLengthStayInsideTheGrid)
{
    DefaultTimingGenerator generator;
    generator.arpeggio = generator.arpeggioPresets[15];
    const auto notes = sixteenNotesFrom (40);

    // Step −1 lands on column 15, row 15, entry 55, so a negative step wraps from the end of the
    // figure.
    EXPECT_EQ (generator.generate (-1, notes).notes, std::vector<int> { 55 });

    // A length of 0 still reads a column, here column 0, and a length of 40 reads step 5 as column
    // 5, within the 16 columns.
    generator.arpeggio.length = 0;
    EXPECT_EQ (generator.generate (5, notes).notes, std::vector<int> { 40 });

    generator.arpeggio.length = 40;
    EXPECT_EQ (generator.generate (5, notes).notes, std::vector<int> { 45 });
}
