/*
 * Checks how a track auditions notes and how live MIDI input is passed through to armed tracks.
 * RecordingSeam keeps each send with its device, messages, start time and immediate flag. bytesOf
 * reduces messages to byte triples for comparison. In the standalone fixture, monitorOut and
 * resetMonitorOut send to the track's device. In the plugin fixture, the tests read the pending
 * slot, the current set and the note-off queue. The thru tests pass one message into the document
 * and count the copies per device and channel.
 */
#include "engine/EngineTestSupport.h"

#include <tuple>

using namespace enginetest;
using testsupport::fakeOutput;

namespace
{
    // Each message becomes its status, first and second data bytes, with -1 for a byte the message
    // lacks, so one-byte messages such as clock still compare.
    std::vector<std::tuple<int, int, int>> bytesOf (const std::vector<juce::MidiMessage>& messages)
    {
        std::vector<std::tuple<int, int, int>> bytes;
        for (const auto& m : messages)
            bytes.emplace_back (m.getRawData()[0], m.getRawDataSize() > 1 ? m.getRawData()[1] : -1,
                                m.getRawDataSize() > 2 ? m.getRawData()[2] : -1);
        return bytes;
    }

    using Bytes = std::vector<std::tuple<int, int, int>>;
}

//==============================================================================
class StandaloneAudition : public ::testing::Test
{
protected:
    // Channel 2 makes the note-on status 0x91 and the note-off status 0x81 in the expected bytes.
    void SetUp() override
    {
        track.outputDevice = fakeOutput (3);
        track.midiOutChannel = 2;
    }

    RecordingSeam seam;
    StubTrackDocument stub { false };
    Track track { stub, nullptr, 8, 4, 1, "Audition", 0 };
};

// Moving from 60 to 62 puts the off for 60 and the on for 62 in one send, off first, so the two
// notes never overlap. The send is stamped 10 ms after the call, checked against the clock read
// before and after. Velocity 0.7 goes out as 89, since 0.7 × 127 = 88.9 is rounded.
TEST_F (StandaloneAudition, MovingTheAuditionedNoteEndsTheOldOneAndStartsTheNewOneInOneSend)
{
    const auto before = juce::Time::getMillisecondCounterHiRes();
    track.monitorOut ({ 60 });
    track.monitorOut ({ 62 });
    const auto after = juce::Time::getMillisecondCounterHiRes();

    ASSERT_EQ (seam.sent.size(), 2u);
    EXPECT_EQ (seam.sent[0].device, fakeOutput (3));
    EXPECT_EQ (bytesOf (seam.sent[0].messages), (Bytes { { 0x91, 60, 89 } }));
    EXPECT_EQ (bytesOf (seam.sent[1].messages), (Bytes { { 0x81, 60, 0 }, { 0x91, 62, 89 } }));
    EXPECT_GE (seam.sent[1].startMs, before + 10.0);
    EXPECT_LE (seam.sent[1].startMs, after + 10.0);

    const auto current = track.currentAudition.load();
    EXPECT_EQ (current.count, 1);
    EXPECT_EQ (current.notes[0], 62);
    EXPECT_FLOAT_EQ (current.velocity, 0.7f);
}

// Repeating the current set and passing an empty set both send nothing, and the auditioned set
// stays at one note. Only resetMonitorOut ends it.
TEST_F (StandaloneAudition, SameSetAgainOrAnEmptySetSendsNothing)
{
    track.monitorOut ({ 60 });
    track.monitorOut ({ 60 });
    track.monitorOut ({});

    EXPECT_EQ (seam.sent.size(), 1u);
    EXPECT_EQ (track.currentAudition.load().count, 1);
}

// All three note-offs go in one send. The second reset finds nothing to end and sends nothing.
TEST_F (StandaloneAudition, EndingSendsNoteOffsOnceAndForgetsTheSet)
{
    track.monitorOut ({ 48, 52, 55 });
    track.resetMonitorOut();
    track.resetMonitorOut();

    ASSERT_EQ (seam.sent.size(), 2u);
    EXPECT_EQ (bytesOf (seam.sent[1].messages), (Bytes { { 0x81, 48, 0 }, { 0x81, 52, 0 }, { 0x81, 55, 0 } }));
    EXPECT_EQ (track.currentAudition.load().count, 0);
}

// Without a device the calls send nothing.
TEST_F (StandaloneAudition, TrackWithoutAnOpenedDeviceSendsNothing)
{
    track.outputDevice = nullptr;
    track.monitorOut ({ 60 });
    track.resetMonitorOut();
    EXPECT_TRUE (seam.sent.empty());
}

//==============================================================================
class PluginAudition : public ::testing::Test
{
protected:
    // This fixture opens no output device and builds its stub with true. Its tests read
    // pendingAudition, currentAudition and auditionOffQueue rather than sends.
    StubTrackDocument stub { true };
    Track track { stub, nullptr, 8, 4, 5, "Audition", 0 };
};

