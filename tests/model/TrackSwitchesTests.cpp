/*
 * Tests of TrackSwitches, which write a track's mute, solo and record switches inside a pattern
 * and keep each track's soloActive flag in step with whether any track of the pattern is soloed. A
 * real document is built with three fresh tracks in its first pattern. A parameterised table then
 * checks each mute and solo transition; further tests cover the mute cell's displayed state, which
 * tracks get notified, and a track that belongs to another pattern.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "model/TrackSwitches.h"

using namespace doctest_support;

namespace
{
    struct SwitchFixture : public ::testing::Test
    {
        void SetUp() override
        {
            // The pumped messages are those the document and the added tracks post; modified is
            // reset afterwards so each test can see setSwitch set it.
            doc = std::make_unique<TempelloDocument> (true);
            pattern = doc->patterns.front();
            pattern->tracks.clear();

            for (int i = 0; i < 3; ++i)
                pattern->addTrack ({});

            pumpMessages();
            doc->modified = false;
        }

        void TearDown() override
        {
            // The pattern pointer is dropped before the document, then any messages queued by
            // teardown are pumped.
            pattern.reset();
            doc.reset();
            pumpMessages();
        }

        Track& track (int i) { return *pattern->tracks[(size_t) i]; }

        std::vector<int> soloFlags() const
        {
            std::vector<int> flags;
            for (auto& t : pattern->tracks)
                flags.push_back (t->soloActive.load());
            return flags;
        }

        std::unique_ptr<TempelloDocument> doc;
        std::shared_ptr<Pattern> pattern;
    };

    struct SwitchCase
    {
        const char* name;
        int mute, solo, otherSolo;      // this track before, and whether another track is soloed
        int column, state;
        // Expected mute and solo of track 0 afterwards, and the soloActive value all three tracks
        // should then share.
        int muteAfter, soloAfter, patternSoloAfter;
    };

    class MuteSoloTable : public SwitchFixture,
                          public ::testing::WithParamInterface<SwitchCase> {};
}

TEST_P (MuteSoloTable, WritesTheSwitchesAndThePatternSoloFlag)
{
    const auto& c = GetParam();
    track (0).mute = c.mute;
    track (0).solo = c.solo;
    track (1).solo = c.otherSolo;
    // Brings the soloActive flags in line with the hand-set switches before the switch under test
    // runs.
    TrackSwitches::updatePatternSolo (*pattern);

    TrackSwitches::setSwitch (*pattern, track (0), c.column, c.state);

    EXPECT_EQ (track (0).mute.load(), c.muteAfter);
    EXPECT_EQ (track (0).solo.load(), c.soloAfter);
    EXPECT_EQ (soloFlags(), std::vector<int> (3, c.patternSoloAfter));
    EXPECT_TRUE (doc->modified);
}

// Muting a soloed track also clears its solo, and unmuting while another track is soloed solos
// this one instead of leaving it silent and unsoloed.
INSTANTIATE_TEST_SUITE_P (Cases, MuteSoloTable, ::testing::Values (
    SwitchCase { "MuteAPlainTrack", 0, 0, 0, TrackSwitches::muteColumn, 1, 1, 0, 0 },
    SwitchCase { "MutingTheOnlySoloedTrackClearsSoloEverywhere", 0, 1, 0, TrackSwitches::muteColumn, 1, 1, 0, 0 },
    SwitchCase { "MutingOneOfTwoSoloedTracksKeepsTheFlag", 0, 1, 1, TrackSwitches::muteColumn, 1, 1, 0, 1 },
    SwitchCase { "UnmutingWhileAnotherIsSoloedSolosThisOne", 1, 0, 1, TrackSwitches::muteColumn, 0, 0, 1, 1 },
    SwitchCase { "UnmutingWithoutSoloJustUnmutes", 1, 0, 0, TrackSwitches::muteColumn, 0, 0, 0, 0 },
    SwitchCase { "SoloSetsTheFlagOnEveryTrack", 0, 0, 0, TrackSwitches::soloColumn, 1, 0, 1, 1 },
    SwitchCase { "UnsoloTheLastSoloedTrackClearsTheFlag", 0, 1, 0, TrackSwitches::soloColumn, 0, 0, 0, 0 },
    SwitchCase { "UnsoloWhileAnotherStaysSoloed", 0, 1, 1, TrackSwitches::soloColumn, 0, 0, 0, 1 }),
    [] (const ::testing::TestParamInfo<SwitchCase>& info) { return std::string (info.param.name); });

TEST_F (SwitchFixture, MuteCellShowsSoloStateFirstThenThePatternFlagThenMute)
{
    // A set solo shows 0 whatever else holds; otherwise a set pattern flag shows 1; otherwise the
    // mute value shows.
    const struct { int mute, solo, patternSolo, shown; } cases[] = {
        { 0, 0, 0, 0 }, { 1, 0, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 0 }, { 0, 1, 1, 0 },
    };

    for (const auto& c : cases)
    {
        track (0).mute = c.mute;
        track (0).solo = c.solo;
        track (0).soloActive = c.patternSolo;
        EXPECT_EQ (TrackSwitches::muteCellState (track (0)), c.shown) << c.mute << c.solo << c.patternSolo;
    }
}

TEST_F (SwitchFixture, MuteAndSoloTellEveryTrackOfThePatternRecordTellsNobody)
{
    std::vector<std::unique_ptr<TrackFlagListener>> listeners;

    for (auto& t : pattern->tracks)
    {
        listeners.push_back (std::make_unique<TrackFlagListener>());
        t->addListener (listeners.back().get());
    }

    // Record writes the switch but notifies no track.
    TrackSwitches::setSwitch (*pattern, track (1), TrackSwitches::recordColumn, 1);
    EXPECT_EQ (track (1).rec.load(), 1);

    for (auto& l : listeners)
        EXPECT_TRUE (l->flags.empty());

    // Solo notifies each track of the pattern exactly once, with SettingsChanged.
    TrackSwitches::setSwitch (*pattern, track (1), TrackSwitches::soloColumn, 1);

    for (auto& l : listeners)
        EXPECT_EQ (l->flags, std::vector<int> { Track::SettingsChanged });

    for (size_t i = 0; i < listeners.size(); ++i)
        pattern->tracks[i]->removeListener (listeners[i].get());
}

TEST_F (SwitchFixture, MutingATrackOutsideThePatternWritesNothingButRecomputesTheFlag)
{
    Pattern other (*doc, "Other");
    other.addTrack ({});
    auto& stranger = *other.tracks.front();
    track (2).solo = 1;

    // A track outside the pattern keeps mute 0, yet the pattern's flag is still recomputed from
    // track 2's solo.
    TrackSwitches::setSwitch (*pattern, stranger, TrackSwitches::muteColumn, 1);

    EXPECT_EQ (stranger.mute.load(), 0);
    EXPECT_EQ (soloFlags(), std::vector<int> (3, 1));
}
