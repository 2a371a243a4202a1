// The clock thread's passes on a fake millisecond counter: when blocks are due,
// where received MIDI lands, when rendered MIDI is sent, how the transport and
// the shown position advance.

#include "ClockTestSupport.h"

#include <cmath>

using namespace clocktest;

namespace
{
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto noteOff = juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0);

    std::vector<int> offsets (const ScriptedProcessor::Block& block)
    {
        std::vector<int> result;
        for (const auto& e : block.input)
            result.push_back (e.offset);
        return result;
    }
}

TEST_F (ClockFixture, FirstPassRestartsTheClockAndLaterBlocksFollowTheCounter)
{
    head.startPpq.store (2.0);

    pass();
    ASSERT_EQ (processor.blocks.size(), 1u) << "a block is due at once after a restart";
    EXPECT_EQ (head.startTimeMs, (juce::int64) now());
    EXPECT_EQ (head.samplePosition, 4800);
    EXPECT_EQ (head.ppqPosition, 2.0);
    EXPECT_EQ (head.displayPpq.load(), 2.0);
    EXPECT_FALSE (head.restartRequested.load());

    passAfter (99);
    EXPECT_EQ (processor.blocks.size(), 1u) << "the next block starts 100 ms after the first";

    passAfter (1);
    EXPECT_EQ (processor.blocks.size(), 2u);
    EXPECT_EQ (head.samplePosition, 9600);

    // Stopped: blocks still run every 100 ms, the position stays.
    for (int i = 0; i < 5; ++i)
        passAfter (100);

    EXPECT_EQ (processor.blocks.size(), 7u);
    EXPECT_EQ (position(), 2.0);
    EXPECT_EQ (head.displayPpq.load(), 2.0);
}

TEST_F (ClockFixture, ReceivedMidiLandsOneBlockAfterItsArrivalHeldInsideTheBlock)
{
    // Arrivals before the first block (as when inputs open during start-up), in
    // milliseconds before that block's start, and the offset each lands on.
    struct Case { juce::uint32 msBefore; int offset; };
    const Case cases[] = { { 300, 0 }, { 100, 0 }, { 99, 48 }, { 50, 2400 }, { 1, 4752 }, { 0, 4799 } };

    const auto start = now();

    for (const auto& c : cases)
        receiveAt (start - c.msBefore, juce::MidiMessage::controllerEvent (1, 7, (int) c.msBefore % 128));

    counter = start;
    pass();

    ASSERT_EQ (processor.blocks.size(), 1u);
    std::vector<int> expected;
    for (const auto& c : cases)
        expected.push_back (c.offset);

    EXPECT_EQ (offsets (processor.blocks[0]), expected);

    // A message that arrives after the start of a block rendered late lands on its last sample.
    receiveAt (start + 130, noteOn);
    counter = start + 200;
    pass();

    ASSERT_EQ (processor.blocks.size(), 3u);
    EXPECT_EQ (offsets (processor.blocks[1]), std::vector<int> { 4799 });
    EXPECT_TRUE (processor.blocks[2].input.empty());
}

TEST_F (ClockFixture, InputCallbackPassesEachMessageThroughAtOnceAndQueuesItForTheNextBlock)
{
    pass();
    receiveAt (now() + 40, noteOn);

    ASSERT_EQ (processor.thru.size(), 1u) << "MIDI thru does not wait for a block";
    EXPECT_TRUE (processor.thru[0].isNoteOn());
    EXPECT_EQ (processor.blocks.size(), 1u);

    counter = (juce::uint32) head.startTimeMs + 100;
    pass();
    ASSERT_EQ (processor.blocks.size(), 2u);
    ASSERT_EQ (processor.blocks[1].input.size(), 1u);
    EXPECT_TRUE (processor.blocks[1].input[0].message.isNoteOn());

    passAfter (100);
    EXPECT_TRUE (processor.blocks[2].input.empty()) << "each message is handed over once";
}

TEST_F (ClockFixture, EachBlockIsSentTwoHundredMillisecondsAfterItsStart)
{
    processor.emit = [] (int, std::vector<MidiBufferWrapper>& out)
    {
        out.clear();
        addWrapper (out, fakeDevice (0), { { noteOn, 0 }, { noteOff, 2400 } });
        addWrapper (out, fakeDevice (1), { { juce::MidiMessage::controllerEvent (2, 1, 5), 100 } });
        addWrapper (out, nullptr, { { noteOn, 0 } });      // never sent
        addWrapper (out, fakeDevice (2), {});              // nothing to send
    };

    const auto start = (double) now();
    pass();
    passAfter (100);

    const auto sent = devices.takeSent();
    ASSERT_EQ (sent.size(), 6u);

    for (int block = 0; block < 2; ++block)
    {
        SCOPED_TRACE (block);
        const auto blockStart = start + 100.0 * block;
        const auto* s = &sent[(size_t) block * 3];

        EXPECT_EQ (s[0].device, fakeDevice (0));
        EXPECT_TRUE (s[0].message.isNoteOn());
        EXPECT_DOUBLE_EQ (s[0].timeMs, blockStart + 200.0);
        EXPECT_TRUE (s[1].message.isNoteOff());
        EXPECT_DOUBLE_EQ (s[1].timeMs, blockStart + 250.0);
        EXPECT_EQ (s[2].device, fakeDevice (1));
        EXPECT_DOUBLE_EQ (s[2].timeMs, blockStart + 200.0 + 100.0 / 48.0);
    }
}

