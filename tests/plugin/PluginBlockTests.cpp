/*
 * Drives the plug-in processor block by block through a scripted host play head and checks the
 * MIDI it emits and the transport fields it leaves in the document. Each test builds a processor
 * and a Driver that calls processBlock with a given length and start sample, then compares the
 * collected events with a literal list or with expectedInitialSet, the notes of the new document
 * over a span of samples. The cases cover following the host, the processor's own clock while the
 * host is stopped, jumps, restarts, thru, audition, flushes and the order these take at one
 * sample. Notifications are counted only after dispatchMessages has run the message loop.
 */
#include "PluginTestSupport.h"

#include "engine/Scheduling.h"
#include "model/Song.h"

using plugintest::Driver;
using plugintest::Event;
using plugintest::expectedInitialSet;
using plugintest::firstTrack;

namespace
{
    // Rate behind beatsOf; the tests that build a Driver without a rate compare their output with
    // sets made at this rate.
    constexpr double blockTestRate = 48000.0;

    // Beats in a block of n samples at 120 bpm and 48000 Hz.
    double beatsOf (int n) { return 120.0 / 60.0 * n / blockTestRate; }

    // Position in beats as these tests read it: the stored position plus the compensation kept
    // beside it. The own-clock tests compare this sum, because the processor may carry part of the
    // position in ppqCompensation.
    double position (const TempelloDocument& d) { return d.ppqPosition + d.ppqCompensation; }

    // Adds a track named Armed to the selected pattern and sets its output channel and rec flag.
    // The track list is changed only while trackLock is held; the new track is then looked up by
    // the uuid that addTrack returned.
    void addTrack (TempelloDocument& document, int channel, int rec)
    {
        auto& pattern = *document.selectedPattern;
        juce::String uuid;
        {
            const std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            uuid = pattern.addTrack ("Armed").first;
        }
        auto track = pattern.getTrackByUuid (uuid);
        // A failing ASSERT here returns from this helper only, not from the test, so the test goes
        // on and its later checks fail instead.
        ASSERT_NE (track, nullptr);
        // Channels count from 1 here: in the thru test, channel 2 comes out as status 0x91 and
        // channel 16 as 0x9f.
        track->midiOutChannel = channel;
        track->rec = rec;
    }
}

//==============================================================================
TEST (PluginBlock, PlaysTheNewDocumentWithEveryNoteOnceAtItsExactSample)
{
    // Whatever the host's tempo, rate and block lengths (cycled; shorter than
    // announced included), the output is the new document's notes, each once,
    // at the sample its beat falls on.
    const struct
    {
        const char* what;
        double rate;
        int announced;
        // Block lengths used in turn, starting again from the first when the list runs out; a
        // length may be below the announced size.
        std::vector<int> lengths;
        double bpm;
        // Samples to play from the start. In the first case 192000 samples are 4 s at 48000 Hz,
        // which is 8 beats at 120 bpm, so the span covers two of those and 5000 samples of a
        // third.
        juce::int64 total;
    } cases[] = {
        { "two loops and the next note", 48000.0, 512, { 512 }, 120.0, 2 * 192000 + 5000 },
        { "shorter blocks", 48000.0, 512, { 100 }, 120.0, 200000 },
        { "mixed lengths", 48000.0, 512, { 512, 37, 256, 1, 511 }, 120.0, 200000 },
        { "odd lengths", 48000.0, 512, { 333, 64 }, 120.0, 200000 },
        { "another tempo and rate", 44100.0, 256, { 256 }, 90.0, 300000 },
        // 2 beats are 96 blocks and 1/8 beat 6: every note starts and ends
        // exactly between two blocks, and belongs to the later one.
        { "every note on a block boundary", 48000.0, 500, { 500 }, 120.0, 400000 },
    };

    // For the boundary case, 2 beats at 120 bpm and 48000 Hz are 48000 samples, which is 96 blocks
    // of 500; 1/8 beat is 3000 samples, which is 6 blocks.
    for (const auto& c : cases)
    {
        // Names the case in every failure message from this iteration.
        SCOPED_TRACE (c.what);
        // A fresh processor and driver per case, so no position or sounding note carries over from
        // the case before.
        TempelloPluginAudioProcessor processor;
        Driver driver (processor, c.rate, c.announced);
        // Compares whole event lists, so a missing, repeated or shifted event fails the case.
        EXPECT_EQ (driver.playFromStart (c.total, c.lengths, c.bpm), expectedInitialSet (c.bpm, c.rate, c.total));
    }
}

