// Changing the song's arrangement while it plays: the notes of what was removed
// or moved end at once, and playback goes on where that music now is, inside
// the song.

#include "engine/EngineTestSupport.h"

#include <algorithm>

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::DrivenMessage;
using testsupport::fakeOutput;

namespace
{
    // Samples per block for every test. With 24000 samples per beat, as the note positions 6.0 *
    // 24000 below assume, each block moves the position 0.2 beats, so 5 blocks make one beat and
    // 50 make ten.
    constexpr int arrangementBlock = 4800;          // 0.2 beats at 120 bpm

    // Sample positions of one note's note-ons and note-offs, in the order the messages arrived, so
    // a test can compare them with an exact list.
    struct NoteEvents
    {
        std::vector<juce::int64> ons, offs;
    };

    // Messages with another note number are skipped. A matching message that is neither on nor off
    // lands in neither list.
    NoteEvents eventsOf (const std::vector<DrivenMessage>& messages, int note)
    {
        NoteEvents events;

        for (const auto& m : messages)
        {
            if (m.message.getNoteNumber() != note)
                continue;

            if (isNoteOn (m.message))
                events.ons.push_back (m.sample);
            else if (isNoteOff (m.message))
                events.offs.push_back (m.sample);
        }

        return events;
    }
}

//==============================================================================
// Three patterns of 8 beats, "A", "B" and "C", each with one track that holds one
// long note at its start (60, 61 and 62, 6 beats), played in that order.
class ArrangementWhilePlaying : public DocumentFixture
{
protected:
    // Builds the song A, B, C, 8 beats each and 24 in all. patterns[0] is the fixture's own
    // pattern and track, renamed "A". B and C are new patterns, each with one 8-beat track on
    // output 0, and only those two are added to doc->patterns. Each entry takes the lowercase
    // pattern name, which removeEntry selects by.
    void SetUp() override
    {
        DocumentFixture::SetUp();

        patterns.push_back (pattern);
        pattern->name = "A";
        setRendered (*track, { { 0.0, 60, 6.0 } });

        for (int i = 1; i < 3; ++i)
        {
            auto p = std::make_shared<Pattern> (*doc, juce::String::charToString ((juce::juce_wchar) ('A' + i)));
            auto t = addTrack (*p, fakeOutput (0));
            t->setLength (8);
            setRendered (*t, { { 0.0, 60 + i, 6.0 } });
            patterns.push_back (p);
        }

        // The document's pattern list and the song entries are changed under trackLock, as the
        // tests below also do, and reconstruct follows every change to the entries.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);

        for (size_t i = 1; i < patterns.size(); ++i)
            doc->patterns.push_back (patterns[i]);

        for (auto& p : patterns)
            doc->song->entries.push_back ({ p, p->name.toLowerCase(), false, 0.0 });

        doc->song->reconstruct();
        doc->patternMode = false;
    }

    // Drops the fixture's extra references to the patterns before the base teardown. This lets a
    // test call TearDown and then SetUp to start a case from a fresh document.
    void TearDown() override
    {
        patterns.clear();
        DocumentFixture::TearDown();
    }

    // Removes through the song's own selection and removal calls rather than by editing entries
    // directly, so the song handles the change while playing.
    void removeEntry (const juce::String& instance)
    {
        doc->song->select (instance);
        doc->song->removeSelectedInstance();
    }

    // The playing position in beats as these tests read it: the sum of the document's two ppq
    // values.
    double position() const { return doc->ppqPosition + doc->ppqCompensation; }

    // First sample of the next block the driver will run. It is read right after an edit, so it is
    // where that edit's note-offs and restarts are expected.
    juce::int64 blockStart (const BlockDriver& driver) const { return driver.blockIndex * arrangementBlock; }

    std::vector<std::shared_ptr<Pattern>> patterns;
};

// Runs both with and without looping. At beat 10, B (beats 8 to 16) sounds 61. Removing B moves C
// to beats 8 to 16 and makes the song 16 beats long. The next block ends 61 and starts 62 at its
// first sample, and five blocks after restarting at beat 8 the position is 8 + 5 × 0.2 = 9.
TEST_F (ArrangementWhilePlaying, RemovingThePlayingEntryEndsItsNoteAndGoesOnWithTheNextEntry)
{
    for (const bool loop : { true, false })
    {
        SCOPED_TRACE (loop ? "looping" : "playing once");
        // TearDown then SetUp gives each pass a new document, song and driver.
        TearDown();
        SetUp();
        doc->song->loop.store (loop);

        BlockDriver driver (*doc, arrangementBlock);
        driver.play();
        driver.runUntilBeat (10.0);                     // inside "B", its note sounding
        ASSERT_EQ (eventsOf (driver.messages, 61).ons.size(), 1u);
        driver.takeMessages();

        removeEntry ("b");
        const auto removedAt = blockStart (driver);
        driver.runBlocks (5);

        const auto messages = driver.takeMessages();
        EXPECT_EQ (eventsOf (messages, 61).offs, (std::vector<juce::int64> { removedAt }));
        // "C" now starts at beat 8: playback goes on from its start.
        EXPECT_EQ (eventsOf (messages, 62).ons, (std::vector<juce::int64> { removedAt }));
        EXPECT_NEAR (position(), 9.0, 1.0e-9);
        EXPECT_DOUBLE_EQ (doc->song->totalLength, 16.0);
    }
}

