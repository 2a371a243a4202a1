/*
 * Exercises Pattern as the owner of a document's tracks: creating, adding, inserting, removing and
 * replacing tracks, mouse-style track selection with the record arm, renaming, and reading and
 * writing its XML element. PatternFixture builds a document, borrows its first pattern and pumps
 * the message loop, so notifications queued during setup reach nobody. ScopedListener then records
 * the DocInfoUpdateListener codes that each step posts. Several checks hinge on timing: track-list
 * and selection codes arrive at once, while ModifiedChanged arrives only after a further
 * pumpMessages. The song edit and the XML import hold trackLock around their changes.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

using namespace doctest_support;
using UC = DocInfoUpdateListener;

namespace
{
    struct PatternFixture : public ::testing::Test
    {
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (true);
            pattern = doc->patterns.front();
            pumpMessages();
        }

        void TearDown() override
        {
            // The fixture's share of the pattern is released before the document it was built
            // from, and the final pump delivers any messages still queued for either.
            pattern.reset();
            doc.reset();
            pumpMessages();
        }

        // A pattern with n fresh tracks (the initial track removed).
        void makeTracks (int n)
        {
            pattern->tracks.clear();
            for (int i = 0; i < n; ++i)
                pattern->addTrack ({});
        }

        // Snapshots each track's selected flag in track order, so a whole pattern's selection can
        // be compared in one assertion.
        std::vector<bool> selection() const
        {
            std::vector<bool> result;
            for (auto& t : pattern->tracks)
                result.push_back (t->selected);
            return result;
        }

        // rec is read as an int, so the arm vectors compare against 0 and 1, with one entry per
        // track.
        std::vector<int> arms() const
        {
            std::vector<int> result;
            for (auto& t : pattern->tracks)
                result.push_back (t->rec);
            return result;
        }

        std::unique_ptr<TempelloDocument> doc;
        std::shared_ptr<Pattern> pattern;
    };
}

TEST_F (PatternFixture, NewPatternDefaults)
{
    Pattern fresh (*doc, "Fresh");
    EXPECT_EQ (fresh.name, "Fresh");
    EXPECT_EQ (fresh.numBeats, 8);
    EXPECT_TRUE (fresh.uuid.isNotEmpty());
    // Two patterns built the same way still get distinct uuids.
    EXPECT_NE (fresh.uuid, Pattern (*doc, "Other").uuid);
    EXPECT_TRUE (fresh.lastSelectedTrack.isEmpty());
    EXPECT_TRUE (fresh.tracks.empty());
    EXPECT_DOUBLE_EQ (fresh.schedulingContext.expectedPosition, -10000.0);
}

TEST_F (PatternFixture, AddTrackNamesAndNumbers)
{
    pattern->tracks.clear();
    ScopedListener listener (*doc);

    auto [uuid, position] = pattern->addTrack ({});
    EXPECT_EQ (position, "end");
    EXPECT_EQ (pattern->tracks.back()->uuid, uuid);
    EXPECT_EQ (pattern->tracks.back()->name, "Track1");
    EXPECT_EQ (pattern->tracks.back()->numbering, 0);
    EXPECT_EQ (pattern->tracks.back()->getNumSteps(), 32);
    // Adding a track posts exactly one code, TrackListChanged.
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackListChanged }));

    pattern->tracks.back()->numbering = 3;
    pattern->tracks.insert (pattern->tracks.begin(), std::make_shared<Track> (*doc, pattern.get(), 8, 4, 1, "T0", 0));

    // The new number follows the highest numbering present, 3, which gives numbering 4 and the
    // name Track5; a number taken from the count of two tracks would give something else.
    pattern->addTrack ({});
    EXPECT_EQ (pattern->tracks.back()->name, "Track5");
    EXPECT_EQ (pattern->tracks.back()->numbering, 4);

    // An explicit name is kept as given, yet the numbering still advances to 5.
    pattern->addTrack ("Bass");
    EXPECT_EQ (pattern->tracks.back()->name, "Bass");
    EXPECT_EQ (pattern->tracks.back()->numbering, 5);

    // addTrack marks the document modified.
    EXPECT_TRUE (doc->modified);
}

TEST_F (PatternFixture, InsertTrackPlacesFitsLengthReportsPositionAndNotifies)
{
    makeTracks (2);
    auto second = pattern->tracks[1];

    Track longTrack (*doc, nullptr, 16, 4, 1, "Long", 7);
    std::unique_ptr<juce::XmlElement> element (longTrack.exportToXML (false));
    // Exporting may queue messages, so pumping them and clearing modified first keeps them out of
    // what the listener records.
    pumpMessages();
    doc->modified = false;
    ScopedListener listener (*doc);

    auto [uuid, position] = pattern->insertTrack (element.get(), second->uuid);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackListChanged })) << "the panels rebuild from it";
    pumpMessages();
    // ModifiedChanged follows only after the queue is pumped, and it comes behind
    // TrackListChanged.
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackListChanged, UC::ModifiedChanged }));
    EXPECT_EQ (position, second->uuid);
    ASSERT_EQ (pattern->tracks.size(), 3u);
    EXPECT_EQ (pattern->tracks[1]->uuid, uuid);
    EXPECT_EQ (pattern->tracks[2], second);
    EXPECT_EQ (pattern->tracks[1]->getNumSteps(), 32) << "a 16-beat track fits the 8-beat pattern";
    // The inserted track points back to this pattern, although its source track was built with no
    // pattern.
    EXPECT_EQ (pattern->tracks[1]->pattern, pattern.get());

    // A position uuid that matches no track appends the track and reports "end".
    auto [uuid2, position2] = pattern->insertTrack (element.get(), "nobody");
    EXPECT_EQ (position2, "end");
    EXPECT_EQ (pattern->tracks.back()->uuid, uuid2);
}

TEST_F (PatternFixture, RemoveAndReplaceTracks)
{
    makeTracks (3);
    auto middle = pattern->tracks[1];
    ScopedListener listener (*doc);

    // An unknown uuid leaves the list alone and posts nothing.
    pattern->removeTrack ("unknown");
    EXPECT_EQ (pattern->tracks.size(), 3u);
    EXPECT_TRUE (listener.received.empty());

    pattern->removeTrack (middle->uuid);
    EXPECT_EQ (pattern->tracks.size(), 2u);
    EXPECT_EQ (pattern->getTrackByUuid (middle->uuid), nullptr);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackListChanged }));

    // Replace swaps in a new object in the same place, identified by the element's uuid.
    auto first = pattern->tracks[0];
    std::unique_ptr<juce::XmlElement> snapshot (first->exportToXML (false));
    listener.received.clear();
    pattern->replaceWithNewTrackInstance (first->uuid, snapshot.get());
    EXPECT_NE (pattern->tracks[0], first);
    EXPECT_EQ (pattern->tracks[0]->uuid, first->uuid);
    // Replacing a track posts TrackReplaced, not TrackListChanged.
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackReplaced }));

    // No match still marks modified and notifies.
    doc->modified = false;
    listener.received.clear();
    pattern->replaceWithNewTrackInstance ("unknown", snapshot.get());
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackReplaced }));
    EXPECT_EQ (pattern->tracks.size(), 2u);
}

TEST_F (PatternFixture, PlainAndCommandClicksSelectAndMoveTheRecordArm)
{
    makeTracks (3);
    auto& t = pattern->tracks;

    // A plain click selects only the clicked track. That track takes the record arm and becomes
    // the anchor stored in lastSelectedTrack.
    pattern->selectTrack (t[1].get(), false, false);
    EXPECT_EQ (selection(), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (arms(), (std::vector<int> { 0, 1, 0 }));
    EXPECT_EQ (pattern->lastSelectedTrack, t[1]->uuid);

    // A true second argument adds the clicked track to the selection. The arm still moves to the
    // clicked track, so exactly one track stays armed.
    pattern->selectTrack (t[2].get(), true, false);
    EXPECT_EQ (selection(), (std::vector<bool> { false, true, true }));
    EXPECT_EQ (arms(), (std::vector<int> { 0, 0, 1 }));

    pattern->selectTrack (t[2].get(), true, false);
    EXPECT_TRUE (t[2]->selected) << "a command-click never clears the clicked track";

    // A plain click after a multi-selection clears every other track.
    pattern->selectTrack (t[0].get(), false, false);
    EXPECT_EQ (selection(), (std::vector<bool> { true, false, false }));
}

TEST_F (PatternFixture, ShiftClickSelectsTheRangeFromTheAnchor)
{
    makeTracks (6);
    auto& t = pattern->tracks;
    // This track is preselected outside the coming range, to show that a shift-click adds to the
    // selection rather than replacing it.
    t[5]->selected = true;

    pattern->selectTrack (t[1].get(), true, false);   // anchor on the second track
    // The range from the anchor at 1 to the click at 4 is added, and track 5 keeps its earlier
    // selection. The clicked track becomes both the new anchor and the armed track.
    pattern->selectTrack (t[4].get(), false, true);
    EXPECT_EQ (selection(), (std::vector<bool> { false, true, true, true, true, true }));
    EXPECT_EQ (pattern->lastSelectedTrack, t[4]->uuid);
    EXPECT_EQ (arms(), (std::vector<int> { 0, 0, 0, 0, 1, 0 }));

    // Backwards from the new anchor works too.
    for (auto& track : t)
        track->selected = false;
    // The range runs from anchor 4 back to the click at 2, so tracks 2, 3 and 4 are selected.
    pattern->selectTrack (t[2].get(), false, true);
    EXPECT_EQ (selection(), (std::vector<bool> { false, false, true, true, true, false }));
}

TEST_F (PatternFixture, ShiftClickOnTheAnchorChangesNothingAndTellsNobody)
{
    makeTracks (3);
    auto& t = pattern->tracks;
    pattern->selectTrack (t[1].get(), false, false);

    TrackFlagListener trackListener;
    t[0]->addListener (&trackListener);
    ScopedListener listener (*doc);

    // The anchor and the clicked track are the same here, so track 0 gets no flag callback and the
    // document posts no code.
    pattern->selectTrack (t[1].get(), false, true);
    EXPECT_TRUE (listener.received.empty());
    EXPECT_TRUE (trackListener.flags.empty());
    EXPECT_EQ (selection(), (std::vector<bool> { false, true, false }));
    t[0]->removeListener (&trackListener);
}

TEST_F (PatternFixture, ShiftClickWithoutAnchorStartsAtTheFirstTrack)
{
    makeTracks (4);
    // An anchor uuid that matches no track makes the range start at index 0, so clicking index 2
    // selects tracks 0 to 2.
    pattern->lastSelectedTrack = "not a track here";
    doc->modified = false;

    TrackFlagListener trackListener;
    pattern->tracks[0]->addListener (&trackListener);
    ScopedListener listener (*doc);

    pattern->selectTrack (pattern->tracks[2].get(), false, true);
    EXPECT_EQ (selection(), (std::vector<bool> { true, true, true, false }));
    // Track 0, newly selected, notifies its listener once, with flag 1.
    EXPECT_EQ (trackListener.flags, (std::vector<int> { 1 }));
    EXPECT_EQ (listener.received, (std::vector<int> { UC::TrackSelectionChanged }));
    // A selection change posts TrackSelectionChanged but does not mark the document modified.
    EXPECT_FALSE (doc->modified);
    pattern->tracks[0]->removeListener (&trackListener);
}

TEST_F (PatternFixture, SetNameOnlyActsOnAChange)
{
    ScopedListener listener (*doc);
    // Setting the same name again sets no modified flag and sends no notification.
    pattern->setName (pattern->name);
    EXPECT_FALSE (doc->modified);
    EXPECT_TRUE (listener.received.empty());

    pattern->setName ("Verse");
    EXPECT_EQ (pattern->name, "Verse");
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternPropertiesChanged }));
}

TEST_F (PatternFixture, XmlRoundTripKeepsEverything)
{
    pattern->addTrack ("Second");
    pattern->numBeats = 8;
    pattern->lastSelectedTrack = pattern->tracks[1]->uuid;

    std::unique_ptr<juce::XmlElement> xml (pattern->exportToXML());
    EXPECT_EQ (xml->getTagName(), "Pattern");
    // Attributes are written in a fixed order, numBeats, uuid, name and lastSelectedTrack, and
    // each track becomes one child element.
    EXPECT_EQ (xml->getAttributeName (0), "numBeats");
    EXPECT_EQ (xml->getAttributeName (1), "uuid");
    EXPECT_EQ (xml->getAttributeName (2), "name");
    EXPECT_EQ (xml->getAttributeName (3), "lastSelectedTrack");
    EXPECT_EQ (xml->getNumChildElements(), 2);

    Pattern copy (*doc, xml.get());
    EXPECT_EQ (patternText (copy), patternText (*pattern));
    // Tracks read from XML point to the new pattern, not to the one the XML came from.
    EXPECT_EQ (copy.tracks[0]->pattern, &copy);
}

TEST_F (PatternFixture, ElementDefaultsAndForeignChildren)
{
    // From an element with no attributes or children, the name reads as "Pattern", uuid and
    // lastSelectedTrack are empty, and numBeats is 0.
    juce::XmlElement empty ("Pattern");
    Pattern fromEmpty (*doc, &empty);
    EXPECT_EQ (fromEmpty.name, "Pattern");
    EXPECT_TRUE (fromEmpty.uuid.isEmpty());
    EXPECT_EQ (fromEmpty.numBeats, 0);
    EXPECT_TRUE (fromEmpty.lastSelectedTrack.isEmpty());
    EXPECT_TRUE (fromEmpty.tracks.empty());

    juce::XmlElement odd ("Pattern");
    // numBeats takes the leading digits, so "12abc" gives 12, and both children become tracks
    // whatever their tag names.
    odd.setAttribute ("numBeats", "12abc");
    odd.createNewChildElement ("NotATrack");
    odd.createNewChildElement ("Other");
    Pattern fromOdd (*doc, &odd);
    EXPECT_EQ (fromOdd.numBeats, 12);
    EXPECT_EQ (fromOdd.tracks.size(), 2u);
}

TEST_F (PatternFixture, ImportWithNotifyRetimesTheSongAndMarksModified)
{
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        // The pattern is appended to the song once, and after reconstruct the song's totalLength
        // equals the pattern's 8 beats.
        doc->song->entries.push_back ({ pattern, "e", false, 0.0 });
        doc->song->reconstruct();
    }
    ASSERT_DOUBLE_EQ (doc->song->totalLength, 8.0);

    std::unique_ptr<juce::XmlElement> xml (pattern->exportToXML());
    xml->setAttribute ("numBeats", 12);
    ScopedListener listener (*doc);
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        // With notify set to true, importing 12 beats retimes the song to 12, marks the document
        // modified and posts PatternPropertiesChanged.
        pattern->importFromXML (xml.get(), true);
    }
    EXPECT_DOUBLE_EQ (doc->song->totalLength, 12.0);
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (listener.received, (std::vector<int> { UC::PatternPropertiesChanged }));
}

TEST_F (PatternFixture, DestroyedPatternSilencesItsTracks)
{
    auto other = std::make_shared<Pattern> (*doc, "Gone");
    other->addTrack ({});
    auto track = other->tracks.front();
    TrackFlagListener listener;
    track->addListener (&listener);

    // Only the track's shared pointer outlives the pattern. Destroying the pattern empties that
    // track's listener list, so later notifications reach no one.
    other.reset();
    EXPECT_TRUE (track->listeners.empty());
    track->notifyListeners (1);
    EXPECT_TRUE (listener.flags.empty());
}