TEST_F (ClockFixture, NothingOpenAndNothingAssignedStillRendersEveryBlockAndSendsNothing)
{
    for (int i = 0; i < 10; ++i)
        passAfter (i == 0 ? 0 : 100);

    EXPECT_EQ (processor.blocks.size(), 10u);
    EXPECT_TRUE (devices.takeSent().empty());
}

TEST (Clock, PlayingAdvancesOneBlockOfBeatsPerBlockAtTheTempoReadAtThePassStart)
{
    struct Case { double bpm; double beatsPerBlock; };

    for (const auto& c : { Case { 120.0, 0.2 }, Case { 90.0, 0.15 } })
    {
        SCOPED_TRACE (c.bpm);
        Clock clockUnderTest;
        auto& p = clockUnderTest.processor;
        clockUnderTest.play (c.bpm, 1.0);

        clockUnderTest.pass();
        for (int i = 0; i < 3; ++i)
            clockUnderTest.passAfter (100);

        ASSERT_EQ (p.blocks.size(), 4u);
        for (size_t i = 0; i < p.blocks.size(); ++i)
            EXPECT_NEAR (p.blocks[i].positionAtStart, 1.0 + (double) i * c.beatsPerBlock, 1e-12);

        EXPECT_NEAR (clockUnderTest.position(), 1.0 + 4.0 * c.beatsPerBlock, 1e-12);
    }

    // A tempo change in the middle of a pass of several blocks counts from the next pass.
    Clock c;
    c.play (120.0);
    c.pass();
    c.processor.emit = [&c] (int index, std::vector<MidiBufferWrapper>&)
    {
        if (index == 1)
            c.head.bpm.store (60.0);
    };

    c.passAfter (300);
    ASSERT_EQ (c.processor.blocks.size(), 4u);
    EXPECT_NEAR (c.processor.blocks[3].positionAtStart, 0.6, 1e-12);
    EXPECT_NEAR (c.position(), 0.8, 1e-12);

    c.passAfter (100);
    EXPECT_NEAR (c.position(), 0.9, 1e-12);
}

TEST_F (ClockFixture, LatePassCatchesUpEveryOverdueBlockWithAllInputInTheFirst)
{
    play (120.0);
    pass();
    const auto start = now();

    receiveAt (start + 10, noteOn);
    receiveAt (start + 20, noteOff);
    receiveAt (start + 30, noteOn);

    counter = start + 350;
    pass();

    ASSERT_EQ (processor.blocks.size(), 4u) << "blocks starting at 100, 200 and 300 ms, none skipped";
    EXPECT_EQ (processor.blocks[1].input.size(), 3u);
    EXPECT_TRUE (processor.blocks[2].input.empty());
    EXPECT_TRUE (processor.blocks[3].input.empty());
    EXPECT_EQ (head.samplePosition, 4 * 4800);
    EXPECT_NEAR (position(), 0.8, 1e-12);
}

TEST_F (ClockFixture, ShownPositionLagsTwoHundredMillisecondsAndNeverGoesBackUntilARestart)
{
    play (120.0, 4.0);     // 0.2 beats per block; 200 ms are 0.4 beats

    pass();
    passAfter (100);
    EXPECT_NEAR (head.displayPpq.load(), 4.0, 1e-12) << "two blocks rendered: what is heard has not moved yet";

    passAfter (100);
    EXPECT_NEAR (head.displayPpq.load(), 4.2, 1e-12);

    // A backward jump lowers the position at once; the shown one waits.
    head.pendingPpqJump.store (-2.0);
    passAfter (100);
    EXPECT_NEAR (position(), 2.8, 1e-12);
    EXPECT_NEAR (head.displayPpq.load(), 4.2, 1e-12);

    for (int i = 0; i < 3; ++i)
    {
        passAfter (100);
        EXPECT_NEAR (head.displayPpq.load(), 4.2, 1e-12);
    }

    // Only a restart sets it back.
    head.startPpq.store (0.0);
    head.restartRequested.store (true);
    passAfter (100);
    EXPECT_EQ (head.displayPpq.load(), 0.0);
}

TEST_F (ClockFixture, PositionJumpWaitsWhileStoppedAndFollowsTheFirstPlayingBlocksAdvance)
{
    head.bpm.store (120.0);
    pass();

    head.pendingPpqJump.store (1.5);
    passAfter (100);
    passAfter (100);
    EXPECT_EQ (head.pendingPpqJump.load(), 1.5);
    EXPECT_EQ (position(), 0.0);

    head.transportState.store (1);
    passAfter (100);
    EXPECT_EQ (head.pendingPpqJump.load(), 0.0);
    EXPECT_NEAR (position(), 1.7, 1e-12);
    EXPECT_NEAR (processor.blocks.back().positionAtStart, 0.0, 1e-12) << "the jump comes after the block";
}