TEST (PluginBlock, FollowsTheHostPositionPlusTheBeatShiftInEveryBlock)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;
    // A shift of half a beat that is added to the host's position in each block.
    document.shiftPpq.exchange (0.5);

    for (int i = 0; i < 3; ++i)
    {
        // The host reports beat 16.0 in every block while its sample moves on by 512. Reading 16.5
        // each time shows that the position comes from the host plus the shift, and that the
        // processor does not advance it by itself.
        driver.head.play (768000 + i * 512, 16.0, 120.0);
        driver.block (512, 0, 120.0, true);

        EXPECT_EQ (document.ppqPosition, 16.5);
        // No compensation is kept while following the host.
        EXPECT_EQ (document.ppqCompensation, 0.0);
        EXPECT_EQ (document.displayPpq.load(), 16.5);
        EXPECT_EQ (document.samplePosition, 768000 + i * 512);
        // The value 2 is what these tests see while the processor follows a playing host. The
        // own-clock tests set 1 by hand, and a host stop leaves 0.
        EXPECT_EQ (document.transportState.load(), 2);
        EXPECT_EQ (document.bpm.load(), 120.0);
    }
}

TEST (PluginBlock, TellsTheEditorsAboutFollowingOnceForManyBlocks)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    plugintest::CategoryCounter listener (processor.document);

    // Five blocks of 512 samples, all following the host from the start.
    driver.playFromStart (5 * 512);
    // The audio side only raises this flag; listeners are told later, from the message loop.
    EXPECT_TRUE (processor.document.transportChangePending.load());

    plugintest::dispatchMessages();
    // One TransportChanged for five followed blocks: the pending flag merges them into a single
    // notification.
    EXPECT_EQ (listener.count (DocInfoUpdateListener::TransportChanged), 1);
}

TEST (PluginBlock, HostStopEndsFollowingClearsRecordAndTellsOnce)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;
    plugintest::CategoryCounter listener (document);

    driver.playFromStart (4 * 512);
    // Recording is switched on while following, so the stop below can be seen to clear it.
    document.recording.exchange (true);
    // Delivers what is pending and then forgets it, so only the notifications caused by the stop
    // are counted.
    plugintest::dispatchMessages();
    listener.received.clear();

    // The stop is reported at sample 2048, which is beat 2 * 2048 / 48000 = 0.0853 at 120 bpm.
    driver.head.stop (2048, beatsOf (2048));
    driver.block (512, 2048, 120.0, true);
    EXPECT_EQ (document.transportState.load(), 0);
    EXPECT_FALSE (document.recording.load());

    plugintest::dispatchMessages();
    EXPECT_EQ (listener.count (DocInfoUpdateListener::TransportChanged), 1);

    // Three more stopped blocks change nothing, and the count stays at one notification for the
    // change to stopped.
    for (int i = 0; i < 3; ++i)
        driver.block (512, 2048, 120.0, true);

    plugintest::dispatchMessages();
    EXPECT_EQ (listener.count (DocInfoUpdateListener::TransportChanged), 1);
}

TEST (PluginBlock, HostStopSendsThePendingNoteOffAtOnceAndNothingMore)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);

    // The first note of the initial set: key 36 at velocity 90 on channel 1, at sample 0.
    const auto first = driver.block (512, 0);
    ASSERT_EQ (first, (std::vector<Event> { { 0, 0x90, 36, 90 } }));

    driver.head.stop (512, beatsOf (512));
    // The note-off goes out at the first sample of the stopped block instead of at the note's own
    // end.
    EXPECT_EQ (driver.block (512, 512, 120.0, true), (std::vector<Event> { { 512, 0x80, 36, 0 } }));

    // 398 stopped blocks reach sample 204800, past 8 beats at 120 bpm, yet no note is started
    // while stopped.
    for (int i = 2; i < 400; ++i)
        EXPECT_TRUE (driver.block (512, i * 512, 120.0, true).empty());
}

