/*
 * Checks songlayout::relocate, which maps a play position from one song layout onto an edited one,
 * and songlayout::clampLocate. Each RelocationCase pairs a before and an after layout with a
 * position, a loop flag and the expected contentMoved, restart and target results. layoutOf builds
 * each layout as named entries placed end to end. The parameterised suite runs one test per case
 * and names it after the case's name field. The cases cover entries being removed, moved, appended
 * or replaced, and empty songs, both played once and looped.
 */
#include <gtest/gtest.h>

#include "model/SongLayout.h"

namespace
{
    // Entries named by one letter each, laid out one after another.
    songlayout::Layout layoutOf (std::initializer_list<std::pair<const char*, double>> entries)
    {
        songlayout::Layout layout;
        // Each entry starts where the previous one ends, so { a, 8 }, { b, 4 }, { c, 8 } gives
        // starts 0, 8 and 12 and a total of 20.
        double start = 0.0;

        for (const auto& [name, length] : entries)
        {
            layout.push_back ({ name, start, length });
            start += length;
        }

        return layout;
    }

    struct RelocationCase
    {
        const char* name;
        songlayout::Layout before, after;
        double position;
        bool loop;
        bool contentMoved, restart;
        // The target is only checked when a restart is expected; otherwise the value given here is
        // ignored.
        double target;
    };

    class SongRelocation : public ::testing::TestWithParam<RelocationCase> {};
}

TEST_P (SongRelocation, ThePositionFollowsWhatItPointedAt)
{
    const auto& c = GetParam();
    const auto result = songlayout::relocate (c.before, c.after, c.position, c.loop);

    EXPECT_EQ (result.contentMoved, c.contentMoved);
    EXPECT_EQ (result.restart, c.restart);

    if (c.restart)
        EXPECT_DOUBLE_EQ (result.target, c.target);
}

// Worked examples from the cases below. In the second, position 13.5 lies 1.5 into c, which starts
// at 12. Once a is removed, c starts at 4, so the target is 4 + 1.5 = 5.5. In the fourth, a looped
// position of 35 over a 16-beat song folds to 3, inside a, which still starts at 0. The target is
// therefore 3 with a restart, though no content moved. In the moved-entry case, 2 beats into a
// becomes 4 + 2 = 6 once b is placed in front of it.
INSTANTIATE_TEST_SUITE_P (
    Cases, SongRelocation,
    ::testing::Values (
        RelocationCase { "PlayingEntryRemovedGoesToTheNextEntry",
                         layoutOf ({ { "a", 8 }, { "b", 8 }, { "c", 8 } }), layoutOf ({ { "a", 8 }, { "c", 8 } }),
                         10.0, false, true, true, 8.0 },
        RelocationCase { "EntryBeforeThePositionRemovedKeepsThePlaceInTheEntry",
                         layoutOf ({ { "a", 8 }, { "b", 4 }, { "c", 8 } }), layoutOf ({ { "b", 4 }, { "c", 8 } }),
                         13.5, false, true, true, 5.5 },
        RelocationCase { "EntryAfterThePositionRemovedChangesNothingOnce",
                         layoutOf ({ { "a", 8 }, { "b", 8 } }), layoutOf ({ { "a", 8 } }),
                         3.0, false, false, false, 0.0 },
        RelocationCase { "EntryAfterThePositionRemovedRefoldsALoop",
                         layoutOf ({ { "a", 8 }, { "b", 8 } }), layoutOf ({ { "a", 8 } }),
                         35.0, true, false, true, 3.0 },
        RelocationCase { "LastEntryRemovedEndsASongPlayedOnce",
                         layoutOf ({ { "a", 8 }, { "b", 8 } }), layoutOf ({ { "a", 8 } }),
                         12.0, false, true, true, 8.0 },
        RelocationCase { "LastEntryRemovedStartsALoopAgain",
                         layoutOf ({ { "a", 8 }, { "b", 8 } }), layoutOf ({ { "a", 8 } }),
                         12.0, true, true, true, 0.0 },
        RelocationCase { "EverythingRemovedGoesBackToTheStart",
                         layoutOf ({ { "a", 8 }, { "b", 8 } }), layoutOf ({}),
                         12.0, false, true, true, 0.0 },
        RelocationCase { "ASongPlayedOnceThatHadEndedStaysPut",
                         layoutOf ({ { "a", 8 }, { "b", 8 } }), layoutOf ({ { "b", 8 } }),
                         20.0, false, false, false, 0.0 },
        RelocationCase { "AnEmptySongStaysPut",
                         layoutOf ({}), layoutOf ({ { "a", 8 } }),
                         5.0, true, false, false, 0.0 },
        RelocationCase { "AReplacedSongStaysPut",
                         layoutOf ({ { "a", 8 } }), layoutOf ({ { "x", 8 }, { "y", 8 } }),
                         5.0, false, false, false, 0.0 },
        RelocationCase { "MovedEntryTakesThePositionAlong",
                         layoutOf ({ { "a", 8 }, { "b", 4 }, { "c", 8 } }), layoutOf ({ { "b", 4 }, { "a", 8 }, { "c", 8 } }),
                         2.0, true, true, true, 6.0 },
        RelocationCase { "AppendedEntryChangesNothingOnce",
                         layoutOf ({ { "a", 8 } }), layoutOf ({ { "a", 8 }, { "b", 8 } }),
                         2.0, false, false, false, 0.0 }),
    [] (const ::testing::TestParamInfo<RelocationCase>& info) { return std::string (info.param.name); });

TEST (SongLocate, PastTheEndIsTheEndAndAnEmptySongItsStart)
{
    // A position inside the length is kept, one past it clamps to the length, and with a length of
    // 0 the position 3 clamps to 0.
    EXPECT_DOUBLE_EQ (songlayout::clampLocate (2.5, 24.0), 2.5);
    EXPECT_DOUBLE_EQ (songlayout::clampLocate (30.0, 24.0), 24.0);
    EXPECT_DOUBLE_EQ (songlayout::clampLocate (3.0, 0.0), 0.0);
}