TEST (Clock, LateBlockNoteOffsGoOutWhereTheOutputWouldDropThem)
{
    // Block 1 holds a note-on at its start and a note-off 50 ms later. Its pass
    // runs late by the given lateness past its send time (start + 200 ms).
    // The outputs drop what is more than 200 ms late; note-ons fare as they would
    // there, while a note-off is never lost.
    struct Case { juce::uint32 lateness; bool noteOnSent; double noteOnAt; double noteOffAt; };
    const Case cases[] = {
        { 0,   true,  200.0, 250.0 },   // on time: both at their own times
        { 130, true,  230.0, 250.0 },   // the note-on, 130 ms late, is handed over 100 ms back
        { 260, false, 0.0,   360.0 },   // the note-on is dropped, the note-off sent 100 ms back
        { 900, false, 0.0,   1000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lateness);
        Clock late;
        late.processor.emit = [] (int index, std::vector<MidiBufferWrapper>& out)
        {
            out.clear();
            if (index == 1)
                addWrapper (out, fakeDevice (0), { { noteOn, 0 }, { noteOff, 2400 } });
        };

        late.pass();
        const auto blockStart = (double) late.now() + 100.0;
        late.counter = (juce::uint32) (blockStart + 200.0) + c.lateness;
        late.pass();

        const auto sent = late.devices.takeSent();
        ASSERT_EQ (sent.size(), c.noteOnSent ? 2u : 1u);
        size_t i = 0;

        if (c.noteOnSent)
        {
            EXPECT_TRUE (sent[i].message.isNoteOn());
            EXPECT_DOUBLE_EQ (sent[i].timeMs, blockStart + c.noteOnAt);
            ++i;
        }

        EXPECT_TRUE (sent[i].message.isNoteOff());
        EXPECT_DOUBLE_EQ (sent[i].timeMs, blockStart + c.noteOffAt);
        EXPECT_GT (sent[i].timeMs, (double) late.now() - 200.0) << "the output sends it rather than dropping it";
    }
}

TEST (Clock, PlaybackGoesOnAcrossTheWrapOfTheMillisecondCounter)
{
    Clock wrapping (0xffffffffu - 250);
    auto& p = wrapping.processor;
    p.emit = [] (int, std::vector<MidiBufferWrapper>& out)
    {
        out.clear();
        addWrapper (out, fakeDevice (0), { { noteOn, 0 } });
    };

    wrapping.play (120.0);
    wrapping.pass();

    for (int i = 0; i < 10; ++i)
        wrapping.passAfter (100);

    EXPECT_EQ (p.blocks.size(), 11u) << "every block of the second after the wrap was rendered";
    EXPECT_NEAR (wrapping.position(), 2.2, 1e-12);
    EXPECT_NEAR (wrapping.head.displayPpq.load(), 1.8, 1e-12);

    // Send times are on the counter as the outputs read it, wrapped as well.
    const auto sent = wrapping.devices.takeSent();
    ASSERT_EQ (sent.size(), 11u);
    const auto first = (double) (0xffffffffu - 250);

    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_DOUBLE_EQ (sent[i].timeMs, std::fmod (first + 100.0 * (double) i + 200.0, 4294967296.0)) << i;

    EXPECT_LT (sent.back().timeMs, 2000.0);
}

TEST (ContinuousMillisecondCounter, CountsOnPastTheWrapAndToleratesReadingsSlightlyOutOfOrder)
{
    juce::uint32 raw = 0xfffffff0u;
    ContinuousMillisecondCounter counter ([&raw] { return raw; });

    EXPECT_EQ (counter.now(), (juce::int64) 0xfffffff0u);
    raw = 5;
    EXPECT_EQ (counter.now(), (juce::int64) 0x100000005);

    // Another thread's reading from just before the latest one stays just before it.
    raw = 0xfffffffeu;
    EXPECT_EQ (counter.now(), (juce::int64) 0xfffffffeu);
    raw = 10;
    EXPECT_EQ (counter.now(), (juce::int64) 0x10000000a);

    EXPECT_EQ (ContinuousMillisecondCounter::toRawCounter ((double) 0x10000000a), 10.0);
}

TEST_F (ClockFixture, ThreadRunsPassesUntilAskedToStop)
{
    head.bpm.store (120.0);
    head.transportState.store (1);
    pass();
    clock.startThread (juce::Thread::Priority::normal);

    // The counter only moves when the test moves it; wait for the thread to see it.
    advance (1000);
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (head.displayPpq.load() < 1.8 - 1e-9 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();

    EXPECT_NEAR (head.displayPpq.load(), 1.8, 1e-9) << "one second of blocks";
    EXPECT_TRUE (clock.stopThread (5000));
}