TEST (PluginBlock, OwnClockAdvancesByTheBlockAtTheDocumentTempo)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;

    document.bpm.exchange (120.0);
    // State 1 with a stopped host makes the processor run its own clock at the document's tempo.
    document.transportState.exchange (1);
    driver.head.stop();

    driver.block (512, 0, 120.0, true);
    // One block of 512 samples at 48000 Hz and 120 bpm: 512 / 48000 * 2 = 0.0213333 beats.
    EXPECT_NEAR (position (document), 0.0213333333333333, 1e-15);
    EXPECT_EQ (document.samplePosition, 512);

    driver.block (512, 512, 120.0, true);
    EXPECT_NEAR (position (document), 2 * 0.0213333333333333, 1e-15);
    // While on its own clock, the display shows the same sum the position test reads.
    EXPECT_EQ (document.displayPpq.load(), position (document));
    EXPECT_EQ (document.transportState.load(), 1);

    // A host block of 100 samples moves the clock by 100 samples, not by 512.
    driver.block (100, 1024, 120.0, true);
    // 1024 + 100 = 1124 samples, which gives 1124 / 48000 * 2 = 0.0468333 beats.
    EXPECT_NEAR (position (document), beatsOf (1124), 1e-15);
    EXPECT_EQ (document.samplePosition, 1124);
}

TEST (PluginBlock, OwnClockPlaysTheDocumentWithExactOffsetsInBlocksOfAnyLength)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    processor.document.bpm.exchange (120.0);
    processor.document.transportState.exchange (1);
    driver.head.stop();

    std::vector<Event> all;
    const std::vector<int> lengths { 512, 100, 37, 256 };
    juce::int64 start = 0;

    for (size_t i = 0; start < 200000; ++i)
    {
        const auto length = lengths[i % lengths.size()];
        const auto events = driver.block (length, start, 120.0, true);
        all.insert (all.end(), events.begin(), events.end());
        start += length;
    }

    // The own clock lands every note on the same sample as following a host does.
    EXPECT_EQ (all, expectedInitialSet (120.0, blockTestRate, start));
}

TEST (PluginBlock, PendingJumpMovesTheOwnClockByExactlyItsBeatsBeforeScheduling)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;
    document.bpm.exchange (120.0);
    document.transportState.exchange (1);
    driver.head.stop();

    driver.block (512, 0, 120.0, true);
    const auto before = position (document);

    // A jump of one beat, waiting for the next block.
    document.pendingPpqJump.exchange (1.0);
    driver.block (512, 512, 120.0, true);

    // With before = 0.0213333, the block adds the jump and then its own 512 samples: 0.0213333 +
    // 1.0 + 0.0213333 = 1.0426667.
    EXPECT_NEAR (position (document), before + 1.0 + beatsOf (512), 1e-12);
    // The jump is used up once it has been applied, so the next block does not move the clock
    // again.
    EXPECT_EQ (document.pendingPpqJump.load(), 0.0);
}

TEST (PluginBlock, RestartRequestRewindsTheClockAndShowsTheStartWhileStopped)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;
    driver.head.stop();

    // Stopped: the position and the display go to the start.
    document.startPpq = 4.0;
    document.restartRequested.exchange (true);
    driver.block (512, 0, 120.0, true);
    // While stopped, the position is set to the start exactly, with nothing added for the block.
    EXPECT_EQ (document.ppqPosition, 4.0);
    EXPECT_EQ (document.displayPpq.load(), 4.0);
    EXPECT_FALSE (document.restartRequested.load());

    // Own clock: it plays on from the start.
    document.bpm.exchange (120.0);
    document.transportState.exchange (1);
    document.startPpq = 2.0;
    document.restartRequested.exchange (true);
    driver.block (512, 512, 120.0, true);
    // On its own clock the processor starts again at 2.0 and then moves on by the block, which
    // gives 2.0213333.
    EXPECT_NEAR (position (document), 2.0 + beatsOf (512), 1e-12);
}

