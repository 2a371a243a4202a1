/*
 * Tests how a document turns rendered notes into timed MIDI note messages, one host block at a
 * time. A BlockDriver plays the document from a beat and runs blocks, recording each message with
 * its absolute sample, block index, in-block offset and device. Most tests place notes on a track
 * with setRendered, run blocks and sometimes shift doc->ppqPosition between blocks to act as host
 * drift. They then compare note-on and note-off samples with at(), which assumes 120 bpm at 48
 * kHz; the default 4800-sample block is 0.2 beat. Parameterised suites derive from BlockScheduling
 * through BlockSchedulingCases.
 */
#include "engine/EngineTestSupport.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::DrivenMessage;
using testsupport::fakeOutput;

namespace
{
    // at() depends on this rate, and so does the per-loop bucket in the probability test, so a
    // fixture tempo other than 120 bpm shifts every expected sample.
    constexpr double samplesPerBeat120 = 24000.0;   // 120 bpm at 48000 Hz

    // Collects in recorded order the samples of one note number's note-ons (noteOns true) or
    // note-offs; an empty result means no such message was sent, and callers compare whole
    // vectors, so order and repeats count.
    std::vector<juce::int64> samplesOf (const std::vector<DrivenMessage>& messages, int note, bool noteOns)
    {
        std::vector<juce::int64> samples;

        for (const auto& m : messages)
            if (m.message.getNoteNumber() == note && (noteOns ? isNoteOn (m.message) : isNoteOff (m.message)))
                samples.push_back (m.sample);

        return samples;
    }

    // Rounds half to even to a whole sample: at(0.05) is 1200 and at(0.3) is 7200. Absolute
    // samples start at 0 when play() begins, so this matches only when playing starts at beat 0.
    juce::int64 at (double beat) { return (juce::int64) roundHalfToEven (beat * samplesPerBeat120); }

    std::vector<juce::int64> at (std::initializer_list<double> beats)
    {
        std::vector<juce::int64> samples;
        for (auto beat : beats)
            samples.push_back (at (beat));
        return samples;
    }

    // 6000 samples are a quarter beat at 120 bpm: a key on a quarter beat falls
    // exactly between two blocks.
    constexpr int quarterBeatBlock = 6000;

    // Used with 6000-sample blocks where every key lies on a quarter beat. A note-on with a
    // non-zero offset would show a key on a boundary being placed inside a block rather than at
    // the start of the later one.
    void expectEveryNoteOnAtABlockStart (const std::vector<DrivenMessage>& messages)
    {
        for (const auto& m : messages)
            if (isNoteOn (m.message))
                EXPECT_EQ (m.offset, 0) << "note " << m.message.getNoteNumber() << " in block " << m.block;
    }

    // Records each notified category so that a test can count how many notifications one burst of
    // triggers produced.
    class DocListener : public DocInfoUpdateListener
    {
    public:
        void onDocInfoUpdate (UpdateCategory category) override { categories.push_back ((int) category); }
        std::vector<int> categories;
    };
}

//==============================================================================
class BlockScheduling : public DocumentFixture
{
protected:
    // The way the plug-in uses the scheduler: one block at the current position
    // with emission order recorded.
    struct Emission { bool on; int note; int offset; juce::MidiOutput* output; };

    // Schedules one block without a BlockDriver, under trackLock, at the document's tempo and
    // selected pattern. Both schedule and renderToMidiBuffer get the same recorder, so emitted
    // holds the events from both calls in emission order. The caller must set the sample rate and
    // position first.
    std::vector<Emission> scheduleOneBlock (int samples = 4800)
    {
        std::vector<Emission> emitted;
        auto record = [&emitted] (const ReservedEvent& e, int offset) { emitted.push_back ({ e.isNoteOn, e.note, offset, e.output }); };

        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        const auto tempo = doc->bpm.load();
        doc->schedule (true, true, true, false, tempo, true, false, {}, doc->selectedPattern->uuid, record, samples);
        renderToMidiBuffer (doc->reservedEvents, doc->sampleRate, samples, true, true, true, tempo, false,
                            doc->selectedPattern->uuid, record);
        return emitted;
    }

    // Builds an event that tests push straight into doc->reservedEvents, standing for one left
    // pending by earlier blocks. It takes its channel and output from the track, with velocity 0.5
    // for a note-on and 0 for a note-off; time is in beats.
    ReservedEvent pendingEvent (Track& t, bool on, double time, int note = 67)
    {
        ReservedEvent e;
        e.isNoteOn = on;
        e.channel = t.midiOutChannel;
        e.note = note;
        e.velocity = on ? 0.5f : 0.0f;
        e.time = time;
        e.track = &t;
        e.output = t.outputDevice;
        return e;
    }
};

// A table of cases, each run on a fresh document.
template <typename Case>
class BlockSchedulingCases : public BlockScheduling, public ::testing::WithParamInterface<Case>
{
};

