/*
 * Drives a Track's recording path one audio block at a time through processBlock, then checks what
 * reaches the grid and what exportMIDI writes. A note-on is held in the rec state with its start
 * and velocity. The matching note-off, or a note-on of velocity zero, finishes the note, which is
 * then placed on the nearest step with its length in ticks. Grid writes wait for
 * handleUpdateNowIfNeeded on the message thread, so each test calls it before looking at the grid.
 * A note is taken only when the track is armed, targeted and the record switch is on.
 */
#include "engine/EngineTestSupport.h"

using namespace enginetest;

namespace
{
    // Keeps every flag the track passes to its listeners, in arrival order, so a test can compare
    // the whole sequence at once.
    class Flags : public TrackInfoUpdateListener
    {
    public:
        void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
        std::vector<int> flags;
    };
}

//==============================================================================
class Recording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Arms the track; the case table further down shows that with rec at 0 no note is held.
        track.rec = 1;
    }

    // One block of Track::processBlock as the scheduler calls it.
    void block (double position, const juce::MidiBuffer& input, double bpm = 120.0, int blockSize = 4800,
                bool recordTarget = true, bool recording = true, bool flush = false,
                double offset = 0.0, double loopLength = 8.0)
    {
        // Every call is an Exact block at 48000 Hz, so a 4800-sample block spans 0.2 beat at 120
        // bpm; offset and loopLength describe the song entry that holds the track.
        track.processBlock (BlockCallType::Exact, true, true, recordTarget, true, 48000.0, position, bpm, offset,
                            loopLength, recording, blockSize, input, flush, context, events);
    }

    static juce::MidiBuffer inputWith (const juce::MidiMessage& message, int samplePosition = 0)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent (message, samplePosition);
        return buffer;
    }

    StubTrackDocument stub { true };
    Track track { stub, nullptr, 8, 4, 1, "Rec", 0 };
    SchedulingContext context;
    ReservedEventList events { 64 };
};

TEST_F (Recording, StandaloneSubtractsOneBlockAndTheOutputDelayFromTheStart)
{
    stub.plugin = false;

    // 120 bpm, 48000 Hz, 4800-sample blocks: one block plus 200 ms is 0.6 beat.
    block (10.0, inputWith (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    // The held start is in song beats with that latency already taken off, and the velocity is
    // scaled to 0..1 by 127.
    EXPECT_NEAR (track.rec.state()->held[60].start, 9.4, 1e-12);
    EXPECT_FLOAT_EQ (track.rec.state()->held[60].velocity, 100.0f / 127.0f);
}

TEST_F (Recording, FinishedNoteLandsOnTheNearestStepWithItsLengthInTicks)
{
    Flags listener;
    track.addListener (&listener);

    // With the plugin stub the start stays 0.98; at four steps per beat that is 3.92, which rounds
    // to step 4.
    block (0.98, inputWith (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 127)));
    block (1.48, inputWith (juce::MidiMessage::noteOff (3, 60, (juce::uint8) 64)));

    // The grid is written on the message thread, with the listeners told.
    EXPECT_FALSE (track.grid[4][60].exists);
    track.handleUpdateNowIfNeeded();

    ASSERT_TRUE (track.grid[4][60].exists);
    const auto& core = track.grid[4][60].core;
    // 1.48 - 0.98 = 0.5 beat gives 480 ticks, that is 960 per beat.
    EXPECT_EQ (core.durationTick, 480);
    EXPECT_FLOAT_EQ (core.velocity, 1.0f);
    EXPECT_EQ (core.substepDiv, 1);
    EXPECT_FLOAT_EQ (core.probability, 1.0f);
    EXPECT_FALSE (core.selected);
    // The note-off clears the held slot, so its velocity reads zero again.
    EXPECT_EQ (track.rec.state()->held[60].velocity, 0.0f);
    // One commit gives exactly one notification, carrying flag 2.
    EXPECT_EQ (listener.flags, (std::vector<int> { 2 }));
    EXPECT_EQ (stub.touches, 0) << "recording leaves the modified flag alone";
    EXPECT_FALSE (track.finalNoteEvents.empty());

    track.removeListener (&listener);
}

TEST_F (Recording, NoteOnWithVelocityZeroEndsANoteLikeANoteOff)
{
    block (2.0, inputWith (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90)));
    // Velocity zero ends the note held since beat 2.0 after 0.25 beat (240 ticks), and 2.0 * 4
    // puts it on step 8.
    block (2.25, inputWith (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0)));
    track.handleUpdateNowIfNeeded();

    ASSERT_TRUE (track.grid[8][64].exists);
    EXPECT_EQ (track.grid[8][64].core.durationTick, 240);
}

TEST_F (Recording, PositionsInsideTheBlockAndASecondNoteOnCount)
{
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 60), 0);
    input.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 70), 1200);   // replaces the first: 0.05 beat
    input.addEvent (juce::MidiMessage::noteOff (1, 50), 3600);                     // 0.15 beat
    // The second note-on restarts the note at 3.05 with velocity 70. Ending at 3.15 gives 0.1 beat
    // = 96 ticks, and 3.05 * 4 = 12.2 rounds to step 12.
    block (3.0, input);
    track.handleUpdateNowIfNeeded();

    ASSERT_TRUE (track.grid[12][50].exists);
    EXPECT_EQ (track.grid[12][50].core.durationTick, 96);
    EXPECT_FLOAT_EQ (track.grid[12][50].core.velocity, 70.0f / 127.0f);
}