// At beat 19, C (16 to 24) sounds 62. Removing C leaves a 16-beat song, so the position must come
// back inside it. Looping restarts at 0, plays A's 60 again and reads 0.2 after one block. Playing
// once goes to the end at 16, reads 16.2 and plays nothing more.
TEST_F (ArrangementWhilePlaying, RemovingTheLastPlayingEntryKeepsThePositionInsideTheSong)
{
    struct Case
    {
        bool loop;
        double expectedPosition;    // one block after the removal
        bool firstEntryPlaysAgain;
    };

    for (const auto& c : { Case { true, 0.2, true }, Case { false, 16.2, false } })
    {
        SCOPED_TRACE (c.loop ? "looping" : "playing once");
        TearDown();
        SetUp();
        doc->song->loop.store (c.loop);

        BlockDriver driver (*doc, arrangementBlock);
        driver.play();
        driver.runUntilBeat (19.0);                     // inside "C"
        driver.takeMessages();

        removeEntry ("c");
        const auto removedAt = blockStart (driver);
        driver.runBlock();

        const auto messages = driver.takeMessages();
        EXPECT_EQ (eventsOf (messages, 62).offs, (std::vector<juce::int64> { removedAt }));
        EXPECT_NEAR (position(), c.expectedPosition, 1.0e-9);
        EXPECT_EQ (eventsOf (messages, 60).ons.size(), c.firstEntryPlaysAgain ? 1u : 0u);

        // A song that does not loop has ended there: nothing more plays.
        driver.runBlocks (20);
        if (! c.loop)
            EXPECT_TRUE (driver.takeMessages().empty());
    }
}

// Every entry is removed at beat 3. Only the note-off of 60 is sent, at the edit's block. The
// position restarts from 0, and fifty empty blocks take it to 10.
TEST_F (ArrangementWhilePlaying, ASongWhoseEntriesWereAllRemovedPlaysNothingFromItsStart)
{
    BlockDriver driver (*doc, arrangementBlock);
    driver.play();
    driver.runUntilBeat (3.0);
    driver.takeMessages();

    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        // The selection is set directly under the lock so that one removeSelectedInstance call
        // takes all three entries.
        for (auto& entry : doc->song->entries)
            entry.selected = true;
    }

    doc->song->removeSelectedInstance();
    const auto removedAt = blockStart (driver);
    driver.runBlocks (50);

    const auto messages = driver.takeMessages();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (isNoteOff (messages.front().message));
    EXPECT_EQ (messages.front().message.getNoteNumber(), 60);
    EXPECT_EQ (messages.front().sample, removedAt);
    EXPECT_NEAR (position(), 10.0, 1.0e-9);           // 50 blocks from 0
    EXPECT_TRUE (doc->song->entries.empty());
}

// At beat 9, B sounds. Removing B's entries and then the pattern leaves A followed by C, so C
// starts at beat 8, in the same block that ends 61.
TEST_F (ArrangementWhilePlaying, RemovingThePlayingPatternWithItsEntriesEndsItsNote)
{
    BlockDriver driver (*doc, arrangementBlock);
    driver.play();
    driver.runUntilBeat (9.0);
    driver.takeMessages();

    // As the pattern strip removes a pattern: its song entries first, then the pattern.
    auto victim = patterns[1];
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.remove_if ([&] (const PatternEntryInSong& e) { return e.pattern == victim; });
        doc->song->reconstruct();
    }
    doc->removePattern (victim->uuid, false);
    // Dropping both the local reference and the fixture's entry releases the test's hold on B and
    // keeps patterns in step with the song for TearDown.
    victim.reset();
    patterns.erase (patterns.begin() + 1);

    const auto removedAt = blockStart (driver);
    driver.runBlocks (3);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (eventsOf (messages, 61).offs, (std::vector<juce::int64> { removedAt }));
    EXPECT_EQ (eventsOf (messages, 62).ons, (std::vector<juce::int64> { removedAt }));
}