TEST (PluginBlock, WithoutAnyHostPositionTheTransportStaysStopped)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    // Removes the play head the Driver installed, so no block has any host position.
    processor.setPlayHead (nullptr);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (driver.block (512, i * 512, 120.0, true).empty());

    // Transport stays 0 after ten blocks, and the blocks above emit nothing.
    EXPECT_EQ (processor.document.transportState.load(), 0);
}

TEST (PluginBlock, KeepsFollowingThroughBlocksWithoutPosition)
{
    // Hosts that report their position only when it changes (LV2 hosts do).
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);

    std::vector<Event> all;
    const std::vector<int> lengths { 512, 100, 256 };
    juce::int64 start = 0;

    for (size_t i = 0; start < 200000; ++i)
    {
        // Only the first block reports a playing position at beat 0; all later blocks report
        // nothing.
        if (i == 0)
            driver.head.play (0, 0.0, 120.0);
        else
            driver.head.giveNothing();

        const auto length = lengths[i % lengths.size()];
        const auto events = driver.block (length, start, 120.0, true);
        all.insert (all.end(), events.begin(), events.end());
        start += length;
    }

    // The processor keeps following without new positions, and it places each note as if the host
    // had reported every block.
    EXPECT_EQ (processor.document.transportState.load(), 2);
    EXPECT_EQ (all, expectedInitialSet (120.0, blockTestRate, start));
}

TEST (PluginBlock, ThruCopiesIncomingMidiOncePerArmedChannelOfTheSelectedPattern)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;
    driver.head.stop();

    // Disarms the initial track, so only the tracks added below decide where thru goes.
    firstTrack (document).rec = 0;
    addTrack (document, 16, 1);
    addTrack (document, 2, 1);
    addTrack (document, 5, 1);
    addTrack (document, 5, 1);
    // An unarmed track on channel 9 gets no copy.
    addTrack (document, 9, 0);

    // Incoming note on channel 1 at sample 10; thru moves it to each armed channel.
    driver.input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    driver.input.addEvent (juce::MidiMessage::midiClock(), 20);

    const auto out = driver.block (512, 0, 120.0, true);

    // The armed channels are 16, 2, 5 and 5, so copies go to channels 2, 5 and 16, ordered by
    // channel, with 5 only once. The clock byte has no channel, yet it is copied once per channel
    // as well, three times.
    EXPECT_EQ (out, (std::vector<Event> { { 10, 0x91, 60, 100 }, { 10, 0x94, 60, 100 }, { 10, 0x9f, 60, 100 },
                                          { 20, 0xf8, 0, 0 }, { 20, 0xf8, 0, 0 }, { 20, 0xf8, 0, 0 } }));
}

TEST (PluginBlock, AuditionNotesLeaveAtTheBlockStartWithoutCuttingACommonNote)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& track = firstTrack (processor.document);
    driver.head.stop();

    // An audition set leaves at sample 0 of the next block with velocity 89, whatever the block's
    // start.
    track.monitorOut ({ 60 });
    EXPECT_EQ (driver.block (512, 0, 120.0, true), (std::vector<Event> { { 0, 0x90, 60, 89 } }));

    // The new set sounds on: the old set ends first, then the new one starts.
    track.monitorOut ({ 60, 64 });
    EXPECT_EQ (driver.block (512, 0, 120.0, true),
               (std::vector<Event> { { 0, 0x80, 60, 0 }, { 0, 0x90, 60, 89 }, { 0, 0x90, 64, 89 } }));

    track.resetMonitorOut();
    // Resetting the set ends every note still sounding from it.
    EXPECT_EQ (driver.block (512, 0, 120.0, true), (std::vector<Event> { { 0, 0x80, 60, 0 }, { 0, 0x80, 64, 0 } }));

    // Started and ended between two blocks: never switched on, never hanging.
    track.monitorOut ({ 67 });
    track.resetMonitorOut();
    // A set started and reset before any block produces only its note-off.
    EXPECT_EQ (driver.block (512, 0, 120.0, true), (std::vector<Event> { { 0, 0x80, 67, 0 } }));

    // Nothing is left pending after that.
    EXPECT_TRUE (driver.block (512, 0, 120.0, true).empty());
}

