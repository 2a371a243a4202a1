/*
 * Checks the pure scheduling arithmetic (half-to-even rounding, beats to sample offsets, loop
 * folding and how a block continues the last one), the three-byte note messages, and the reserved
 * event list that holds pending note events timed in beats. Events are ordered by their rounded
 * sample offset at the block tempo, then by output, note-off before note-on, channel and note.
 * Insertion keeps that order and puts equivalent events in arrival order. renderToMidiBuffer walks
 * such a list once per block: it passes each due event and its offset to a callback, ages the rest
 * by the block length, and ends the notes of tracks that cannot be heard.
 */
#include "engine/EngineTestSupport.h"

using namespace enginetest;

namespace
{
    constexpr double bpm120 = 120.0;
    constexpr double rate = 48000.0;
    // 120 bpm is two beats per second, so one beat is 24000 samples.
    constexpr double oneSample = 1.0 / 24000.0;   // beats per sample at 120 bpm, 48000 Hz

    // Builds an event from a sample count so tests can state times in samples; note-ons get
    // velocity 0.8 and note-offs 0.
    ReservedEvent makeEvent (bool on, double samples, int note = 60, int channel = 1,
                             juce::MidiOutput* output = nullptr, Track* track = nullptr)
    {
        ReservedEvent e;
        e.isNoteOn = on;
        e.channel = channel;
        e.note = note;
        e.velocity = on ? 0.8f : 0.0f;
        e.time = samples * oneSample;
        e.output = output;
        e.track = track;
        return e;
    }

    // The rounded sample offsets of the list in its current order, always at 120 bpm and 48000 Hz.
    std::vector<int> offsetsOf (const ReservedEventList& list)
    {
        std::vector<int> offsets;
        for (const auto& e : list)
            offsets.push_back (beatsToSampleOffset (e.time, bpm120, rate));
        return offsets;
    }
}

//==============================================================================
TEST (SchedulingArithmetic, RoundsHalvesToTheEvenNeighbour)
{
    const struct { double in, out; } cases[] = {
        { 0.5, 0.0 }, { 1.5, 2.0 }, { 2.5, 2.0 }, { -0.5, 0.0 }, { -1.5, -2.0 },
        { 2.4999, 2.0 }, { 2.5001, 3.0 }, { 63.5, 64.0 }, { 7.0, 7.0 }
    };

    // Exact halves go to the even integer, so 0.5 gives 0 and 1.5 gives 2; values just off the
    // half round normally, as 2.4999 and 2.5001 show.
    for (const auto& c : cases)
        EXPECT_EQ (roundHalfToEven (c.in), c.out) << c.in;
}

TEST (SchedulingArithmetic, TurnsBeatsIntoSampleOffsetsAtTheBlockTempo)
{
    // At 120 bpm, 0.5 beat is a quarter second, and 0.25 * 48000 = 12000 samples; negative beats
    // give negative offsets.
    EXPECT_EQ (beatsToSampleOffset (0.5, 120.0, 48000.0), 12000);
    EXPECT_EQ (beatsToSampleOffset (-0.25, 120.0, 48000.0), -6000);
    // 1.5 samples and 2.5 samples both land on 2.
    EXPECT_EQ (beatsToSampleOffset (1.5 * oneSample, 120.0, 48000.0), 2);
    EXPECT_EQ (beatsToSampleOffset (2.5 * oneSample, 120.0, 48000.0), 2);
    // A tempo at a standstill never makes an event due and never overflows.
    EXPECT_GT (beatsToSampleOffset (0.5, 0.0, 48000.0), 100000000);
    EXPECT_EQ (beatsToSampleOffset (0.0, 0.0, 48000.0), 0);
}

TEST (SchedulingArithmetic, FoldsLoopPositionsAndDifferencesTheShortWayRound)
{
    // Positions wrap into [0, loopLength): 19.5 - 2 * 8 = 3.5 and -0.05 + 8 = 7.95.
    EXPECT_DOUBLE_EQ (foldIntoLoop (19.5, 8.0), 3.5);
    EXPECT_DOUBLE_EQ (foldIntoLoop (-0.05, 8.0), 7.95);
    EXPECT_DOUBLE_EQ (foldIntoLoop (8.0, 8.0), 0.0);

    // 0.00002 - 7.99999 is -7.99997 the long way round; taken across the loop end it is +0.00003.
    EXPECT_NEAR (foldedDifference (0.00002, 7.99999, 8.0), 0.00003, 1e-12);
    EXPECT_NEAR (foldedDifference (7.99999, 0.00002, 8.0), -0.00003, 1e-12);
    EXPECT_DOUBLE_EQ (foldedDifference (3.0, 2.0, 8.0), 1.0);
}