// When a second set arrives before a block takes the first, the pending slot is overwritten with
// the new set. The old set goes to the off queue, so its notes still get note-offs.
TEST_F (PluginAudition, TwoSetsBeforeABlockLeaveTheNewSetPendingAndTheOldOneQueued)
{
    track.monitorOut ({ 60 });
    track.monitorOut ({ 60, 64 });

    const auto pending = track.pendingAudition.load();
    EXPECT_EQ (pending.count, 2);
    EXPECT_EQ (pending.notes[1], 64);
    EXPECT_EQ (track.currentAudition.load().count, 2);
    EXPECT_EQ (track.auditionOffQueue.size_approx(), 1u);

    Track::MonitorEntry queued;
    ASSERT_TRUE (track.auditionOffQueue.try_dequeue (queued));
    EXPECT_EQ (queued.count, 1);
    EXPECT_EQ (queued.notes[0], 60);
}

// Ending clears both the pending slot and the current set, and queues exactly one off entry, for
// 67.
TEST_F (PluginAudition, EndingBeforeTheBlockTakesBackTheNoteOnsSoOnlyNoteOffsRemain)
{
    track.monitorOut ({ 67 });
    track.resetMonitorOut();

    // Whatever order the block emits the slot and the queue in, nothing can
    // be left sounding.
    EXPECT_EQ (track.pendingAudition.load().count, 0);
    EXPECT_EQ (track.currentAudition.load().count, 0);

    Track::MonitorEntry queued;
    ASSERT_TRUE (track.auditionOffQueue.try_dequeue (queued));
    EXPECT_EQ (queued.notes[0], 67);
    EXPECT_FALSE (track.auditionOffQueue.try_dequeue (queued));
}

// With nothing current, ending must not queue an empty entry.
TEST_F (PluginAudition, EndingWithNothingAuditionedQueuesNothing)
{
    track.resetMonitorOut();
    EXPECT_EQ (track.auditionOffQueue.size_approx(), 0u);
}

//==============================================================================
class MidiThru : public DocumentFixture
{
protected:
    // Adds a track to the fixture's pattern on the given device and channel, with rec set as
    // given; the tests below use 1 for armed and 0 for not armed.
    std::shared_ptr<Track> armed (juce::MidiOutput* output, int channel, int rec = 1)
    {
        auto t = addTrack (*pattern, output, channel);
        t->rec = rec;
        return t;
    }

    RecordingSeam seam;
};

// The channel-1 input is copied once per distinct device and channel among armed tracks that have
// a device, and each copy is rewritten to that channel: 0x91 for channel 2 and 0x94 for channel 5.
// Sends are immediate and follow track order. The unarmed track and the track without a device get
// nothing.
TEST_F (MidiThru, EachDeviceAndChannelAmongTheArmedTracksGetsOneRechannelledCopy)
{
    // The fixture's own track is disarmed, so only the tracks added here can receive thru.
    track->rec = 0;
    armed (fakeOutput (1), 2);
    armed (fakeOutput (1), 2);              // same device and channel: no second copy
    armed (fakeOutput (1), 5);
    armed (fakeOutput (2), 2);
    armed (fakeOutput (1), 7, 0);           // not armed
    armed (nullptr, 9);                     // no device

    doc->monitorInput (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    ASSERT_EQ (seam.sent.size(), 3u);
    EXPECT_TRUE (seam.sent[0].immediate);
    EXPECT_EQ (seam.sent[0].device, fakeOutput (1));
    EXPECT_EQ (bytesOf (seam.sent[0].messages), (Bytes { { 0x91, 60, 100 } }));
    EXPECT_EQ (bytesOf (seam.sent[1].messages), (Bytes { { 0x94, 60, 100 } }));
    EXPECT_EQ (seam.sent[2].device, fakeOutput (2));
    EXPECT_EQ (bytesOf (seam.sent[2].messages), (Bytes { { 0x91, 60, 100 } }));
}

TEST_F (MidiThru, SystemMessagesPassUnchangedOncePerDeviceAndChannel)
{
    track->rec = 0;
    armed (fakeOutput (1), 2);
    armed (fakeOutput (1), 5);

    // The one-byte clock reaches both channels of device 1 unchanged, one send per channel, even
    // though the bytes are identical.
    doc->monitorInput (juce::MidiMessage::midiClock());

    ASSERT_EQ (seam.sent.size(), 2u);
    for (const auto& s : seam.sent)
        EXPECT_EQ (s.messages[0].getRawData()[0], 0xf8);
}

// With the fixture's track disarmed, a track armed in a second pattern of the document still gets
// nothing, so thru does not reach that pattern's tracks.
TEST_F (MidiThru, OnlyTheSelectedPatternsTracksPassMidiOn)
{
    track->rec = 0;
    auto other = std::make_shared<Pattern> (*doc, juce::String ("Other"));
    auto t = addTrack (*other, fakeOutput (1), 3);
    t->rec = 1;
    {
        // trackLock is held while the document's pattern list is changed.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->patterns.push_back (other);
    }

    doc->monitorInput (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (seam.sent.empty());
}
