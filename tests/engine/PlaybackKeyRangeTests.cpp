// The shortcuts a block takes past tracks with nothing near the play position:
// the key range each track publishes for it, and the folded window the tracks
// of one pattern or song share.

#include "engine/EngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace enginetest;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double tempo = 120.0;

    // One Exact block of a track on its own, from position for the given beats.
    void playBlock (Track& track, SchedulingContext& context, ReservedEventList& events, double position,
                    double beats, double loopLength)
    {
        const auto samples = (int) std::lround (beats * 60.0 / tempo * sampleRate);
        track.processBlock (BlockCallType::Exact, true, true, false, true, sampleRate, position, tempo, 0.0,
                            loopLength, false, samples, {}, false, context, events);
    }

    int countNoteOns (const ReservedEventList& events)
    {
        return (int) std::count_if (events.begin(), events.end(), [] (const ReservedEvent& e) { return e.isNoteOn; });
    }

    void expectRangeOfRenderedNotes (Track& track)
    {
        double first = 0.0, last = 0.0;
        ASSERT_TRUE (track.loadRenderedKeyRange (first, last));

        if (track.finalNoteEvents.empty())
        {
            EXPECT_EQ (first, std::numeric_limits<double>::infinity());
            EXPECT_EQ (last, -std::numeric_limits<double>::infinity());
            return;
        }

        EXPECT_EQ (first, track.finalNoteEvents.begin()->first);
        EXPECT_EQ (last, track.finalNoteEvents.rbegin()->first);
    }
}

TEST (PlaybackKeyRange, PublishedRangeFollowsEveryChangeOfTheRenderedNotes)
{
    StubTrackDocument stub { true };
    Track track { stub, nullptr, 4, 4, 1, "Range", 0 };

    expectRangeOfRenderedNotes (track);

    track.setNote (2, 60, makeCoreNote (0.8f, 240), false);
    expectRangeOfRenderedNotes (track);

    track.setNote (9, 62, makeCoreNote (0.8f, 240), false);
    expectRangeOfRenderedNotes (track);

    // Sub-notes made in place reach past the last note there was.
    const auto lastBefore = track.finalNoteEvents.rbegin()->first;
    track.nextDivison (9, 62);
    expectRangeOfRenderedNotes (track);
    EXPECT_GT (track.finalNoteEvents.rbegin()->first, lastBefore);

    track.delNote (2, 60, false);
    expectRangeOfRenderedNotes (track);

    track.setLength (8);
    expectRangeOfRenderedNotes (track);

    track.clearAll (0, track.getNumSteps());
    ASSERT_TRUE (track.finalNoteEvents.empty());
    expectRangeOfRenderedNotes (track);
}

TEST (PlaybackKeyRange, SubNoteAddedPastTheLastNoteWhilePlayingIsScheduled)
{
    StubTrackDocument stub { true };
    Track track { stub, nullptr, 4, 4, 1, "Range", 0 };
    SchedulingContext context;
    ReservedEventList events { 64 };

    // One note at 2.25 beats, played; its second sub-note will start at 2.375
    // (and plays because the first one did).
    track.setNote (9, 62, makeCoreNote (0.8f, 240), false);

    playBlock (track, context, events, 2.2, 0.1, 4.0);
    ASSERT_EQ (countNoteOns (events), 1);

    playBlock (track, context, events, 2.3, 0.1, 4.0);
    ASSERT_EQ (countNoteOns (events), 1);

    track.nextDivison (9, 62);

    playBlock (track, context, events, 2.3, 0.1, 4.0);
    EXPECT_EQ (countNoteOns (events), 2);
}

TEST (PlaybackKeyRange, TracksOfDifferentLengthsSharingAContextFoldTheWindowIntoTheirOwnLoop)
{
    StubTrackDocument stub { true };
    Track eightBeats { stub, nullptr, 8, 4, 1, "Eight", 0 };
    Track twoBeats { stub, nullptr, 2, 4, 1, "Two", 1 };

    // At position 7 the eight-beat track is at its note on 7.0, the two-beat
    // track at its note on 1.0: further apart than a loop.
    eightBeats.setNote (28, 60, makeCoreNote (0.8f, 120), false);
    twoBeats.setNote (4, 70, makeCoreNote (0.8f, 120), false);

    SchedulingContext shared;

    for (int order = 0; order < 2; ++order)
    {
        ReservedEventList events { 64 };

        if (order == 0)
        {
            playBlock (eightBeats, shared, events, 7.0, 0.05, 8.0);
            playBlock (twoBeats, shared, events, 7.0, 0.05, 2.0);
        }
        else
        {
            playBlock (twoBeats, shared, events, 7.0, 0.05, 2.0);
            playBlock (eightBeats, shared, events, 7.0, 0.05, 8.0);
        }

        std::vector<int> notes;
        for (const auto& e : events)
            if (e.isNoteOn)
                notes.push_back (e.note);

        std::sort (notes.begin(), notes.end());
        EXPECT_EQ (notes, (std::vector<int> { 60, 70 })) << "order " << order;
    }
}
