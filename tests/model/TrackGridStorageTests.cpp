// The grid stores only the cells that hold notes; these pin down what that must
// not change for its users: every cell still reads as it would in a grid of all
// cells, a note's cell stays put while other notes come and go, and nothing but
// the note operations makes or removes a note.

#include "TrackTestFixture.h"

using TrackGridStorage = TrackTest;

TEST_F (TrackGridStorage, EveryCellReadsAsInAFullGrid)
{
    auto t = makeTrack (2);
    t->setNoteRange ({ 40, 80 });
    t->setNote (0, 60, makeNote (0.6f, 240, true), false);
    t->setNote (0, 20, makeNote(), false);         // outside the range: stored, not registered
    t->setNote (7, 127, makeNote(), false);
    t->setNote (7, 0, makeNote(), false);

    const std::set<std::pair<int, int>> notes { { 0, 20 }, { 0, 60 }, { 7, 0 }, { 7, 127 } };

    const Track& readOnly = *t;
    int steps = 0;

    for (const auto& step : readOnly.grid)
    {
        ASSERT_EQ (step.size(), 128u);
        int n = 0;

        for (const auto& cell : step)
        {
            const bool expected = notes.count ({ steps, n }) != 0;
            EXPECT_EQ (cell.exists, expected) << steps << "/" << n;
            EXPECT_EQ (&cell, &readOnly.grid[(size_t) steps][(size_t) n]) << "the same cell each time";

            if (! expected)
            {
                // An empty cell has every field at its default.
                EXPECT_FALSE (cell.core.selected);
                EXPECT_FLOAT_EQ (cell.modVelocity, 1.0f);
                EXPECT_EQ (cell.modLength, 120);
                EXPECT_EQ (cell.numSubEvents, 0);
            }

            ++n;
        }

        EXPECT_EQ (n, 128);
        ++steps;
    }

    EXPECT_EQ (steps, 8);
    EXPECT_TRUE (t->grid[0][60].core.selected);
    EXPECT_EQ (t->grid[0][60].core.durationTick, 240);
}

TEST_F (TrackGridStorage, ANotesCellStaysPutWhileOtherNotesComeAndGo)
{
    auto t = makeTrack();
    t->setNote (3, 64, makeNote (0.5f), false);
    auto* cell = &t->grid[3][64];

    // Neighbours on the same step, before and after it, and a whole step cleared.
    for (int n : { 0, 63, 65, 127, 10, 100 })
        t->setNote (3, n, makeNote(), false);
    t->delNote (3, 63, false);
    t->delNote (3, 0, false);
    t->clearAll (4, 1);
    t->setNoteWOApplyModulation (3, 1, makeNote());

    EXPECT_EQ (&t->grid[3][64], cell);
    EXPECT_TRUE (cell->exists);
    EXPECT_FLOAT_EQ (cell->core.velocity, 0.5f);

    // An edit through the kept reference is an edit of the note.
    cell->core.velocity = 0.25f;
    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));
    auto* written = xml->getChildByName ("Notes")->getChildByAttribute ("NoteNo", "64");
    ASSERT_NE (written, nullptr);
    EXPECT_FLOAT_EQ ((float) written->getDoubleAttribute ("Velocity"), 0.25f);
}

TEST_F (TrackGridStorage, OnlyTheNoteOperationsMakeOrRemoveNotes)
{
    auto t = makeTrack();
    t->setNote (2, 50, makeNote(), false);

    // Writing into an empty cell through the grid makes no note, and leaves every
    // other cell (the one just read included) empty.
    auto& empty = t->grid[2][51];
    empty.exists = true;
    empty.core.selected = true;
    EXPECT_FALSE (t->grid[2][51].exists);
    EXPECT_FALSE (t->grid[5][9].core.selected);
    EXPECT_FALSE (t->grid[2][51].core.selected);
    EXPECT_EQ (t->grid.numCells(), 1u);

    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));
    EXPECT_EQ (xml->getChildByName ("Notes")->getNumChildElements(), 1);

    // A removed note leaves nothing behind: writing it again starts from the new event.
    t->delNote (2, 50, false);
    EXPECT_FALSE (t->grid[2][50].exists);
    EXPECT_EQ (t->grid.numCells(), 0u);
}