TEST (SchedulingArithmetic, ClassifiesHowABlockContinuesThePreviousOne)
{
    const struct { double loopPosition, expected; BlockCallType type; } cases[] = {
        { 0.0, -10000.0, BlockCallType::Jump },     // a new context
        { 7.9, -10000.0, BlockCallType::Jump },
        { 1.0, 1.0, BlockCallType::Exact },
        { 1.00005, 1.0, BlockCallType::Ahead },
        { 1.0001, 1.0, BlockCallType::Ahead },
        { 0.99995, 1.0, BlockCallType::Behind },
        { 1.0 + 1.0 / 960.0, 1.0, BlockCallType::Ahead },    // a host's rounding: a tick at 960 per beat
        { 1.0 - 1.0 / 960.0, 1.0, BlockCallType::Behind },
        { 2.0 + 1.0 / 480.0, 2.0, BlockCallType::Ahead },    // the tolerance itself
        { 1.0021, 1.0, BlockCallType::Jump },
        { 0.9979, 1.0, BlockCallType::Jump },
        { 1.5, 1.0, BlockCallType::Jump },
        { 0.00002, 7.99999, BlockCallType::Ahead },  // across the loop end
    };

    // The folded gap between the block's loop position and the expected one picks the type. Zero
    // gives Exact; up to 1/480 beat (about 0.00208) either way gives Ahead or Behind; anything
    // beyond, such as 0.0021, gives Jump, as does an expected -10000.
    for (const auto& c : cases)
        EXPECT_EQ (blockCallTypeFor (foldedDifference (c.loopPosition, c.expected, 8.0)), c.type)
            << c.loopPosition << " vs " << c.expected;
}

//==============================================================================
TEST (NoteMessages, CarryStatusChannelNoteAndRoundedVelocity)
{
    const struct { float velocity; int byte; } velocities[] = {
        { 1.0f, 127 }, { 0.5f, 64 }, { 0.002f, 0 }, { 0.0f, 0 }, { -0.3f, 0 }, { 1.7f, 127 }, { 0.7f, 89 }
    };

    for (const auto& v : velocities)
        EXPECT_EQ ((int) velocityToByte (v.velocity), v.byte) << v.velocity;

    const auto on = makeNoteOnMessage (10, 60, 1.0f);
    ASSERT_EQ (on.getRawDataSize(), 3);
    // The status byte is 0x90 plus channel - 1, so channel 10 gives 0x99; the note-off uses 0x80
    // with velocity 0.
    EXPECT_EQ (on.getRawData()[0], 0x99);
    EXPECT_EQ (on.getRawData()[1], 60);
    EXPECT_EQ (on.getRawData()[2], 127);

    const auto off = makeNoteOffMessage (10, 60);
    ASSERT_EQ (off.getRawDataSize(), 3);
    EXPECT_EQ (off.getRawData()[0], 0x89);
    EXPECT_EQ (off.getRawData()[2], 0);

    // Channels are limited to 1..16, notes to seven bits.
    EXPECT_EQ (makeNoteOnMessage (0, 60, 1.0f).getRawData()[0], 0x90);
    EXPECT_EQ (makeNoteOnMessage (17, 60, 1.0f).getRawData()[0], 0x9f);
    EXPECT_EQ (makeNoteOffMessage (1, 200).getRawData()[1], 200 & 0x7f);
}