// gtest uses this as the case name, so names in one instantiation must be distinct and contain
// only letters, digits or underscores.
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The pending note-off of 50 is sent at sample 0 and the pending note-on of 51 is dropped. After
// one 4800-sample block, expectedPosition is 4800 / 24000 = 0.2 beat.
TEST_F (BlockScheduling, FirstBlockOfANewPatternIsAJumpThatDropsWhatWasPending)
{
    setRendered (*track, { { 0.0, 60, 0.25 } });
    // Left from before the pattern ever played: a jump ends it at once.
    doc->reservedEvents.push_back (pendingEvent (*track, false, 1.0, 50));
    // Its time of 0.5 beat lies inside the first block, yet it must not sound.
    doc->reservedEvents.push_back (pendingEvent (*track, true, 0.5, 51));

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 50, false), (std::vector<juce::int64> { 0 }));
    EXPECT_TRUE (samplesOf (messages, 51, true).empty());
    EXPECT_EQ (samplesOf (messages, 60, true), (std::vector<juce::int64> { 0 }));
    EXPECT_DOUBLE_EQ (pattern->schedulingContext.expectedPosition, 0.2);
}

// With 0.25-beat blocks, note 61 at 0.25 is exactly where block 0 ends and block 1 begins, so it
// must appear once, at sample 6000. The pattern loops every 8 beats, so the keys repeat at 8 and
// 16.
TEST_F (BlockScheduling, NoteOnABlockBoundaryPlaysOnceAtTheStartOfTheLaterBlock)
{
    setRendered (*track, { { 0.0, 60, 0.1 }, { 0.25, 61, 0.1 }, { 1.0, 62, 0.25 } });

    BlockDriver driver (*doc, quarterBeatBlock);
    driver.play();
    driver.runUntilBeat (16.25);   // the last block starts at beat 16

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, true), at ({ 0.0, 8.0, 16.0 }));     // the loop start too
    EXPECT_EQ (samplesOf (messages, 61, true), at ({ 0.25, 8.25 }));
    EXPECT_EQ (samplesOf (messages, 62, true), at ({ 1.0, 9.0 }));
    EXPECT_EQ (samplesOf (messages, 62, false), at ({ 1.25, 9.25 }));       // an end on a boundary as well
    expectEveryNoteOnAtABlockStart (messages);
}

// Block 0 covers beats 7.9 to 8.15, which wraps to 0.15. Note 70 at 7.95 is 0.05 beat in, which is
// sample 1200. Note 71 at loop beat 0.1 is 0.1 + 0.1 = 0.2 beat in, which is sample 4800. Note 73
// at 0.2 falls in block 1, at 0.25 + 0.05 = 0.3 beat.
TEST_F (BlockScheduling, WrappedWindowPlaysTheLoopEndAndTheLoopStartNegativeKeysIncluded)
{
    setRendered (*track, { { -0.05, 72 }, { 0.1, 71 }, { 0.2, 73 }, { 7.95, 70 } });

    BlockDriver driver (*doc, 6000);                 // 0.25 beat per block at 120 bpm
    driver.play (7.9);
    driver.runBlock();

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 70, true), (std::vector<juce::int64> { at (0.05) }));
    EXPECT_EQ (samplesOf (messages, 72, true), (std::vector<juce::int64> { at (0.05) }));   // key -0.05 is 7.95
    EXPECT_EQ (samplesOf (messages, 71, true), (std::vector<juce::int64> { at (0.2) }));    // rel = p + 0.1
    EXPECT_TRUE (samplesOf (messages, 73, true).empty());                                   // beyond 0.15

    driver.runBlock();
    EXPECT_EQ (samplesOf (driver.takeMessages(), 73, true), (std::vector<juce::int64> { at (0.3) }));
}

// drift is added to ppqPosition after the first block; noteOffSample is the absolute sample where
// the note-off of 60 must arrive.
struct DriftCase
{
    const char* name;
    double drift;
    juce::int64 noteOffSample;

    friend void PrintTo (const DriftCase& c, std::ostream* out) { *out << c.name; }
};

using PendingEventsAfterADrift = BlockSchedulingCases<DriftCase>;

