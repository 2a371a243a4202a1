#include "TrackTestFixture.h"

#include <set>
#include <utility>

namespace
{
    using Cell = std::pair<int, int>;   // step, note

    std::set<Cell> notesOf (const Track& track)
    {
        std::set<Cell> cells;

        for (int s = 0; s < track.getNumSteps(); ++s)
            for (auto n : track.stepNoteSets[(size_t) s])
                cells.insert ({ s, n });

        return cells;
    }

    struct DivisionCase
    {
        const char* name;
        int beats;
        int from;
        std::vector<int> steps;          // note 60 on each
        int to;
        int expectedSteps;
        std::vector<int> expected;
    };

    class TrackDivisionTable : public TrackTest,
                               public ::testing::WithParamInterface<DivisionCase> {};
}

TEST_P (TrackDivisionTable, MovesEachNoteToTheNearestNewStepAndKeepsTheLengthInBeats)
{
    const auto& c = GetParam();
    Track track (doc, nullptr, c.beats, c.from, 1, "T", 0);

    for (auto s : c.steps)
        track.setNote (s, 60, makeNote(), false);

    track.changeDivision (c.to);

    EXPECT_EQ (track.subdiv, c.to);
    EXPECT_EQ (track.getNumSteps(), c.expectedSteps);

    std::set<Cell> expected;
    for (auto s : c.expected)
        expected.insert ({ s, 60 });

    EXPECT_EQ (notesOf (track), expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, TrackDivisionTable, ::testing::Values (
    DivisionCase { "FourToThree", 8, 4, { 0, 8, 16, 24 }, 3, 24, { 0, 6, 12, 18 } },
    DivisionCase { "FourToTwo", 8, 4, { 0, 8, 16, 24 }, 2, 16, { 0, 4, 8, 12 } },
    // 0.75 rounds to 1, 1.5 (half) away from zero to 2, 2.25 to 2 as well.
    DivisionCase { "QuarterStepsRoundHalfAway", 8, 4, { 1, 2 }, 3, 24, { 1, 2 } },
    DivisionCase { "CollisionKeepsOneNote", 8, 4, { 2, 3 }, 3, 24, { 2 } },
    // The last step of the bar rounds up past the end and wraps to the start.
    DivisionCase { "LastStepWrapsToTheStart", 2, 4, { 7 }, 2, 4, { 0 } },
    DivisionCase { "SameDivisionKeepsEveryNote", 2, 4, { 0, 3, 5 }, 4, 8, { 0, 3, 5 } },
    DivisionCase { "OneToTen", 2, 1, { 1 }, 10, 20, { 10 } }),
    [] (const ::testing::TestParamInfo<DivisionCase>& info) { return std::string (info.param.name); });

TEST_F (TrackTest, DivisionChangeLetsTheLaterOfTwoCollidingNotesWin)
{
    Track track (doc, nullptr, 8, 4, 1, "T", 0);
    track.setNote (2, 60, makeNote (0.2f), false);
    track.setNote (3, 60, makeNote (0.9f), false);
    track.setNote (3, 64, makeNote (0.5f), false);

    track.changeDivision (3);

    ASSERT_TRUE (track.grid[2][60].exists);
    EXPECT_FLOAT_EQ (track.grid[2][60].core.velocity, 0.9f);
    EXPECT_TRUE (track.grid[2][64].exists);
    EXPECT_EQ (track.trackNoteSet, (std::set<int> { 60, 64 }));
}

TEST_F (TrackTest, DivisionChangeKeepsWholeBeatsWrapsTheRemainderAndLeavesNotesOutsideTheRange)
{
    // Ten steps at four a beat: two whole beats and a remainder of two steps, whose
    // notes wrap round like any other past the end.
    Track track (doc, nullptr, 2, 4, 1, "T", 0);
    track.grid.resize (10);
    track.stepNoteSets.resize (10);
    track.setNote (1, 60, makeNote(), false);
    track.setNote (9, 62, makeNote(), false);

    // A cell left behind by a narrower note range is not listed and not carried over.
    track.setNote (4, 30, makeNote(), false);
    track.setNoteRange ({ 40, 127 });

    track.changeDivision (2);

    EXPECT_EQ (track.getNumSteps(), 4);
    EXPECT_EQ (notesOf (track), (std::set<Cell> { { 1, 60 }, { 1, 62 } }));     // 0.5 -> 1; 4.5 -> 5 -> 1
    EXPECT_FALSE (track.grid[2][30].exists);
}

TEST_F (TrackTest, DivisionChangeRendersTheMovedNotes)
{
    Track track (doc, nullptr, 2, 4, 1, "T", 0);
    track.setNote (4, 60, makeNote(), false);

    track.changeDivision (2);

    ASSERT_EQ (track.finalNoteEvents.size(), 1u);
    EXPECT_DOUBLE_EQ (track.finalNoteEvents.begin()->first, 1.0);      // still on beat 1
}

TEST_F (TrackTest, DivisionChangeStaysWithinTheStepLimitAndSurvivesATrackWithoutAWholeBeat)
{
    // The longest track at one step a beat would ask for ten times the limit at ten.
    Track longest (doc, nullptr, Track::maxSteps, 1, 1, "L", 0);
    longest.setNote (Track::maxSteps - 1, 60, makeNote(), false);
    longest.changeDivision (10);
    EXPECT_EQ (longest.getNumSteps(), Track::maxSteps);
    EXPECT_EQ (longest.subdiv, 10);

    // Three steps at four a beat hold no whole beat: there is nowhere to put the
    // notes, and nothing is divided by the empty grid.
    Track shortTrack (doc, nullptr, 1, 4, 1, "S", 0);
    shortTrack.grid.resize (3);
    shortTrack.stepNoteSets.resize (3);
    shortTrack.setNote (2, 60, makeNote(), false);
    shortTrack.changeDivision (2);
    EXPECT_TRUE (notesOf (shortTrack).empty());
    EXPECT_EQ (shortTrack.subdiv, 2);
}