//==============================================================================
TEST (ReservedEventOrder, SortsByOffsetThenOutputThenNoteOffFirstThenChannelThenNote)
{
    auto* lower = testsupport::fakeOutput (1);
    auto* higher = testsupport::fakeOutput (2);
    // The output key orders events by pointer value, so the test first makes sure which fake
    // output has the lower address.
    ASSERT_LT (lower, higher);

    auto comp = [] (const ReservedEvent& a, const ReservedEvent& b) { return reservedEventComp (bpm120, rate, a, b); };

    // Each check sets one key while the earlier keys tie: offset (-3 before 2), output, note-off
    // first, channel (2 before 3 even though note 70 is higher), then note.
    EXPECT_TRUE (comp (makeEvent (true, -3), makeEvent (false, 2)));         // signed offsets
    EXPECT_TRUE (comp (makeEvent (true, 5, 60, 1, lower), makeEvent (false, 5, 60, 1, higher)));
    EXPECT_TRUE (comp (makeEvent (false, 5), makeEvent (true, 5)));
    EXPECT_TRUE (comp (makeEvent (true, 5, 70, 2), makeEvent (true, 5, 60, 3)));
    EXPECT_TRUE (comp (makeEvent (true, 5, 59), makeEvent (true, 5, 60)));

    // Times that round to one sample are equivalent in every respect.
    auto a = makeEvent (true, 5);
    auto b = makeEvent (true, 5.3);
    // 5.3 samples rounds to 5, so neither event compares less than the other.
    EXPECT_FALSE (comp (a, b));
    EXPECT_FALSE (comp (b, a));
}

TEST (ReservedEventOrder, InsertionKeepsOrderAndPutsEquivalentsInArrivalOrder)
{
    ReservedEventList list (64);
    insertToRservedEventList (list, makeEvent (true, 10, 60), bpm120, rate);
    insertToRservedEventList (list, makeEvent (false, 4, 61), bpm120, rate);
    // 10.2 samples rounds to offset 10 and ties with the first event.
    insertToRservedEventList (list, makeEvent (true, 10.2, 60), bpm120, rate);
    insertToRservedEventList (list, makeEvent (false, 10, 60), bpm120, rate);

    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (offsetsOf (list), (std::vector<int> { 4, 10, 10, 10 }));
    EXPECT_FALSE (list[1].isNoteOn);                             // the note-off leads at offset 10
    EXPECT_DOUBLE_EQ (list[2].time, 10 * oneSample);             // then the note-ons as they came
    EXPECT_DOUBLE_EQ (list[3].time, 10.2 * oneSample);
}

TEST (ReservedEventOrder, NoteOnOneSampleBeforeAPendingNoteOffOfItsPitchMovesBehindIt)
{
    auto* out = testsupport::fakeOutput (1);

    struct Case { double onAt; int channel; int note; juce::MidiOutput* output; int expectedOffset; };
    const Case cases[] = {
        { 99, 1, 60, out, 100 },            // one sample before: moved behind the note-off
        { 98, 1, 60, out, 98 },             // two samples before: stays
        { 99, 2, 60, out, 99 },             // other channel
        { 99, 1, 61, out, 99 },             // other note
        { 99, 1, 60, nullptr, 99 },         // other output
    };

    for (const auto& c : cases)
    {
        ReservedEventList list (64);
        // In every case a note-off for note 60 on channel 1 of out waits at sample 100.
        insertToRservedEventList (list, makeEvent (false, 100, 60, 1, out), bpm120, rate);

        double storedTime = -1.0;
        // storedTime receives the time the note-on was finally stored at, whether it was moved or
        // not.
        insertToRservedEventList (list, makeEvent (true, c.onAt, c.note, c.channel, c.output), bpm120, rate, &storedTime);

        ASSERT_EQ (list.size(), 2u);
        const auto& noteOn = list[0].isNoteOn ? list[0] : list[1];
        // Only a note-on exactly one sample earlier on the same output, channel and note moves
        // onto the note-off's time; two samples earlier, or any other key, leaves it where it was.
        EXPECT_EQ (beatsToSampleOffset (noteOn.time, bpm120, rate), c.expectedOffset) << c.onAt;
        EXPECT_DOUBLE_EQ (storedTime, noteOn.time);

        if (c.expectedOffset == 100)
        {
            EXPECT_FALSE (list[0].isNoteOn);            // the earlier note ends first,
            EXPECT_TRUE (list[1].isNoteOn);             // then the new note starts
            EXPECT_DOUBLE_EQ (list[1].time, list[0].time);
        }
    }
}