TEST_F (Recording, IgnoresWhatIsNotANoteAndNotesItCannotPlace)
{
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOff (1, 40), 0);                                  // no pending note-on
    input.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    input.addEvent (juce::MidiMessage::pitchWheel (1, 100), 0);
    block (1.0, input);

    // A note whose start falls outside the track's steps (here: before the
    // song entry that holds the track) is discarded.
    block (1.0, inputWith (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 90)), 120.0, 4800, true, true, false, 4.0, 16.0);
    block (1.5, inputWith (juce::MidiMessage::noteOff (1, 41)), 120.0, 4800, true, true, false, 4.0, 16.0);

    track.handleUpdateNowIfNeeded();
    for (const auto& step : track.grid)
        for (const auto& cell : step)
            EXPECT_FALSE (cell.exists);
    // No note was kept, so the recorded flag stays false.
    EXPECT_FALSE (track.recorded.load());
}

TEST_F (Recording, RecordsOnlyWhenArmedTargetedAndTheRecordSwitchIsOnEvenWhileFlushing)
{
    const struct { int rec; bool target, recording, flush, records; } cases[] = {
        { 1, true, true, false, true },
        { 1, true, true, true, true },
        { 0, true, true, false, false },
        { 1, false, true, false, false },
        { 1, true, false, false, false },
    };

    for (const auto& c : cases)
    {
        track.rec = c.rec;
        // Clears the slot so each case's result comes only from its own block.
        track.rec.state()->held[60] = {};
        block (0.5, inputWith (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)), 120.0, 4800, c.target,
               c.recording, c.flush);
        // A held velocity above zero shows the note-on was taken.
        EXPECT_EQ (track.rec.state()->held[60].velocity > 0.0f, c.records) << c.rec << c.target << c.recording << c.flush;
    }
}

TEST_F (Recording, SongEntryOffsetPlacesTheNoteInsideItsPattern)
{
    // Entry starting at beat 8 of a 16-beat song; the note starts at song beat 9.
    block (9.0, inputWith (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 90)), 120.0, 4800, true, true, false, 8.0, 16.0);
    // Song beat 9 minus the entry's start at 8 gives pattern beat 1, which is step 4.
    block (9.5, inputWith (juce::MidiMessage::noteOff (1, 45)), 120.0, 4800, true, true, false, 8.0, 16.0);
    track.handleUpdateNowIfNeeded();

    EXPECT_TRUE (track.grid[4][45].exists);
}

TEST_F (Recording, NotesLeftForTheMessageThreadSurviveATrackThatBecameShorter)
{
    block (6.0, inputWith (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)));
    block (6.5, inputWith (juce::MidiMessage::noteOff (1, 60)));

    // The note finished at beat 6 is still waiting for the message thread. At 4 beats the track
    // has 16 steps, so its step 24 is out of range and the commit drops it without growing the
    // track.
    track.setLength (4);                // step 24 no longer exists
    EXPECT_EQ (track.commitRecordedNotes(), 0);
    EXPECT_EQ (track.getNumSteps(), 16);
}

//==============================================================================
TEST (TrackMidiExport, WritesEveryRenderedNoteAtItsTickWithTheOffset)
{
    StubTrackDocument stub { true };
    Track track (stub, nullptr, 8, 4, 7, "Export", 0);
    track.mute = 1;                                             // export pays no heed to mute
    setRendered (track, { { 0.25, 60, 0.5, 0.0f, true, 0, 0.5f }, { -0.5, 62, 0.25, 1.0f, true, 1, 1.0f } });

    juce::MidiMessageSequence sequence;
    // Channel 7 gives status 0x96 and 0x86. Each tick is (8.0 + beat) * 960, for example 8.25 *
    // 960 = 7920 and 7.5 * 960 = 7200, so the note starting at -0.5 comes first.
    track.exportMIDI (sequence, 8.0);

    ASSERT_EQ (sequence.getNumEvents(), 4);

    struct Expected { double tick; int status; int note; int velocity; };
    const Expected expected[] = {
        { 7200.0, 0x96, 62, 127 }, { 7440.0, 0x86, 62, 0 },     // a key before step 0 keeps its negative offset
        { 7920.0, 0x96, 60, 64 }, { 8400.0, 0x86, 60, 0 },
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto& m = sequence.getEventPointer (i)->message;
        EXPECT_DOUBLE_EQ (m.getTimeStamp(), expected[i].tick) << i;
        EXPECT_EQ (m.getRawData()[0], expected[i].status) << i;
        EXPECT_EQ (m.getRawData()[1], expected[i].note) << i;
        EXPECT_EQ (m.getRawData()[2], expected[i].velocity) << i;
    }
}

TEST (TrackMidiExport, EventsAtOneTickFollowThoseAlreadyInTheSequence)
{
    StubTrackDocument stub { true };
    Track track (stub, nullptr, 8, 4, 1, "Export", 0);
    setRendered (track, { { 1.0, 60, 0.5 } });

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 7, 1).withTimeStamp (960.0));
    // Beat 1.0 at 960 ticks per beat lands on the controller's tick of 960.
    track.exportMIDI (sequence, 0.0);

    ASSERT_EQ (sequence.getNumEvents(), 3);
    EXPECT_TRUE (sequence.getEventPointer (0)->message.isController());
    EXPECT_TRUE (sequence.getEventPointer (1)->message.isNoteOn());
}
