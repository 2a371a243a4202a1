/*
 * Exercises TempelloDocument's core behaviour. This covers the listener list and how
 * notifyListeners walks it, either at once or through a posted message, and touch with its
 * ModifiedChanged message. It also covers pattern insertion, removal and selection with their
 * notification order, mapping the display position into a pattern through getPpq, song entry
 * lookup, track lookup, and the alert seam that lets a presenter answer instead of a window. The
 * DocumentCore fixture builds a plugin-mode document and drains the message loop before and after
 * each test, so every recorded notification comes from the test's own calls. Posted notifications
 * arrive only during pumpMessages, which is why many tests check the listener both before and
 * after a pump.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "model/AlertSeam.h"

#include <thread>

using namespace doctest_support;
using UC = DocInfoUpdateListener;

namespace
{
    struct DocumentCore : public ::testing::Test
    {
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (true);
            pumpMessages();   // nothing from construction may leak into a test
        }

        void TearDown() override
        {
            // The document is destroyed before the final pump, so anything it posted is dispatched
            // only after it is gone and never reaches the next test.
            doc.reset();
            pumpMessages();
        }

        std::unique_ptr<TempelloDocument> doc;
    };

    // Builds a throwaway Pattern only to export it. The returned element belongs to the caller,
    // and a test later checks that insertPattern leaves it there.
    std::unique_ptr<juce::XmlElement> patternElement (TempelloDocument& doc, const juce::String& name)
    {
        Pattern pattern (doc, name);
        return std::unique_ptr<juce::XmlElement> (pattern.exportToXML());
    }
}

//==============================================================================
TEST_F (DocumentCore, ListenersAreCalledInRegistrationOrderAndDuplicatesTwice)
{
    // a is registered twice, so one notification reaches it twice, in registration order: 1, 2, 1.
    std::vector<int> order;
    RecordingListener a, b;
    a.onUpdate = [&] (UC::UpdateCategory) { order.push_back (1); };
    b.onUpdate = [&] (UC::UpdateCategory) { order.push_back (2); };

    doc->addListener (&a);
    doc->addListener (&b);
    doc->addListener (&a);
    doc->notifyListeners (UC::ZoomChanged);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 1 }));

    // One removal takes every registration of that listener.
    doc->removeListener (&a);
    order.clear();
    doc->notifyListeners (UC::ZoomChanged);
    EXPECT_EQ (order, (std::vector<int> { 2 }));

    // Removing a listener that is not registered changes nothing.
    doc->removeListener (&a);
    doc->removeListener (&b);
    order.clear();
    doc->notifyListeners (UC::ZoomChanged);
    EXPECT_TRUE (order.empty());
}

TEST_F (DocumentCore, WalkSurvivesListenersChangingTheListDuringIt)
{
    // Registration order is first, self, second, last. Because added is told and second is not,
    // the walk must read the current list at each step rather than a copy taken at the start.
    RecordingListener first, second, added, self;

    // first adds a listener (told in the same walk) and removes second (not told).
    first.onUpdate = [&] (UC::UpdateCategory)
    {
        doc->addListener (&added);
        doc->removeListener (&second);
    };
    // self removes itself while being told; the walk must go on to the rest.
    RecordingListener last;
    self.onUpdate = [&] (UC::UpdateCategory) { doc->removeListener (&self); };

    doc->addListener (&first);
    doc->addListener (&self);
    doc->addListener (&second);
    doc->addListener (&last);

    doc->notifyListeners (UC::ZoomChanged);

    EXPECT_EQ (first.received.size(), 1u);
    EXPECT_EQ (self.received.size(), 1u);
    EXPECT_TRUE (second.received.empty());
    EXPECT_EQ (last.received.size(), 1u);
    EXPECT_EQ (added.received.size(), 1u);

    // After the walk the list holds first, last, added.
    first.onUpdate = nullptr;
    doc->notifyListeners (UC::ZoomChanged);
    EXPECT_EQ (first.received.size(), 2u);
    EXPECT_EQ (self.received.size(), 1u);
    EXPECT_EQ (last.received.size(), 2u);
    EXPECT_EQ (added.received.size(), 2u);

    doc->removeListener (&first);
    doc->removeListener (&last);
    doc->removeListener (&added);
}

TEST_F (DocumentCore, AsyncNotificationReadsTheListAtDelivery)
{
    RecordingListener early, late;
    doc->addListener (&early);
    // The message is posted, not delivered. At delivery it goes to whoever is registered then:
    // early was removed before the pump and gets nothing, and late was added after posting and
    // gets it.
    doc->notifyListeners (UC::PatternListChanged, true);
    EXPECT_TRUE (early.received.empty());

    doc->addListener (&late);
    doc->removeListener (&early);
    pumpMessages();

    EXPECT_TRUE (early.received.empty());
    EXPECT_EQ (late.received, (std::vector<int> { UC::PatternListChanged }));
    doc->removeListener (&late);
}

TEST_F (DocumentCore, TouchPostsOneModifiedChangePerCleanToModifiedChange)
{
    ScopedListener listener (*doc);

    doc->touch (true);
    // The document is already modified, so this second touch posts nothing more.
    doc->touch (false);
    EXPECT_TRUE (doc->modified);
    EXPECT_TRUE (listener.received.empty()) << "the notification is posted, not sent at once";

    pumpMessages();
    EXPECT_EQ (listener.received, (std::vector<int> { UC::ModifiedChanged }));

    doc->touch (true);
    pumpMessages();
    EXPECT_EQ (listener.count (UC::ModifiedChanged), 1);

    // Back to clean (as a save does), the next touch is announced again.
    doc->modified = false;
    doc->touch (true);
    pumpMessages();
    // One ModifiedChanged per change from clean to modified: two such changes give a count of 2.
    EXPECT_EQ (listener.count (UC::ModifiedChanged), 2);
}

// The listener outlives the document, so any posted message delivered after destruction would show
// up in received.
TEST (DocumentLifetime, PostedNotificationsNeverReachADestroyedDocument)
{
    RecordingListener listener;
    {
        TempelloDocument doc (true);
        pumpMessages();
        doc.addListener (&listener);
        doc.touch (true);
        doc.notifyListeners (UC::PatternListChanged, true);
        // An unknown uuid still counts as a removal attempt and posts a message when asynchronous,
        // as the unknown-uuid case below shows.
        doc.removePattern ("no such pattern", true);
        // The document goes with three messages pending.
    }
    pumpMessages (50);
    EXPECT_TRUE (listener.received.empty());
}

//==============================================================================
TEST_F (DocumentCore, InsertBeforeFirstPutsPatternFirstSelectsItAndNotifiesInOrder)
{
    ScopedListener listener (*doc);
    auto first = doc->patterns.front();
    auto xml = patternElement (*doc, "Inserted");

    // Inserting before the first pattern's uuid puts the new pattern at index 0 and selects it.
    // Listeners hear the selection change before the list change, and ModifiedChanged only after a
    // pump.
    doc->insertPattern (first->uuid, xml.get());

    ASSERT_EQ (doc->patterns.size(), 2u);
    EXPECT_EQ (doc->patterns[0]->name, "Inserted");
    EXPECT_EQ (doc->patterns[1], first);
    EXPECT_EQ (doc->selectedPattern, doc->patterns[0]);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternSelectionChanged, UC::PatternListChanged }));
    EXPECT_NE (xml, nullptr) << "the element stays the caller's";

    pumpMessages();
    EXPECT_EQ (listener.received.back(), UC::ModifiedChanged);
}

TEST_F (DocumentCore, InsertWithUnknownOrEmptyUuidAppends)
{
    // Both an unknown uuid and an empty string fall through to appending at the end, and the
    // appended pattern becomes selected.
    for (auto before : { juce::String ("nope"), juce::String() })
    {
        auto xml = patternElement (*doc, "P" + before);
        doc->insertPattern (before, xml.get());
        EXPECT_EQ (doc->patterns.back()->name, "P" + before);
        EXPECT_EQ (doc->selectedPattern, doc->patterns.back());
    }
}

TEST_F (DocumentCore, RemovePatternResultsAndSelection)
{
    auto a = doc->patterns.front();
    auto b = addPattern (*doc, "B", 8);
    auto c = addPattern (*doc, "C", 8);

    ScopedListener listener (*doc);

    // Not selected: selection stays, no 0x100.
    doc->selectPattern (a);
    listener.received.clear();
    // removePattern returns the uuid of the pattern now in the removed one's place, or "end" when
    // none follows. Removing b from a, b, c leaves a, c and returns c.
    EXPECT_EQ (doc->removePattern (b->uuid, false), c->uuid);
    EXPECT_EQ (doc->selectedPattern, a);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternListChanged }));

    // Selected and last: the new last pattern becomes selected, result "end".
    auto d = addPattern (*doc, "D", 8);
    doc->selectPattern (d);
    listener.received.clear();
    // The list is a, c, d with d selected and last; removing d leaves a, c and selects c.
    EXPECT_EQ (doc->removePattern (d->uuid, false), "end");
    EXPECT_EQ (doc->selectedPattern, c);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternSelectionChanged, UC::PatternListChanged }));

    // Selected in the middle: the follower becomes selected and is returned.
    doc->selectPattern (a);
    // The list is a, c; removing the selected a leaves c, which is selected and returned.
    EXPECT_EQ (doc->removePattern (a->uuid, false), c->uuid);
    EXPECT_EQ (doc->selectedPattern, c);

    // Unknown uuid: nothing removed, still "end", modified and 0x200.
    addPattern (*doc, "E", 8);
    doc->modified = false;
    listener.received.clear();
    EXPECT_EQ (doc->removePattern ("unknown", false), "end");
    // The list is c, E, so nothing was removed.
    EXPECT_EQ (doc->patterns.size(), 2u);
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternListChanged }));
}

TEST_F (DocumentCore, RemovingTheOnlyPatternIsRefused)
{
    ScopedListener listener (*doc);
    // With only one pattern the result is an empty string. Unlike the unknown-uuid case, nothing
    // is marked modified and nothing is posted.
    EXPECT_EQ (doc->removePattern (doc->patterns.front()->uuid, false), juce::String());
    EXPECT_EQ (doc->patterns.size(), 1u);
    EXPECT_FALSE (doc->modified);
    pumpMessages();
    EXPECT_TRUE (listener.received.empty());
}

TEST_F (DocumentCore, AsyncRemovalNotifiesListChangeOnlyFromTheMessageLoop)
{
    auto b = addPattern (*doc, "B", 8);
    ScopedListener listener (*doc);

    doc->removePattern (b->uuid, true);
    // With async true, PatternListChanged is posted, so it is absent until the loop runs.
    EXPECT_EQ (listener.count (UC::PatternListChanged), 0);

    pumpMessages();
    EXPECT_EQ (listener.count (UC::PatternListChanged), 1);
}

TEST_F (DocumentCore, SelectPatternNotifiesWithoutMarkingModifiedAndWaitsForTheTrackLock)
{
    auto b = addPattern (*doc, "B", 8);
    ScopedListener listener (*doc);

    // While another thread holds trackLock (as a block does), the selection waits.
    std::atomic<bool> holding { false }, release { false };
    // Holds trackLock until release is set, as a block would. selectPattern on the other thread
    // must block for the whole 30 ms sleep.
    std::thread blockThread ([&]
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        holding = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // Waits until the lock is really held; otherwise the selector could take it first and the test
    // would fail for the wrong reason.
    while (! holding)
        std::this_thread::yield();

    std::atomic<bool> selected { false };
    std::thread selector ([&] { doc->selectPattern (b); selected = true; });
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_FALSE (selected.load());
    release = true;
    blockThread.join();
    selector.join();

    EXPECT_EQ (doc->selectedPattern, b);
    // The selection change is sent at once without a pump, and it does not mark the document
    // modified.
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternSelectionChanged }));
    EXPECT_FALSE (doc->modified);
}

//==============================================================================
TEST_F (DocumentCore, PpqInPatternViewWrapsIntoThePattern)
{
    struct Case { double display; double expected; };
    // In pattern mode, displayPpq wraps into the selected pattern's 8 beats: 19.5 - 16 = 3.5, -0.5
    // + 8 = 7.5, and 8.0 wraps to 0.
    for (auto c : { Case { 19.5, 3.5 }, Case { -0.5, 7.5 }, Case { 0.0, 0.0 }, Case { 8.0, 0.0 } })
    {
        doc->displayPpq = c.display;
        bool isSelected = false;
        EXPECT_DOUBLE_EQ (doc->getPpq (isSelected), c.expected) << c.display;
        EXPECT_TRUE (isSelected);
    }
}

TEST_F (DocumentCore, PpqInSongViewFindsTheEntryAndItsPattern)
{
    auto a = doc->patterns.front();           // 8 beats
    auto b = addPattern (*doc, "B", 4);
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.push_back ({ a, "e1", false, 0.0 });
        doc->song->entries.push_back ({ b, "e2", false, 0.0 });
        doc->song->reconstruct();
    }
    doc->patternMode = false;
    doc->selectPattern (b);

    bool isSelected = false;
    doc->displayPpq = 9.5;
    // The song is a (8 beats) then b (4 beats), 12 beats in all. 9.5 falls 1.5 beats into b, which
    // is the selected pattern.
    EXPECT_DOUBLE_EQ (doc->getPpq (isSelected), 1.5);
    EXPECT_TRUE (isSelected);

    doc->displayPpq = 12.0 + 3.0;   // wraps to 3 inside the first entry
    // With loop on, 15 wraps to 3, which lies inside a rather than the selected b, so isSelected
    // is false.
    EXPECT_DOUBLE_EQ (doc->getPpq (isSelected), 3.0);
    EXPECT_FALSE (isSelected);

    doc->song->loop = false;
    doc->displayPpq = 12.0;
    // With loop off, 12 is past the end and gives 0 rather than wrapping.
    EXPECT_DOUBLE_EQ (doc->getPpq (isSelected), 0.0);
    EXPECT_FALSE (isSelected);

    doc->song->clear();
    doc->displayPpq = 3.0;
    isSelected = true;
    // An empty song gives 0 and clears isSelected even though it was true on entry.
    EXPECT_DOUBLE_EQ (doc->getPpq (isSelected), 0.0);
    EXPECT_FALSE (isSelected);
}

TEST_F (DocumentCore, TargetEntryPrefersTheSelectedEntryOfThePattern)
{
    auto a = doc->patterns.front();
    auto b = addPattern (*doc, "B", 4);
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.push_back ({ b, "b1", false, 0.0 });
        doc->song->entries.push_back ({ a, "a1", false, 0.0 });
        doc->song->entries.push_back ({ a, "a2", true, 0.0 });
        doc->song->reconstruct();
    }

    // a has two entries, and the one flagged as selected (a2) wins over the earlier a1. b's only
    // entry is returned, and an unknown uuid gives nullptr.
    EXPECT_EQ (doc->getTargetPatternEntryInSong (a->uuid)->instanceUuid, "a2");
    EXPECT_EQ (doc->getTargetPatternEntryInSong (b->uuid)->instanceUuid, "b1");
    EXPECT_EQ (doc->getTargetPatternEntryInSong ("none"), nullptr);
}

TEST_F (DocumentCore, TrackViewOfTheDocumentFindsTracksAndNumbers)
{
    auto pattern = doc->patterns.front();
    auto track = pattern->tracks.front();

    EXPECT_EQ (doc->findTrack (pattern->uuid, track->uuid), track.get());
    EXPECT_EQ (doc->findTrack (pattern->uuid, "x"), nullptr);
    EXPECT_EQ (doc->findTrack ("x", track->uuid), nullptr);
    EXPECT_EQ (doc->getPatternUuid (pattern.get()), pattern->uuid);
    EXPECT_EQ (doc->getPatternUuid (nullptr), juce::String());
    // The single track is numbered 0, so the next number is 1; a null pattern gives 0.
    EXPECT_EQ (doc->getNextTrackNumbering (pattern.get()), 1);
    EXPECT_EQ (doc->getNextTrackNumbering (nullptr), 0);
    EXPECT_TRUE (doc->isPluginMode());
    EXPECT_EQ (doc->openMidiOutput ("anything"), nullptr);
}

//==============================================================================
namespace
{
    // Records each request and answers synchronously with the fixed answer, so the callback runs
    // before show returns.
    struct AnsweringPresenter : public AlertPresenter
    {
        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            requests.push_back (request);
            if (onResult)
                onResult (answer);
        }

        std::vector<AlertRequest> requests;
        int answer = 0;
    };
}

TEST (AlertSeam, InstalledPresenterAnswersInsteadOfAWindow)
{
    AnsweringPresenter fake;
    fake.answer = 2;
    int result = -1;
    {
        // Installs fake for this block; the check after the block shows the previous presenter is
        // back once the scope ends.
        ScopedAlertPresenter scope (fake);
        EXPECT_EQ (&AlertPresenter::get(), &fake);
        alerts::askYesNoCancel ({}, "Do you want to save changes ?", [&] (int r) { result = r; });
    }
    EXPECT_NE (&AlertPresenter::get(), &fake) << "the previous presenter is back";

    ASSERT_EQ (fake.requests.size(), 1u);
    EXPECT_EQ (fake.requests[0].message, "Do you want to save changes ?");
    // The buttons come in the order Yes, No, Cancel, and the answer 2 is handed straight to the
    // callback.
    EXPECT_EQ (fake.requests[0].buttons, (juce::StringArray { "Yes", "No", "Cancel" }));
    EXPECT_EQ (result, 2);
}