TEST (ReservedEventOrder, StableSortLeavesEquivalentEventsInTheirOrder)
{
    ReservedEventList list (16);
    for (int i = 0; i < 6; ++i)
    {
        // The times are 30.0, 25.1, 20.2, 30.3, 25.4 and 20.5 samples, which round to 30, 25, 20,
        // 30, 25 and 20; velocity carries the index.
        auto e = makeEvent (true, 30 - 5 * (i % 3) + 0.1 * i, 60);
        e.velocity = (float) i;
        list.push_back (e);
    }

    list.sort (bpm120, rate);

    std::vector<float> order;
    for (const auto& e : list)
        order.push_back (e.velocity);

    // Offset 20 holds indices 2 and 5, offset 25 holds 1 and 4, offset 30 holds 0 and 3, each pair
    // still in its first order.
    EXPECT_EQ (order, (std::vector<float> { 2, 5, 1, 4, 0, 3 }));
}

TEST (ReservedEventList, RefusesNewEventsWhenFullAndKeepsWhatItHolds)
{
    ReservedEventList list (4);
    // Capacity equals the constructor argument.
    EXPECT_EQ (list.capacity(), 4u);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (insertToRservedEventList (list, makeEvent (i % 2 == 0, i * 10), bpm120, rate));

    EXPECT_FALSE (list.hasRoomFor (1));
    // A full list returns false and drops the new event, without growing or pushing out an older
    // one; the offsets it holds stay the same.
    EXPECT_FALSE (insertToRservedEventList (list, makeEvent (false, 1), bpm120, rate));
    EXPECT_EQ (list.size(), 4u);
    EXPECT_EQ (offsetsOf (list), (std::vector<int> { 0, 10, 20, 30 }));
}

//==============================================================================
class RenderToMidiBuffer : public ::testing::Test
{
protected:
    StubTrackDocument stub { true };
    Track track { stub, nullptr, 8, 4, 1, "T", 0 };

    struct Emitted { bool on; int offset; };
    std::vector<Emitted> emitted;

    void render (ReservedEventList& list, int blockSize = 4800, bool on = true, bool playing = true, bool flush = false)
    {
        // Records each emitted event's kind and offset; on, playing and flush come from the test,
        // and every event is rendered at 120 bpm and 48000 Hz.
        renderToMidiBuffer (list, rate, blockSize, false, on, playing, bpm120, flush, {},
                            [this] (const ReservedEvent& e, int offset) { emitted.push_back ({ e.isNoteOn, offset }); });
    }
};

TEST_F (RenderToMidiBuffer, KeepsLaterEventsAgedByOneBlockUntilTheyAreDue)
{
    ReservedEventList list (8);
    auto e = makeEvent (true, 0, 60, 1, nullptr, &track);
    e.time = 0.5;                                                   // 12000 samples at 120 bpm
    list.push_back (e);

    // Each 4800-sample block ages the event: 12000, then 7200, then 2400, which falls inside the
    // third block, so it goes out at offset 2400 and leaves the list.
    render (list);
    EXPECT_TRUE (emitted.empty());
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (beatsToSampleOffset (list[0].time, bpm120, rate), 7200);

    render (list);
    EXPECT_TRUE (emitted.empty());
    EXPECT_EQ (beatsToSampleOffset (list[0].time, bpm120, rate), 2400);

    render (list);
    ASSERT_EQ (emitted.size(), 1u);
    EXPECT_EQ (emitted[0].offset, 2400);
    EXPECT_TRUE (list.empty());
}

TEST_F (RenderToMidiBuffer, AnEventAtTheBlockLengthIsDueAtTheStartOfTheNextBlock)
{
    ReservedEventList list (8);
    list.push_back (makeEvent (false, 4800, 60, 1, nullptr, &track));

    // A 4800-sample block covers offsets 0 to 4799, so 4800 is not yet due; aged by one block, it
    // is due at 0.
    render (list);
    EXPECT_TRUE (emitted.empty());

    render (list);
    ASSERT_EQ (emitted.size(), 1u);
    EXPECT_EQ (emitted[0].offset, 0);
}

TEST_F (RenderToMidiBuffer, EmitsAnEventThatDriftedBeforeTheBlockAtOffsetZero)
{
    ReservedEventList list (8);
    list.push_back (makeEvent (false, -2, 60, 1, nullptr, &track));

    // An offset of -2 is already late; it goes out at 0 and is not dropped.
    render (list);
    ASSERT_EQ (emitted.size(), 1u);
    EXPECT_EQ (emitted[0].offset, 0);
}