TEST_F (TrackGridStorage, ShorteningDropsEveryNoteOfTheCutStepsForGood)
{
    auto t = makeTrack (2);
    t->setNoteRange ({ 40, 80 });
    t->setNote (6, 60, makeNote(), false);
    t->setNote (6, 20, makeNote(), false);     // outside the range
    t->setNote (1, 60, makeNote(), false);

    t->setLength (1);
    ASSERT_EQ (t->grid.numCells(), 1u);

    // Growing again repeats what is left; the cut notes do not come back.
    t->setLength (2);
    EXPECT_TRUE (t->grid[1][60].exists);
    EXPECT_TRUE (t->grid[5][60].exists);
    EXPECT_FALSE (t->grid[6][60].exists);
    EXPECT_FALSE (t->grid[6][20].exists);
    EXPECT_EQ (t->grid.numCells(), 2u);
}

TEST_F (TrackGridStorage, ForEachSelectedPassesOverANoteAnEarlierCallRemoved)
{
    auto t = makeTrack();
    for (int n : { 40, 41, 42 })
        t->setNote (0, n, makeNote (0.8f, 120, true), false);

    std::vector<int> visited;
    t->forEachSelected ([&] (int step, int note, NoteEvent& cell)
    {
        visited.push_back (note);
        EXPECT_TRUE (cell.exists);

        if (note == 40)
            t->delNote (step, 41, false);
    });

    EXPECT_EQ (visited, (std::vector<int> { 40, 42 }));
}

TEST_F (TrackGridStorage, CellsOfRemovedNotesAreReusedAndAnEmptiedGridHoldsNone)
{
    auto t = makeTrack (4);

    // An editing session: the same few notes written and erased again and again.
    for (int round = 0; round < 2000; ++round)
    {
        for (int n = 0; n < 6; ++n)
            t->setNote ((round + n) % 16, 60 + n, makeNote(), false);

        for (int n = 0; n < 6; ++n)
            t->delNote ((round + n) % 16, 60 + n, false);

        t->setNote (round % 16, 40, makeNote(), false);
    }

    EXPECT_EQ (t->grid.numCells(), 16u);
    EXPECT_LE (t->grid.numCellsHeld(), 28u);

    t->clearAll (0, 16);
    EXPECT_EQ (t->grid.numCellsHeld(), 0u);
}

TEST (NoteNumberSet, ReadsAsASetOfIntsThroughAnyEdit)
{
    NoteNumberSet set;
    std::set<int> expected;
    juce::Random random (99);

    for (int i = 0; i < 5000; ++i)
    {
        const auto note = random.nextInt (130) - 1;     // -1 and 128 are no note numbers
        const auto action = random.nextInt (10);

        if (action < 6)
        {
            const auto added = set.insert (note).second;
            const bool isNote = note >= 0 && note < 128;
            EXPECT_EQ (added, isNote && expected.insert (note).second);
        }
        else if (action < 9)
        {
            EXPECT_EQ (set.erase (note), expected.erase (note));
        }
        else if (random.nextInt (20) == 0)
        {
            set.clear();
            expected.clear();
        }

        ASSERT_EQ (set, expected);
        ASSERT_EQ (set.size(), expected.size());
        ASSERT_EQ (set.empty(), expected.empty());
        ASSERT_EQ (set.count (note), expected.count (note));
        ASSERT_EQ (set.find (note) != set.end(), expected.count (note) != 0);
        ASSERT_EQ (std::vector<int> (set.begin(), set.end()), std::vector<int> (expected.begin(), expected.end()));
    }

    NoteNumberSet copy;
    copy.insert (set.begin(), set.end());
    EXPECT_EQ (copy, set);
    copy.insert (127);
    copy.insert (0);
    EXPECT_EQ (*copy.begin(), 0);
    EXPECT_EQ (std::vector<int> (copy.begin(), copy.end()).back(), 127);
}
