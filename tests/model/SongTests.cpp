/*
 * Exercises Song through a TempelloDocument. It covers timing entries by their patterns' lengths
 * in reconstruct, duplicating, removing, clearing and selecting entries, reading and writing XML,
 * and waiting on trackLock. SongFixture builds a document with three patterns of 8, 4 and 16
 * beats. Its setEntries replaces the entry list under trackLock and then reconstructs, and starts
 * and names read the result back. CountingSongListener counts songInfoUpdated calls, so tests can
 * check how many notifications a change sends.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

#include <atomic>
#include <thread>

using namespace doctest_support;

namespace
{
    struct CountingSongListener : public SongInfoUpdateListener
    {
        void songInfoUpdated() override { ++count; }
        int count = 0;
    };

    struct SongFixture : public ::testing::Test
    {
        void SetUp() override
        {
            // Patterns a, b and c are kept as shared pointers so tests can compare entries'
            // pattern pointers and change pattern lengths directly.
            doc = std::make_unique<TempelloDocument> (true);
            song = doc->song.get();
            a = doc->patterns.front();          // 8 beats
            b = addPattern (*doc, "B", 4);
            c = addPattern (*doc, "C", 16);
            pumpMessages();
        }

        void TearDown() override
        {
            a.reset(); b.reset(); c.reset();
            doc.reset();
            pumpMessages();
        }

        void setEntries (std::vector<std::pair<std::shared_ptr<Pattern>, bool>> list)
        {
            // Entries are replaced and retimed while trackLock is held, the same lock that select
            // is shown waiting on further down.
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            song->entries.clear();
            int n = 0;
            for (auto& [pattern, selected] : list)
                song->entries.push_back ({ pattern, "i" + juce::String (n++), selected, 0.0 });
            song->reconstruct();
        }

        std::vector<double> starts() const
        {
            std::vector<double> result;
            for (auto& e : song->entries)
                result.push_back (e.start);
            return result;
        }

        std::vector<juce::String> names() const
        {
            std::vector<juce::String> result;
            for (auto& e : song->entries)
                result.push_back (e.pattern->name + (e.selected ? "*" : ""));
            return result;
        }

        std::unique_ptr<TempelloDocument> doc;
        Song* song = nullptr;
        std::shared_ptr<Pattern> a, b, c;
    };
}

TEST_F (SongFixture, ReconstructTimesEntriesByPatternLength)
{
    CountingSongListener listener;
    song->addListener (&listener);

    setEntries ({ { a, false }, { b, false }, { c, false } });
    // Each start is the sum of the lengths before it, so the total is 8 + 4 + 16 = 28, and this
    // one reconstruct sends exactly one notification.
    EXPECT_EQ (starts(), (std::vector<double> { 0, 8, 12 }));
    EXPECT_DOUBLE_EQ (song->totalLength, 28.0);
    EXPECT_EQ (song->entryByStart.size(), 3u);
    EXPECT_EQ (song->entryByStart.at (8.0)->pattern, b);
    EXPECT_EQ (listener.count, 1);

    // A length change moves every later entry once reconstruct runs.
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        a->numBeats = 2;
        song->reconstruct();
    }
    // With a at 2 beats, b starts at 2 and c at 2 + 4 = 6, for a total of 2 + 4 + 16 = 22.
    EXPECT_EQ (starts(), (std::vector<double> { 0, 2, 6 }));
    EXPECT_DOUBLE_EQ (song->totalLength, 22.0);

    // A zero-length pattern makes two entries start together; the later wins the index.
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        a->numBeats = 0;
        song->reconstruct();
    }
    // a and b both start at 0, so the index keyed by start holds two entries for three list items.
    EXPECT_EQ (song->entryByStart.size(), 2u);
    EXPECT_EQ (song->entryByStart.at (0.0)->pattern, b);
    song->removeListener (&listener);
}

TEST_F (SongFixture, SamePatternTwiceHasTwoInstances)
{
    setEntries ({ { a, false } });
    song->entries.front().selected = true;
    // The copy keeps the pattern but gets its own instance uuid and is timed after the original.
    song->duplicateSelected();
    ASSERT_EQ (song->entries.size(), 2u);
    EXPECT_EQ (song->entries.front().pattern, song->entries.back().pattern);
    EXPECT_NE (song->entries.front().instanceUuid, song->entries.back().instanceUuid);
    EXPECT_EQ (starts(), (std::vector<double> { 0, 8 }));
}

TEST_F (SongFixture, DuplicateMovesTheSelectionToTheCopies)
{
    setEntries ({ { a, true }, { b, false }, { c, true } });
    doc->modified = false;

    // Each copy goes directly after its original and takes over the selection. The starts become
    // 0, 8 (copy of a), 16 (b), 20 (c) and 36 (copy of c), for a total of 36 + 16 = 52.
    song->duplicateSelected();

    EXPECT_EQ (names(), (std::vector<juce::String> { "Pattern1", "Pattern1*", "B", "C", "C*" }));
    EXPECT_EQ (starts(), (std::vector<double> { 0, 8, 16, 20, 36 }));
    EXPECT_DOUBLE_EQ (song->totalLength, 52.0);
    EXPECT_TRUE (doc->modified);
}

TEST_F (SongFixture, RemoveSelectedAndClear)
{
    setEntries ({ { a, true }, { b, false }, { c, true } });
    // Every selected entry is removed in one call, which leaves b alone at 4 beats.
    song->removeSelectedInstance();
    EXPECT_EQ (names(), (std::vector<juce::String> { "B" }));
    EXPECT_DOUBLE_EQ (song->totalLength, 4.0);
    EXPECT_TRUE (doc->modified);

    song->entries.front().selected = true;
    song->removeSelectedInstance();
    EXPECT_TRUE (song->entries.empty());
    EXPECT_DOUBLE_EQ (song->totalLength, 0.0);

    setEntries ({ { a, false } });
    song->loop = false;
    CountingSongListener listener;
    song->addListener (&listener);
    // clear empties both the entry list and the start index and sends a single notification.
    song->clear();
    EXPECT_TRUE (song->entries.empty());
    EXPECT_TRUE (song->entryByStart.empty());
    EXPECT_TRUE (song->loop.load()) << "clear switches looping back on";
    EXPECT_EQ (listener.count, 1);
    song->removeListener (&listener);
}

TEST_F (SongFixture, SelectByInstance)
{
    setEntries ({ { a, true }, { b, false } });
    CountingSongListener listener;
    song->addListener (&listener);

    // An unknown uuid changes nothing and sends no notification. A known uuid moves the selection
    // to that entry alone, notifies once and leaves the document unmodified.
    song->select ("nobody");
    EXPECT_EQ (names(), (std::vector<juce::String> { "Pattern1*", "B" }));
    EXPECT_EQ (listener.count, 0);

    song->select ("i1");
    EXPECT_EQ (names(), (std::vector<juce::String> { "Pattern1", "B*" }));
    EXPECT_EQ (listener.count, 1);
    EXPECT_FALSE (doc->modified);
    song->removeListener (&listener);
}

TEST_F (SongFixture, SelectWaitsForABlockHoldingTheTrackLock)
{
    // A song block records into the selected entry, so the flags change only
    // between blocks.
    setEntries ({ { a, true }, { b, false } });

    std::atomic<bool> holding { false }, release { false }, selected { false };
    // This thread holds trackLock until release is set, the way a song block would while it runs.
    std::thread blockThread ([&]
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        holding = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // Waiting for holding ensures the lock is already taken before the selector starts, so select
    // has to block.
    while (! holding)
        std::this_thread::yield();

    std::thread selector ([&] { song->select ("i1"); selected = true; });
    // After 30 ms select must not have finished and the flags must be unchanged; this shows
    // blocking only within that window.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_FALSE (selected.load());
    EXPECT_EQ (names(), (std::vector<juce::String> { "Pattern1*", "B" }));

    release = true;
    blockThread.join();
    selector.join();
    // Once the lock is released, the pending select completes and the selection moves to i1.
    EXPECT_EQ (names(), (std::vector<juce::String> { "Pattern1", "B*" }));
}

TEST_F (SongFixture, XmlRoundTripRecomputesStarts)
{
    setEntries ({ { c, false }, { a, true }, { c, false } });
    song->loop = false;

    // Attributes are checked by position, in the order patternUuid, instanceUuid, selected; a loop
    // of false is written as "0".
    std::unique_ptr<juce::XmlElement> xml (song->exportToXml());
    EXPECT_EQ (xml->getTagName(), "Song");
    EXPECT_EQ (xml->getStringAttribute ("loop"), "0");
    auto* first = xml->getFirstChildElement();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getTagName(), "PatternInstance");
    EXPECT_EQ (first->getAttributeName (0), "patternUuid");
    EXPECT_EQ (first->getAttributeName (1), "instanceUuid");
    EXPECT_EQ (first->getAttributeName (2), "selected");

    song->clear();
    // Starts are not read from the XML but recomputed from pattern lengths: c (16), a (8), c gives
    // 0, 16 and 24.
    song->importFromXml (*doc, xml.get());

    EXPECT_EQ (names(), (std::vector<juce::String> { "C", "Pattern1*", "C" }));
    EXPECT_EQ (song->entries.front().instanceUuid, "i0");
    EXPECT_EQ (starts(), (std::vector<double> { 0, 16, 24 }));
    EXPECT_FALSE (song->loop.load());
    std::unique_ptr<juce::XmlElement> again (song->exportToXml());
    // Exporting the imported song again yields identical text, so uuids, selection and the loop
    // flag survive the round trip.
    EXPECT_EQ (again->toString(), xml->toString());
}

TEST_F (SongFixture, ReaderDefaultsAndUnknownPatterns)
{
    juce::XmlElement element ("Song");
    song->loop = false;
    // An empty Song element yields no entries and turns loop back on.
    song->importFromXml (*doc, &element);
    EXPECT_TRUE (song->loop.load()) << "loops when the attribute is absent";
    EXPECT_TRUE (song->entries.empty());

    // The child tag name is not checked: an element named Anything with a known patternUuid is
    // read, while a PatternInstance whose uuid matches no pattern is dropped.
    auto* known = element.createNewChildElement ("Anything");
    known->setAttribute ("patternUuid", b->uuid);
    auto* unknown = element.createNewChildElement ("PatternInstance");
    unknown->setAttribute ("patternUuid", "no such pattern");
    element.setAttribute ("loop", 0);

    song->importFromXml (*doc, &element);
    EXPECT_FALSE (song->loop.load());
    ASSERT_EQ (song->entries.size(), 1u) << "an entry without a pattern cannot be timed or played";
    EXPECT_EQ (song->entries.front().pattern, b);
    // Missing selected and instanceUuid attributes read as false and as an empty string.
    EXPECT_FALSE (song->entries.front().selected);
    EXPECT_TRUE (song->entries.front().instanceUuid.isEmpty());
    EXPECT_DOUBLE_EQ (song->totalLength, 4.0);
    EXPECT_FALSE (doc->modified) << "reading does not mark the document";
}