TEST_F (RenderToMidiBuffer, DiscardsEverythingSilentlyWhenOffOrFlushing)
{
    // The purge of the same block has already sent every pending note-off.
    const struct { bool on, flush; } cases[] = { { false, false }, { true, true } };

    for (const auto& c : cases)
    {
        emitted.clear();
        ReservedEventList list (8);
        list.push_back (makeEvent (false, 10, 60, 1, nullptr, &track));
        list.push_back (makeEvent (true, 9000, 60, 1, nullptr, &track));

        // Not even the note-off due at 10 goes out, and both events leave the list.
        render (list, 4800, c.on, true, c.flush);
        EXPECT_TRUE (emitted.empty());
        EXPECT_TRUE (list.empty());
    }
}

TEST_F (RenderToMidiBuffer, EndsTheNotesOfTracksThatAreNotHeardAndDropsTheirNoteOns)
{
    // A track can fall silent between the block's purge and its rendering (mute
    // and solo are switched from the message thread at any time): the note it
    // sounds must still end.
    const struct { const char* name; int mute, solo, soloActive; bool detached, playing, heard; } cases[] = {
        { "Plain",              0, 0, 0, false, true,  true  },
        { "Muted",              1, 0, 0, false, true,  false },
        { "MutedButSoloed",     1, 1, 1, false, true,  true  },
        { "AnotherTrackSoloed", 0, 0, 1, false, true,  false },
        { "Soloed",             0, 1, 1, false, true,  true  },
        { "TrackGone",          0, 0, 0, true,  true,  false },
        { "Stopped",            0, 0, 0, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        emitted.clear();
        track.mute = c.mute;
        track.solo = c.solo;
        track.soloActive = c.soloActive;
        auto* owner = c.detached ? nullptr : &track;

        ReservedEventList list (8);
        list.push_back (makeEvent (false, 10, 60, 1, nullptr, owner));
        list.push_back (makeEvent (true, 20, 61, 1, nullptr, owner));
        list.push_back (makeEvent (false, 9000, 61, 1, nullptr, owner));
        // Heard cases emit the off at 10 and the on at 20 and keep the off at 9000 for a later
        // block. A muted track that is soloed while solo is active is heard. An unsoloed track
        // while solo is active, a null track and a stopped transport are not heard.
        render (list, 4800, true, c.playing);

        if (c.heard)
        {
            ASSERT_EQ (emitted.size(), 2u);
            EXPECT_EQ (emitted[0].offset, 10);
            EXPECT_EQ (emitted[1].offset, 20);
            EXPECT_EQ (list.size(), 1u);
        }
        else
        {
            // Both note-offs at once, the one not yet due too; the note-on never.
            ASSERT_EQ (emitted.size(), 2u);
            EXPECT_FALSE (emitted[0].on);
            EXPECT_FALSE (emitted[1].on);
            EXPECT_EQ (emitted[0].offset, 0);
            EXPECT_EQ (emitted[1].offset, 0);
            EXPECT_TRUE (list.empty());
        }
    }
}

TEST_F (RenderToMidiBuffer, ANoteEndedByATrackFallingSilentMidBlockEndsAfterItStarted)
{
    // The track is muted right after its note-on went out in this very block: the
    // note-off, due later, comes out where the walk is, never ahead of that note-on.
    ReservedEventList list (8);
    list.push_back (makeEvent (true, 100, 60, 1, nullptr, &track));
    list.push_back (makeEvent (false, 300, 60, 1, nullptr, &track));

    renderToMidiBuffer (list, rate, 4800, false, true, true, bpm120, false, {},
                        [this] (const ReservedEvent& e, int offset)
                        {
                            emitted.push_back ({ e.isNoteOn, offset });
                            // Muting from inside the callback silences the track right after its
                            // note-on, in the middle of the walk.
                            track.mute = 1;
                        });

    ASSERT_EQ (emitted.size(), 2u);
    EXPECT_TRUE (emitted[0].on);
    EXPECT_EQ (emitted[0].offset, 100);
    EXPECT_FALSE (emitted[1].on);
    // The pending note-off goes out at 100, the offset just emitted, rather than at 0 or at its
    // own 300.
    EXPECT_EQ (emitted[1].offset, 100);
    EXPECT_TRUE (list.empty());
}