// Removing A at beat 5 sets restartRequested. Calling processBlock directly, before the driver
// acts on that request, runs one block where the new song (B from beat 0) meets the old position
// 5. That block must yield only the note-off of 60, and nothing of B's content at beat 5 may
// start.
TEST_F (ArrangementWhilePlaying, ABlockBetweenTheChangeAndTheRestartSchedulesNothingFromTheOldPlace)
{
    BlockDriver driver (*doc, arrangementBlock);
    driver.play();
    driver.runUntilBeat (5.0);                          // "A" sounding
    driver.takeMessages();

    // The clock thread had already looked for a restart when the entry went:
    // its next block runs with the new song ("B" from beat 0) at the old place.
    removeEntry ("a");
    ASSERT_TRUE (doc->restartRequested.load());

    // Output buffers are gathered straight from processBlock into one list. The audio buffer is
    // empty because only MIDI is checked.
    std::vector<MidiBufferWrapper> outputs;
    juce::AudioBuffer<float> audio (0, 0);
    doc->processBlock (audio, {}, outputs);

    std::vector<juce::MidiMessage> sent;
    for (const auto& wrapper : outputs)
        for (const auto metadata : wrapper.buffer)
            sent.push_back (metadata.getMessage());

    ASSERT_EQ (sent.size(), 1u) << "only the note of the removed entry ends; nothing starts from the old place";
    EXPECT_TRUE (isNoteOff (sent.front()));
    EXPECT_EQ (sent.front().getNoteNumber(), 60);

    // The restart takes playback to the start of "B", which followed "A".
    const auto restartedAt = blockStart (driver);
    driver.runBlock();
    EXPECT_EQ (eventsOf (driver.takeMessages(), 61).ons, (std::vector<juce::int64> { restartedAt }));
    EXPECT_NEAR (position(), 0.2, 1.0e-9);
}

// Removing C and appending C again as "again" leaves the same A, B, C on beats 0 to 24 and changes
// nothing at or before position 2. So no restart is requested and playback keeps its times: 60
// ends at 6 × 24000 = 144000 and 61 starts at 8 × 24000 = 192000.
TEST_F (ArrangementWhilePlaying, AChangeAfterThePlayPositionLeavesTheSoundingNoteAlone)
{
    doc->song->loop.store (false);

    BlockDriver driver (*doc, arrangementBlock);
    driver.play();
    driver.runUntilBeat (2.0);
    driver.takeMessages();

    removeEntry ("c");
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.push_back ({ patterns[2], "again", false, 0.0 });
        doc->song->reconstruct();
    }

    EXPECT_FALSE (doc->restartRequested.load());
    driver.runUntilBeat (9.0);

    const auto messages = driver.takeMessages();
    EXPECT_EQ (eventsOf (messages, 60).offs, (std::vector<juce::int64> { (juce::int64) (6.0 * 24000.0) }));
    EXPECT_EQ (eventsOf (messages, 61).ons, (std::vector<juce::int64> { (juce::int64) (8.0 * 24000.0) }));
}

// At beat 41 the looping 24-beat song is in its second pass, and the assertion checks that the
// folded place is at or after beat 16, inside C. Appending A makes the song 32 beats, where 41
// folds to 9, inside B. The test expects playback to stay at the old folded place, one block
// further on (+0.2), with B's 61 not starting.
TEST_F (ArrangementWhilePlaying, ALoopingSongThatGrowsGoesOnFromTheSamePlace)
{
    BlockDriver driver (*doc, arrangementBlock);
    driver.play();
    driver.runUntilBeat (41.0);                         // the second time round, in "C"
    driver.takeMessages();
    const auto inSong = foldIntoLoop (position(), 24.0);
    ASSERT_GE (inSong, 16.0);

    // Folded by the new length of 32 beats the transport's position would fall into "B".
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.push_back ({ patterns[0], "fourth", false, 0.0 });
        doc->song->reconstruct();
    }

    driver.runBlock();
    EXPECT_NEAR (position(), inSong + 0.2, 1.0e-9);
    EXPECT_TRUE (eventsOf (driver.takeMessages(), 61).ons.empty());
}

// With transportState set to 2, the removal requests no restart. One block later, 61 has ended at
// that block's first sample, and the position has moved exactly one block (0.2 beats) from where
// it was.
TEST_F (ArrangementWhilePlaying, FollowingAHostTheNoteOfARemovedEntryEndsAndThePositionStaysTheHosts)
{
    doc->song->loop.store (false);

    BlockDriver driver (*doc, arrangementBlock);
    driver.play();
    driver.runUntilBeat (10.0);
    driver.takeMessages();
    doc->transportState.exchange (2);

    removeEntry ("b");
    EXPECT_FALSE (doc->restartRequested.load()) << "a host owns the position";

    const auto removedAt = blockStart (driver);
    const auto before = position();
    driver.runBlock();

    const auto messages = driver.takeMessages();
    EXPECT_EQ (eventsOf (messages, 61).offs, (std::vector<juce::int64> { removedAt }));
    EXPECT_NEAR (position(), before + 0.2, 1.0e-9);
}