TEST (PluginBlock, AuditionUsesTheTrackChannelInEveryPattern)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& track = firstTrack (processor.document);
    // Channel 10 in every pattern, which shows up as status 0x99.
    track.midiOutChannel = 10;
    driver.head.stop();

    track.monitorOut ({ 38 });
    EXPECT_EQ (driver.block (512, 0, 120.0, true), (std::vector<Event> { { 0, 0x99, 38, 89 } }));
}

TEST (PluginBlock, OneSampleHoldsThruThenPurgedThenRenderedThenAudition)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& track = firstTrack (processor.document);   // armed, channel 1

    // Key 36 is sounding when the host jumps.
    ASSERT_EQ (driver.block (512, 0), (std::vector<Event> { { 0, 0x90, 36, 90 } }));

    // The host jumps to beat 2: the pending note-off goes out at once, the note
    // at beat 2 starts, and thru and audition happen at the same sample.
    driver.input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Queues an audition note to go out in the same block as the jump.
    track.monitorOut ({ 72 });

    // Host jump from sample 0 to 48000, which is beat 2. The expected order at that one sample is
    // the thru copy, then the purged note-off, then the rendered note at beat 2, then the audition
    // note.
    EXPECT_EQ (driver.block (512, 48000),
               (std::vector<Event> { { 48000, 0x90, 60, 100 }, { 48000, 0x80, 36, 0 },
                                     { 48000, 0x90, 36, 90 }, { 48000, 0x90, 72, 89 } }));
}

TEST (PluginBlock, HostMidiIsConsumedAndOutputChannelsAreSilent)
{
    // Built as if loaded in a host that gets a stereo output bus, and prepared directly without a
    // Driver or play head.
    TempelloPluginAudioProcessor inLive (juce::PluginHostType::AbletonLive11);
    inLive.prepareToPlay (blockTestRate, 512);
    // Disarmed, so incoming MIDI is not copied through.
    firstTrack (inLive.document).rec = 0;

    juce::AudioBuffer<float> audio (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            audio.setSample (c, i, 0.5f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);

    inLive.processBlock (audio, midi);

    // The audio buffer starts at 0.5 on both channels and must come back zeroed.
    EXPECT_EQ (audio.getMagnitude (0, 512), 0.0f);
    // The incoming note is consumed, and nothing takes its place in the buffer.
    EXPECT_TRUE (midi.isEmpty());
}

TEST (PluginBlock, ABlockWithoutSamplesChangesNothing)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;
    document.bpm.exchange (120.0);
    document.transportState.exchange (1);
    driver.head.stop();
    driver.block (512, 0, 120.0, true);
    const auto before = position (document);

    // A buffer with no channels and no samples.
    juce::AudioBuffer<float> audio (0, 0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (audio, midi);

    // The MIDI buffer still comes back empty, and the clock does not move.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (position (document), before);
}

TEST (PluginBlock, FlushRequestSendsPendingNoteOffsSchedulesNothingAndIsAcknowledged)
{
    TempelloPluginAudioProcessor processor;
    Driver driver (processor);
    auto& document = processor.document;

    ASSERT_EQ (driver.block (512, 0), (std::vector<Event> { { 0, 0x90, 36, 90 } }));

    // Raises a flush request while key 36 is sounding.
    document.flushHandshake.exchange (1);
    // The pending note-off goes out at once at the block's start, sample 512.
    EXPECT_EQ (driver.block (512, 512), (std::vector<Event> { { 512, 0x80, 36, 0 } }));
    // The request value 1 comes back as 0x0101. The blocks that follow run to sample 60000, past
    // beat 2 at sample 48000, and schedule nothing while the request stands.
    EXPECT_EQ (document.flushHandshake.load(), 0x0101);

    // Beat 2 passes while the request stands: nothing is scheduled.
    for (juce::int64 start = 1024; start < 60000; start += 512)
        EXPECT_TRUE (driver.block (512, start).empty());
}