// Note 60 ends at beat 0.5, which is sample 12000 without drift. In the Within case, block 1
// starts 0.00005 beat late, so the end lands 0.3 - 0.00005 beat after it. That is 7198.8 samples,
// or 2398.8 into block 2, which rounds to 11999.
TEST_P (PendingEventsAfterADrift, AreMovedWithinTheToleranceAndDroppedBeyondIt)
{
    const auto& c = GetParam();
    setRendered (*track, { { 0.0, 60, 0.5 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();
    doc->ppqPosition += c.drift;
    driver.runBlocks (3);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, true), (std::vector<juce::int64> { 0 }));
    EXPECT_EQ (samplesOf (messages, 60, false), (std::vector<juce::int64> { c.noteOffSample }));
}

// The moved cases shift by 1.2 and 25 samples, while Beyond, at 72 samples, drops the note-off and
// ends the note at once at 4800. The tolerance therefore lies between 1/960 and 0.003 beat.
INSTANTIATE_TEST_SUITE_P (BlockScheduling, PendingEventsAfterADrift,
                          ::testing::Values (
                              // 0.3 - 0.00005 beats after block 2 starts, aged once
                              DriftCase { "Within", 0.00005, 2 * 4800 + 2399 },
                              // a host's rounding by a tick (25 samples) is drift too
                              DriftCase { "ATickOfAHostsRounding", 1.0 / 960.0, 2 * 4800 + 2375 },
                              // dropped: note-off at offset 0 of block 2
                              DriftCase { "Beyond", 0.003, 4800 }),
                          caseName<DriftCase>);

// Block 1 starts at 0.20008, past the key 0.20004 that block 0 (ending at 0.2) did not reach. The
// note is therefore caught up at offset 0, which is sample 4800. Its end is not pushed back by the
// catch-up, so it sounds slightly under 0.5 beat.
TEST_F (BlockScheduling, AheadBlockStartsCaughtUpNotesAtOnceAndEndsThemOnTime)
{
    setRendered (*track, { { 0.20004, 61, 0.5 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();
    doc->ppqPosition += 0.00008;                     // g = 0.00008 beat
    driver.runBlocks (4);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 61, true), (std::vector<juce::int64> { 4800 }));
    EXPECT_EQ (samplesOf (messages, 61, false), (std::vector<juce::int64> { 4800 + 11998 }));   // (0.5 - 0.00008) beats
}

// Block 0 already sent note 62 at 0.19997, which rounds to sample 4799. Block 1 starts at 0.19995,
// before that key, and must not send it again. Note 63 is 0.00005 beat, or 1.2 samples, after the
// window start, so it lands at offset 1.
TEST_F (BlockScheduling, BehindBlockDoesNotScheduleWhatThePreviousBlockAlreadyDid)
{
    setRendered (*track, { { 0.19997, 62, 0.1 }, { 0.2, 63, 0.1 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();
    doc->ppqPosition -= 0.00005;                     // ws = 0.19995, expected 0.2
    driver.runBlock();

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 62, true), (std::vector<juce::int64> { 4799 }));
    EXPECT_EQ (samplesOf (messages, 63, true), (std::vector<juce::int64> { 4800 + 1 }));   // 0.00005 after ws
}

struct SamePitchCase
{
    const char* name;
    double firstDuration;
    // Only the first three messages are compared: A's note-on, then B's note-on and A's note-off
    // in whichever order the engine emits them.
    std::vector<int> order;     // 1 note-on, 0 note-off

    friend void PrintTo (const SamePitchCase& c, std::ostream* out) { *out << c.name; }
};

using NoteOnBeforeTheEndOfAnEarlierNoteOfItsPitch = BlockSchedulingCases<SamePitchCase>;

// Note A starts at 0; B has the same pitch and starts at 0.1, which is sample 2400. A's end lies
// one or two samples after B's start, depending on the case.
TEST_P (NoteOnBeforeTheEndOfAnEarlierNoteOfItsPitch, FollowsThatEndOnlyWhenOneSampleBeforeIt)
{
    const auto& c = GetParam();
    setRendered (*track, { { 0.0, 60, c.firstDuration, 1.0f, true, 0 }, { 0.1, 60, 0.05, 1.0f, true, 1 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    std::vector<int> order;
    std::vector<juce::int64> samples;
    for (const auto& m : driver.takeMessages())
    {
        order.push_back (isNoteOn (m.message) ? 1 : 0);
        samples.push_back (m.sample);
    }

    // Cuts off later messages such as B's note-off; if fewer than three arrived, the missing
    // entries become 0 and the comparison fails.
    order.resize (3);
    EXPECT_EQ (order, c.order);
    if (c.order[1] == 0)
        EXPECT_EQ (samples[1], samples[2]);     // same sample, note-off first
}

// OneSample: A ends at 2401 and B is moved behind that note-off to the same sample. TwoSamples: B
// keeps 2400, so the order becomes note-on, note-on, note-off.
INSTANTIATE_TEST_SUITE_P (BlockScheduling, NoteOnBeforeTheEndOfAnEarlierNoteOfItsPitch,
                          ::testing::Values (
                              // on A, off A (2401), on B moved to 2401 behind it
                              SamePitchCase { "OneSample", 0.1 + 1.0 / samplesPerBeat120, { 1, 0, 1 } },
                              // two samples apart: B starts at 2400 and A's end at 2402 cuts it, as written
                              SamePitchCase { "TwoSamples", 0.1 + 2.0 / samplesPerBeat120, { 1, 1, 0 } }),
                          caseName<SamePitchCase>);

// At offset 2400 there are three events: note 50 on fakeOutput(1), plus the end of 60 and the
// start of 61 on fakeOutput(2). The expected list puts fakeOutput(1) first, then the note-off
// before the note-on.
TEST_F (BlockScheduling, AtOneOffsetTheLowerOutputComesFirstAndNoteOffsLeadWithinAnOutput)
{
    track->outputDevice = fakeOutput (2);
    auto other = addTrack (*pattern, fakeOutput (1));
    setRendered (*track, { { 0.0, 60, 0.1 }, { 0.1, 61, 0.05 } });
    setRendered (*other, { { 0.1, 50, 0.05 } });

    // scheduleOneBlock does not go through a BlockDriver, so the rate and position are set here by
    // hand.
    doc->prepareToPlay (48000.0, 4800);
    doc->ppqPosition = 0.0;
    const auto emitted = scheduleOneBlock();

    std::vector<std::pair<int, bool>> atOffset2400;
    for (const auto& e : emitted)
        if (e.offset == 2400)
            atOffset2400.emplace_back (e.note, e.on);

    EXPECT_EQ (atOffset2400, (std::vector<std::pair<int, bool>> { { 50, true }, { 60, false }, { 61, true } }));
}

// The note yields three sub-events of pitch 64 (checked below). Each 8-beat loop, or 192000
// samples, is a bucket of note-ons. Any loop that plays must hold all three, and loops that play
// none are simply absent from perLoop.
TEST_F (BlockScheduling, SubNotesOfOneNotePlayAllOrNoneUnderProbability)
{
    doc->bypassAllMod.exchange (true);
    auto note = makeCoreNote (0.8f, 240, 3, 0.5f);
    track->setNote (0, 64, note, false);
    ASSERT_EQ (std::count_if (track->finalNoteEvents.begin(), track->finalNoteEvents.end(),
                              [] (const auto& entry) { return entry.second.note == 64; }), 3);

    BlockDriver driver (*doc);
    driver.keepMessages = false;
    std::map<juce::int64, int> perLoop;
    driver.onMessage = [&perLoop] (const DrivenMessage& m)
    {
        if (isNoteOn (m.message) && m.message.getNoteNumber() == 64)
            ++perLoop[m.sample / (juce::int64) (8 * samplesPerBeat120)];
    };

    driver.play();
    const int loops = 120;
    driver.runBlocks (loops * 40);                   // 8 beats = 40 blocks at 120 bpm

    int played = 0;
    for (const auto& [loop, count] : perLoop)
    {
        EXPECT_EQ (count, 3) << "loop " << loop;
        ++played;
    }

    // Over 120 loops, between 11 and 109 must have played, so the probability must actually vary
    // rather than always or never firing.
    EXPECT_GT (played, 10);
    EXPECT_LT (played, loops - 10);
}

// The note of 60 and the pending note-on of 67 belong to the old pattern. The new pattern's note
// 80 at 0.3 lands at document beat 0.3, so the position carries on across the switch instead of
// restarting.
TEST_F (BlockScheduling, SwitchingPatternsWhilePlayingEndsTheOldPatternsNotesAtOnce)
{
    auto second = std::make_shared<Pattern> (*doc, juce::String ("B"));
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->patterns.push_back (second);
    }
    auto secondTrack = addTrack (*second, fakeOutput (1));
    setRendered (*secondTrack, { { 0.3, 80, 0.1 } });
    setRendered (*track, { { 0.0, 60, 2.0 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();
    doc->reservedEvents.push_back (pendingEvent (*track, true, 0.5, 67));   // a note-on still waiting
    doc->selectPattern (second);
    driver.runBlocks (2);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, false), (std::vector<juce::int64> { 4800 }));
    EXPECT_TRUE (samplesOf (messages, 67, true).empty());
    EXPECT_EQ (samplesOf (messages, 80, true), (std::vector<juce::int64> { at (0.3) }));
}

//==============================================================================
TEST_F (BlockScheduling, FlushRequestEndsPendingNotesSchedulesNothingAndIsAcknowledged)
{
    setRendered (*track, { { 0.0, 60, 1.0 }, { 0.3, 61, 0.1 }, { 0.9, 62, 0.1 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    doc->flushHandshake.store (1);
    driver.runBlocks (3);
    EXPECT_EQ (doc->flushHandshake.load(), 0x101);

    auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, false), (std::vector<juce::int64> { 4800 }));
    EXPECT_TRUE (samplesOf (messages, 61, true).empty());

    // Withdrawing the request gives 0x100 after the next block, and scheduling resumes. That fifth
    // block covers beats 0.8 to 1.0, so note 62 sounds at 0.9.
    doc->flushHandshake.store (0);
    driver.runBlock();
    EXPECT_EQ (doc->flushHandshake.load(), 0x100);
    EXPECT_EQ (samplesOf (driver.takeMessages(), 62, true), (std::vector<juce::int64> { at (0.9) }));
}

// In all three cases, an acknowledgement changes the word only when the stored value still equals
// the value the block read.
TEST_F (BlockScheduling, AcknowledgementNeverCoversARequestStoredWhileTheBlockRan)
{
    // The block read 0x100 (acknowledged, no request); the load stores its request.
    doc->flushHandshake.store (1);
    doc->acknowledgeFlush (0x100);
    EXPECT_EQ (doc->flushHandshake.load(), 1) << "the request must stand for the next block";

    doc->acknowledgeFlush (1);
    EXPECT_EQ (doc->flushHandshake.load(), 0x101);

    // A withdrawal while a flushing block runs is not undone by its acknowledgement.
    doc->flushHandshake.store (0);
    doc->acknowledgeFlush (1);
    EXPECT_EQ (doc->flushHandshake.load(), 0);
}

//==============================================================================
TEST_F (BlockScheduling, NotesOfARemovedTrackEndAtTheNextBlockWithoutTouchingTheTrack)
{
    auto other = addTrack (*pattern, fakeOutput (1), 3);
    setRendered (*other, { { 0.0, 55, 4.0 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    std::weak_ptr<Track> watch = other;
    pattern->removeTrack (other->uuid);
    other.reset();
    // The track object is gone before the next block. The note-off below must still carry that
    // track's device and channel, so the pending event cannot depend on reading the track.
    ASSERT_TRUE (watch.expired());

    driver.runBlock();
    const auto messages = driver.takeMessages();
    ASSERT_EQ (samplesOf (messages, 55, false), (std::vector<juce::int64> { 4800 }));

    for (const auto& m : messages)
        if (isNoteOff (m.message))
        {
            EXPECT_EQ (m.device, fakeOutput (1));
            EXPECT_EQ (m.message.getChannel(), 3);
        }
}

// The three ways that cases below remove a track from the document.
enum class Leave { removePattern, loadInitialSet, replaceTrack };

struct LeaveCase
{
    const char* name;
    Leave how;

    friend void PrintTo (const LeaveCase& c, std::ostream* out) { *out << c.name; }
};

using NotesOfATrackThatLeavesTheDocument = BlockSchedulingCases<LeaveCase>;

// Pattern B is selected and holds a 4-beat note of 57 on channel 4. Each way of leaving must end
// that note at the start of the next block, at sample 4800.
TEST_P (NotesOfATrackThatLeavesTheDocument, EndAtTheNextBlock)
{
    const auto how = GetParam().how;
    auto second = std::make_shared<Pattern> (*doc, juce::String ("B"));
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->patterns.push_back (second);
    }
    auto secondTrack = addTrack (*second, fakeOutput (2), 4);
    setRendered (*secondTrack, { { 0.0, 57, 4.0 } });
    doc->selectPattern (second);

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();
    ASSERT_EQ (samplesOf (driver.messages, 57, true).size(), 1u);

    std::weak_ptr<Track> watch = secondTrack;

    if (how == Leave::removePattern)
    {
        doc->removePattern (second->uuid, false);
    }
    else if (how == Leave::loadInitialSet)
    {
        doc->loadInitialSet();
    }
    else
    {
        std::unique_ptr<juce::XmlElement> xml (secondTrack->exportToXML (false));
        second->replaceWithNewTrackInstance (secondTrack->uuid, xml.get());
    }

    // Releasing the test's own references lets the ASSERT prove the document kept none.
    second.reset();
    secondTrack.reset();
    ASSERT_TRUE (watch.expired());

    driver.runBlock();
    EXPECT_EQ (samplesOf (driver.takeMessages(), 57, false), (std::vector<juce::int64> { 4800 }));
}

INSTANTIATE_TEST_SUITE_P (BlockScheduling, NotesOfATrackThatLeavesTheDocument,
                          ::testing::Values (LeaveCase { "WithItsPattern", Leave::removePattern },
                                             LeaveCase { "WithTheWholeContent", Leave::loadInitialSet },
                                             LeaveCase { "ReplacedByUndo", Leave::replaceTrack }),
                          caseName<LeaveCase>);

// Track 1 leaves after one block, so its note-off lands at sample 4800. Track 4 leaves after six
// blocks, at 28800. The 26 blocks in total cover 5.2 beats, so the others reach their beat-4 ends
// at 96000.
TEST_F (BlockScheduling, NotesOfTheTracksThatStayEndOnTimeWhileOthersLeaveOneAfterAnother)
{
    // Tracks 0..5 each hold one note of four beats; 1 and 4 leave after the first and
    // the sixth block, the others end where their notes end.
    std::vector<std::shared_ptr<Track>> tracks;

    for (int i = 0; i < 6; ++i)
    {
        tracks.push_back (addTrack (*pattern, fakeOutput (1 + i % 2), 1 + i));
        setRendered (*tracks.back(), { { 0.0, 40 + i, 4.0 } });
    }

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    // The ASSERT inside the lambda only leaves the lambda, so the test goes on after a failure
    // there.
    auto leave = [&] (int i)
    {
        std::weak_ptr<Track> watch = tracks[(size_t) i];
        pattern->removeTrack (tracks[(size_t) i]->uuid);
        tracks[(size_t) i].reset();
        ASSERT_TRUE (watch.expired());
    };

    leave (1);

    for (int b = 0; b < 5; ++b)
        driver.runBlock();

    leave (4);

    for (int b = 0; b < 20; ++b)
        driver.runBlock();

    const auto messages = driver.takeMessages();
    const std::map<int, std::vector<juce::int64>> expectedNoteOffs {
        { 40, at ({ 4.0 }) }, { 41, { 4800 } }, { 42, at ({ 4.0 }) },
        { 43, at ({ 4.0 }) }, { 44, { 6 * 4800 } }, { 45, at ({ 4.0 }) },
    };

    for (const auto& [note, samples] : expectedNoteOffs)
    {
        EXPECT_EQ (samplesOf (messages, note, true), (std::vector<juce::int64> { 0 })) << "note " << note;
        EXPECT_EQ (samplesOf (messages, note, false), samples) << "note " << note;
    }
}

//==============================================================================
class SongScheduling : public BlockScheduling
{
protected:
    // The song plays the 8-beat pattern and then the 4-beat short pattern, 12 beats in all, with
    // patternMode turned off. Note 61 at beat 1 of the short pattern therefore sounds at song beat
    // 9.
    void SetUp() override
    {
        BlockScheduling::SetUp();

        shortPattern = std::make_shared<Pattern> (*doc, juce::String ("Short"));
        shortPattern->numBeats = 4;
        shortTrack = addTrack (*shortPattern, fakeOutput (1));
        shortTrack->setLength (4);

        setRendered (*track, { { 0.0, 60, 0.5 } });
        setRendered (*shortTrack, { { 1.0, 61, 0.5 } });

        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->patterns.push_back (shortPattern);
        doc->song->entries.push_back ({ pattern, "first", false, 0.0 });
        doc->song->entries.push_back ({ shortPattern, "second", false, 0.0 });
        doc->song->reconstruct();
        doc->patternMode = false;
    }

    void TearDown() override
    {
        shortTrack.reset();
        shortPattern.reset();
        BlockScheduling::TearDown();
    }

    std::shared_ptr<Pattern> shortPattern;
    std::shared_ptr<Track> shortTrack;
};

// The song loops at 12, so note 60 repeats at 0, 12 and 24, and note 61 at 9 and 21.
TEST_F (SongScheduling, EntriesPlayOneAfterAnotherAndTheSongLoops)
{
    ASSERT_DOUBLE_EQ (doc->song->totalLength, 12.0);

    BlockDriver driver (*doc);
    driver.play();
    driver.runUntilBeat (25.0);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, true), (std::vector<juce::int64> { at (0), at (12), at (24) }));
    EXPECT_EQ (samplesOf (messages, 61, true), (std::vector<juce::int64> { at (9), at (21) }));
}

// The short entry starts at beat 8 and again at 20, both on 0.25-beat boundaries, so note 63 must
// also appear once, at a block start.
TEST_F (SongScheduling, NoteOnABlockBoundaryPlaysOnceAtTheStartOfTheLaterBlock)
{
    setRendered (*track, { { 0.0, 60, 0.1 }, { 0.25, 61, 0.1 } });
    setRendered (*shortTrack, { { 0.0, 63, 0.1 } });     // its entry starts at beat 8

    BlockDriver driver (*doc, quarterBeatBlock);
    driver.play();
    driver.runUntilBeat (24.25);   // the last block starts at beat 24

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, true), at ({ 0.0, 12.0, 24.0 }));    // the song's loop start too
    EXPECT_EQ (samplesOf (messages, 61, true), at ({ 0.25, 12.25 }));
    EXPECT_EQ (samplesOf (messages, 63, true), at ({ 8.0, 20.0 }));
    expectEveryNoteOnAtABlockStart (messages);
}

// Without looping, the run to beat 30 must hold each note only once, and the end of 61 must still
// arrive at 9.5.
TEST_F (SongScheduling, SongThatDoesNotLoopPlaysOnce)
{
    doc->song->loop.store (false);

    BlockDriver driver (*doc);
    driver.play();
    driver.runUntilBeat (30.0);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, true), (std::vector<juce::int64> { at (0) }));
    EXPECT_EQ (samplesOf (messages, 61, true), (std::vector<juce::int64> { at (9) }));
    EXPECT_EQ (samplesOf (messages, 61, false), (std::vector<juce::int64> { at (9.5) }));
}

// With no entries there is nothing to play, even though the song is set to loop.
TEST_F (SongScheduling, LoopingSongWithoutEntriesSchedulesNothing)
{
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.clear();
        doc->song->reconstruct();
    }

    BlockDriver driver (*doc);
    driver.play();
    driver.runUntilBeat (10.0);
    EXPECT_TRUE (driver.takeMessages().empty());
}

//==============================================================================
struct ShortNoteCase
{
    const char* name;
    double duration;

    friend void PrintTo (const ShortNoteCase& c, std::ostream* out) { *out << c.name; }
};

using NoteTooShortForOneSample = BlockSchedulingCases<ShortNoteCase>;

// All three durations cover less than one sample (0.00001 beat is 0.24 sample). The note-on at
// 0.1, sample 2400, must still get its note-off one sample later.
TEST_P (NoteTooShortForOneSample, StillEndsOneSampleAfterItStarts)
{
    setRendered (*track, { { 0.1, 60, GetParam().duration } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    const auto messages = driver.takeMessages();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_TRUE (isNoteOn (messages[0].message));
    EXPECT_EQ (messages[0].sample, 2400);
    EXPECT_TRUE (isNoteOff (messages[1].message));
    EXPECT_EQ (messages[1].sample, 2401);
}

INSTANTIATE_TEST_SUITE_P (BlockScheduling, NoteTooShortForOneSample,
                          ::testing::Values (ShortNoteCase { "ZeroLength", 0.0 },
                                             ShortNoteCase { "NegativeLength", -0.3 },
                                             ShortNoteCase { "BelowOneSample", 0.00001 }),
                          caseName<ShortNoteCase>);

// With room for four pending events, the expected two note-ons and two note-offs are what two
// notes with both their events need. The other notes are refused whole instead of sounding with no
// way to end.
TEST_F (BlockScheduling, FullPendingListRefusesWholeNotesAndNeverLosesANoteOff)
{
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->reservedEvents.setCapacity (4);
    }

    setRendered (*track, { { 0.0, 60, 1.0 }, { 0.05, 61, 1.0 }, { 0.1, 62, 1.0 }, { 0.15, 63, 1.0 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runUntilBeat (2.0);

    const auto messages = driver.takeMessages();
    int ons = 0, offs = 0;
    for (const auto& m : messages)
        (isNoteOn (m.message) ? ons : offs) += 1;

    EXPECT_EQ (ons, 2);
    EXPECT_EQ (offs, 2);
}

// Both long notes are still pending when the transport stops. The next block must send both
// note-offs at its start, sample 4800, and leave no pending events.
TEST_F (BlockScheduling, StoppingSendsEveryPendingNoteOffAtOnce)
{
    setRendered (*track, { { 0.0, 60, 3.0 }, { 0.1, 64, 3.0 } });

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();
    driver.stop();
    driver.runBlock();

    const auto messages = driver.takeMessages();
    EXPECT_EQ (samplesOf (messages, 60, false), (std::vector<juce::int64> { 4800 }));
    EXPECT_EQ (samplesOf (messages, 64, false), (std::vector<juce::int64> { 4800 }));
    EXPECT_TRUE (doc->reservedEvents.empty());
}

//==============================================================================
TEST (PlaybackOverAnHour, InitialSetKeepsEveryNoteMatchedAndEveryOffsetExact)
{
    // Its initial set has 80 bpm and four notes per 8-beat loop, as asserted below. The false
    // argument differs from the true passed in the notification test; its meaning is not asserted
    // here.
    TempelloDocument doc (false);
    auto track = doc.patterns.front()->tracks.front();
    track->outputDevice = fakeOutput (0);
    ASSERT_DOUBLE_EQ (doc.bpm.load(), 80.0);

    std::vector<std::pair<double, FinalNoteEvent>> rendered (track->finalNoteEvents.begin(), track->finalNoteEvents.end());
    ASSERT_EQ (rendered.size(), 4u);

    const double loopBeats = 8.0;
    const double samplesPerBeat = 48000.0 * 60.0 / 80.0;

    // Every message of the hour at its exactly computed sample.
    std::multiset<std::pair<juce::int64, bool>> outstanding;
    // 600 loops of 8 beats make 4800 beats, which at 80 bpm is exactly one hour. Each expected
    // message uses the same half-to-even rounding at 36000 samples per beat.
    for (int loop = 0; loop < 600; ++loop)
    {
        for (const auto& [key, e] : rendered)
        {
            const auto start = (double) loop * loopBeats + key;
            outstanding.emplace ((juce::int64) roundHalfToEven (start * samplesPerBeat), true);
            outstanding.emplace ((juce::int64) roundHalfToEven ((start + e.duration) * samplesPerBeat), false);
        }
    }

    BlockDriver driver (doc, 512);
    driver.keepMessages = false;

    int open = 0, unexpected = 0, ons = 0;

    // Each message must match and use up an exact (sample, kind) entry. Extra or displaced
    // messages are counted as unexpected, and open notes must never drop below zero.
    driver.onMessage = [&] (const DrivenMessage& m)
    {
        const bool on = isNoteOn (m.message);
        auto found = outstanding.find ({ m.sample, on });

        if (found == outstanding.end())
            ++unexpected;
        else
            outstanding.erase (found);

        open += on ? 1 : -1;
        ons += on ? 1 : 0;
        EXPECT_GE (open, 0);
    };

    driver.play();
    // 3600 × 48000 / 512 is exactly 337500 blocks, and the product fits in an int.
    const juce::int64 blocksPerHour = 3600 * 48000 / 512;
    driver.runBlocks ((int) blocksPerHour);

    // Stopping and running one more block sends any note-offs still pending.
    driver.stop();
    driver.runBlock();

    EXPECT_EQ (unexpected, 0);
    EXPECT_TRUE (outstanding.empty());
    EXPECT_EQ (open, 0);
    // 80 bpm for an hour is 4800 beats: 600 loops of four notes.
    EXPECT_EQ (ons, 600 * 4);
}

//==============================================================================
TEST (TransportNotification, SeveralTriggersBeforeTheMessageLoopGiveOneNotification)
{
    TempelloDocument doc (true);
    DocListener listener;
    doc.addListener (&listener);

    for (int i = 0; i < 3; ++i)
    {
        doc.transportChangePending.exchange (true);
        doc.triggerAsyncUpdate();
    }

    doc.handleUpdateNowIfNeeded();
    EXPECT_EQ (listener.categories, (std::vector<int> { DocInfoUpdateListener::TransportChanged }));

    doc.triggerAsyncUpdate();
    doc.handleUpdateNowIfNeeded();
    EXPECT_EQ (listener.categories.size(), 1u);

    doc.removeListener (&listener);
}

//==============================================================================
TEST_F (BlockScheduling, StandaloneBlockGathersEachDevicesMessagesInOrder)
{
    track->outputDevice = fakeOutput (1);
    auto other = addTrack (*pattern, fakeOutput (2));
    setRendered (*track, { { 0.0, 60, 0.05 }, { 0.1, 62, 0.05 } });
    setRendered (*other, { { 0.05, 70, 0.2 } });
    track->midiOutChannel = 10;

    BlockDriver driver (*doc);
    driver.play();
    driver.runBlock();

    // Each device gets one wrapper, and the wrappers are expected in the order fakeOutput(1),
    // fakeOutput(2).
    ASSERT_EQ (driver.outputs.size(), 2u);
    EXPECT_EQ (driver.outputs[0].device, fakeOutput (1));
    EXPECT_EQ (driver.outputs[1].device, fakeOutput (2));

    std::vector<std::tuple<int, int, int>> first;   // status, note, sample
    for (const auto metadata : driver.outputs[0].buffer)
        first.emplace_back (metadata.data[0], metadata.data[1], metadata.samplePosition);

    EXPECT_EQ (first, (std::vector<std::tuple<int, int, int>> {
                          { 0x99, 60, 0 }, { 0x89, 60, 1200 }, { 0x99, 62, 2400 }, { 0x89, 62, 3600 } }));

    // A device without messages in a later block carries nothing.
    setRendered (*other, {});
    driver.runBlocks (2);
    // Only wrappers whose device is null are checked, and each must hold an empty buffer.
    for (const auto& wrapper : driver.outputs)
        if (wrapper.device == nullptr)
            EXPECT_TRUE (wrapper.buffer.isEmpty());
}

//==============================================================================
// An 8-beat pattern, 0.2-beat blocks. The first block starts at `from`; the
// second is moved by `nudge` so that it continues the first across the loop end.
struct AcrossTheLoopEndCase
{
    const char* name;
    double from, nudge;
    std::vector<Rendered> notes;
    // Offsets are counted from the start of the second block, which is sample 4800.
    std::map<int, juce::int64> noteOnOffsets;   // inside the second block; absent: not played there
    std::map<int, juce::int64> noteOffOffsets;

    friend void PrintTo (const AcrossTheLoopEndCase& c, std::ostream* out) { *out << c.name; }
};

using BehindAndAheadAcrossTheLoopEnd = BlockSchedulingCases<AcrossTheLoopEndCase>;

// After the first block, which is discarded, the position is moved by nudge. emplace keeps only
// the first message per note, and operator[] below reads 0 for a note with no note-off.
TEST_P (BehindAndAheadAcrossTheLoopEnd, ScheduleOnlyWhatThePreviousBlockLeft)
{
    const auto& c = GetParam();
    setRendered (*track, c.notes);

    BlockDriver driver (*doc);
    driver.play (c.from);
    driver.runBlock();
    driver.takeMessages();
    doc->ppqPosition += c.nudge;
    driver.runBlocks (4);

    // Samples counted from the start of the second block; the first message of each kind only.
    std::map<int, juce::int64> ons, offs;
    for (const auto& m : driver.takeMessages())
    {
        if (isNoteOn (m.message) && m.block == 1)
            ons.emplace (m.message.getNoteNumber(), m.offset);
        else if (isNoteOff (m.message))
            offs.emplace (m.message.getNoteNumber(), m.sample - 4800);
    }

    EXPECT_EQ (ons, c.noteOnOffsets);

    for (const auto& [note, offset] : c.noteOffOffsets)
        EXPECT_EQ (offs[note], offset) << "note-off of " << note;
}

// Behind case 1: the window starts at 7.89995. Note 60 at 7.89997 was already sent; 61 lies
// 0.05005 beat after the window start, which rounds to 1201; 62 lies 0.15005 beat after it, which
// rounds to 3601. Ahead case: the window starts at 0.00004, so 60 and 61, between 7.99996 and the
// window start, are caught up at 0, and 62 lands at 2399.
INSTANTIATE_TEST_SUITE_P (
    BlockScheduling, BehindAndAheadAcrossTheLoopEnd,
    ::testing::Values (
        // Behind, wrapped window, expected position in [ws, L): [exp, L) and [0, we).
        AcrossTheLoopEndCase { "BehindExpectedBeforeTheLoopEnd", 7.7, -0.00005,
                               { { 7.89997, 60, 0.5, 1.0f, true, 0 }, { 7.95, 61, 0.1, 1.0f, true, 1 },
                                 { 0.05, 62, 0.1, 1.0f, true, 2 } },
                               { { 61, 1201 }, { 62, 3601 } }, {} },
        // Behind, wrapped window, expected position in [0, we): only [exp, we).
        AcrossTheLoopEndCase { "BehindExpectedAfterTheLoopEnd", 7.8, -0.00005,
                               { { 7.99997, 60, 0.5, 1.0f, true, 0 }, { 0.1, 62, 0.1, 1.0f, true, 1 } },
                               { { 62, 2401 } }, {} },
        // Ahead across the loop end: the catch-up runs from exp to L and on from 0 to ws.
        AcrossTheLoopEndCase { "AheadAcrossTheLoopEnd", 7.79996, 0.00008,
                               { { 7.99998, 60, 0.5, 1.0f, true, 0 }, { 0.00002, 61, 0.5, 1.0f, true, 1 },
                                 { 0.1, 62, 0.1, 1.0f, true, 2 } },
                               { { 60, 0 }, { 61, 0 }, { 62, 2399 } }, { { 60, 11998 }, { 61, 11998 } } }),
    caseName<AcrossTheLoopEndCase>);
