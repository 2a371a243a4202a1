/*
 * Tests the undo history (ActionManager and ActionGroup) and each kind of document action built on
 * it. The first tests use LoggingAction, which writes every undo and redo into a shared log and
 * counts its own deletion, to check the ends of the history, dropping of the redo tail, step
 * reporting and group order. The fixture tests make a real edit on a TempelloDocument, build the
 * matching action, and hand both to expectRoundTrip. It pushes the action, then undoes, redoes and
 * undoes again, and compares the saved content and rendered notes with snapshots. It also checks
 * the listener categories, track flags, modified mark and song notices that each step sends.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

using namespace doctest_support;

namespace
{
    // Writes what it is asked to do into a shared log.
    struct LoggingAction : public Action
    {
        // The log is held by reference, so it must outlive the action. The deletion counter is
        // optional and lets a test see when the manager or a group deletes its actions.
        LoggingAction (std::vector<juce::String>& l, juce::String n, int* deletions = nullptr)
            : log (l), name (std::move (n)), deleted (deletions) {}
        // Counting here is what lets the tests tell which actions a push, a clear or a group's
        // destruction has deleted.
        ~LoggingAction() override { if (deleted != nullptr) ++*deleted; }

        void undo() override { log.push_back ("undo " + name); }
        void redo() override { log.push_back ("redo " + name); }

        std::vector<juce::String>& log;
        juce::String name;
        int* deleted;
    };

    // Registers with the song on construction and unregisters on destruction, so an instance only
    // counts notices sent during its own scope.
    struct SongNotificationCounter : public SongInfoUpdateListener
    {
        explicit SongNotificationCounter (Song& s) : song (s)  { song.addListener (this); }
        ~SongNotificationCounter()                             { song.removeListener (this); }

        void songInfoUpdated() override
        {
            ++count;
            // Records the entry count at the moment of the notice. It is later compared with the
            // final count, which catches a notice sent while the entries were still being rebuilt.
            entriesWhenLastTold = song.entries.size();
        }

        Song& song;
        int count = 0;
        size_t entriesWhenLastTold = 0;
    };

    // What one undo or redo step of an action kind tells its observers.
    struct Sends
    {
        std::vector<int> categories;    // the document's, in order, while the step runs
        bool marksModified = true;      // then ModifiedChanged from the message loop
        std::vector<int> trackFlags {}; // of the watched track
        // When true, a step must notify the song at least once, and the last notice must see the
        // complete entry list. When false, the song must not be notified at all.
        bool toldTheSong = false;
    };

    // The saved text and what the real-time side would play.
    struct Snapshot
    {
        juce::String content;
        std::string rendered;
    };

    struct ActionFixture : public ::testing::Test
    {
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (true);
            // Keeps a shared pointer to the document's first pattern, which the tests edit and
            // look up by uuid.
            pattern = doc->patterns.front();
            // These cases look at what each kind of action tells and marks by
            // itself; the mark the history adds for every step is tested apart.
            doc->actionManager.onStepTaken = nullptr;
            // Drains whatever building the document posted, so the first step's listener starts
            // clean.
            pumpMessages();
        }

        void TearDown() override
        {
            // Drops the test's share of the pattern before the document goes, then delivers any
            // messages the destruction posted before the next test starts.
            pattern.reset();
            doc.reset();
            pumpMessages();
        }

        Snapshot snapshot() const { return { contentText (*doc), renderedText (*doc) }; }

        // Pushes an action that has just been done. Undo, redo and undo again must
        // each bring back the content and the rendered notes of that moment, and
        // send what the editors rebuild their panels from.
        void expectRoundTrip (Action* action, const Snapshot& before, const Sends& sends, Track* watched = nullptr)
        {
            const auto after = snapshot();
            // A round trip only proves something if the edit changed the saved content. The
            // assertion returns early and never pushes the action.
            ASSERT_NE (before.content, after.content) << "the edit changed nothing";

            // A push does not run the action's redo (see UndoAndRedoAtTheEndsDoNothing), so the
            // already applied edit stays as captured in after.
            doc->actionManager.push (action);

            // Ends with a second undo so that undoing after a redo is checked too, not just the
            // first undo.
            const struct { const char* name; bool undo; const Snapshot& expected; } steps[] = {
                { "undo", true, before }, { "redo", false, after }, { "undo again", true, before }
            };

            for (const auto& step : steps)
            {
                SCOPED_TRACE (step.name);
                // Pumping comes before the modified flag is reset and the listeners attach.
                // Otherwise messages posted by the edit or by the previous step would be counted
                // against this one.
                pumpMessages();     // what the edit itself posted
                doc->modified = false;
                ScopedListener listener (*doc);
                SongNotificationCounter song (*doc->song);
                TrackFlagListener flags;
                if (watched != nullptr)
                    watched->addListener (&flags);

                if (step.undo)
                    doc->actionManager.undo();
                else
                    doc->actionManager.redo();

                // Before pumping, only the categories sent synchronously during the step have
                // arrived.
                EXPECT_EQ (listener.received, sends.categories);
                pumpMessages();

                // ModifiedChanged arrives from the message loop after the step's own categories.
                // For track addition, {TrackListChanged} is expected first and then
                // {TrackListChanged, ModifiedChanged}.
                auto withModified = sends.categories;
                if (sends.marksModified)
                    withModified.push_back (DocInfoUpdateListener::ModifiedChanged);

                EXPECT_EQ (listener.received, withModified);
                EXPECT_EQ (doc->modified, sends.marksModified);
                // If no track is watched, the flag listener is never attached, so its flags must
                // stay empty to match the default trackFlags.
                EXPECT_EQ (flags.flags, sends.trackFlags);

                if (sends.toldTheSong)
                {
                    EXPECT_GT (song.count, 0);
                    EXPECT_EQ (song.entriesWhenLastTold, doc->song->entries.size()) << "told before the song was complete";
                }
                else
                {
                    EXPECT_EQ (song.count, 0);
                }

                // Detaches before the listener leaves scope at the end of the iteration.
                if (watched != nullptr)
                    watched->removeListener (&flags);

                EXPECT_EQ (contentText (*doc), step.expected.content);
                EXPECT_EQ (renderedText (*doc), step.expected.rendered);
            }
        }

        std::unique_ptr<TempelloDocument> doc;
        std::shared_ptr<Pattern> pattern;
    };

    using UC = DocInfoUpdateListener;
    const std::vector<int> patternListChangeWithSelection { UC::PatternSelectionChanged, UC::PatternListChanged };
}

//==============================================================================
TEST (ActionManager, UndoAndRedoAtTheEndsDoNothing)
{
    // On an empty manager, undo and redo must do nothing and must not fail.
    std::vector<juce::String> log;
    ActionManager manager;
    manager.undo();
    manager.redo();
    EXPECT_TRUE (log.empty());

    manager.push (new LoggingAction (log, "a"));
    // Just after a push the cursor is already at the end, so a redo has nothing to run.
    manager.redo();
    EXPECT_TRUE (log.empty());
    manager.undo();
    // The second undo hits the start of the history, so the log shows a single undo and the cursor
    // is 0.
    manager.undo();
    EXPECT_EQ (log, (std::vector<juce::String> { "undo a" }));
    EXPECT_EQ (manager.getCursor(), 0u);
}

TEST (ActionManager, ReportsAStepOnlyWhenItTookOne)
{
    std::vector<juce::String> log;
    ActionManager manager;
    int steps = 0;
    // onStepTaken should fire only when an undo or redo actually moved. Here a failed redo, a
    // successful undo, a failed undo and a successful redo give 2 steps.
    manager.onStepTaken = [&steps] { ++steps; };

    EXPECT_FALSE (manager.undo());
    EXPECT_FALSE (manager.redo());
    EXPECT_EQ (steps, 0);

    manager.push (new LoggingAction (log, "a"));
    EXPECT_EQ (steps, 0) << "a push is not a step of the history";
    EXPECT_FALSE (manager.redo());
    EXPECT_TRUE (manager.undo());
    EXPECT_FALSE (manager.undo());
    EXPECT_TRUE (manager.redo());
    EXPECT_EQ (steps, 2);
}

TEST (ActionManager, TheDocumentIsMarkedModifiedByEveryStepAndByNoMissedOne)
{
    TempelloDocument doc (true);
    // Empties the history and clears the mark first, so neither construction nor earlier history
    // affects the checks.
    doc.actionManager.clear();
    doc.modified = false;

    doc.actionManager.undo();
    doc.actionManager.redo();
    EXPECT_FALSE (doc.modified) << "nothing to undo or redo";

    std::vector<juce::String> log;
    // onStepTaken is left as the document set it, which is what makes each real undo or redo mark
    // the document.
    doc.actionManager.push (new LoggingAction (log, "a"));
    EXPECT_TRUE (doc.actionManager.undo());
    EXPECT_TRUE (doc.modified);

    doc.modified = false;
    EXPECT_TRUE (doc.actionManager.redo());
    EXPECT_TRUE (doc.modified);
}

TEST (ActionManager, PushDropsTheRedoTail)
{
    std::vector<juce::String> log;
    int deleted = 0;
    ActionManager manager;
    manager.push (new LoggingAction (log, "a", &deleted));
    manager.push (new LoggingAction (log, "b", &deleted));
    manager.push (new LoggingAction (log, "c", &deleted));
    manager.undo();
    manager.undo();
    // Undoing only moves the cursor and deletes nothing.
    EXPECT_EQ (deleted, 0);

    // With the cursor after a, pushing d deletes the undone b and c. That leaves a and d, hence 2
    // actions.
    manager.push (new LoggingAction (log, "d", &deleted));
    EXPECT_EQ (deleted, 2) << "b and c can no longer be redone";
    EXPECT_EQ (manager.getNumActions(), 2u);

    log.clear();
    manager.redo();
    // d sits at the end, so redo runs nothing.
    EXPECT_TRUE (log.empty());
    manager.undo();
    manager.undo();
    EXPECT_EQ (log, (std::vector<juce::String> { "undo d", "undo a" }));

    manager.clear();
    // Clearing deletes the remaining a and d, bringing the total to 4.
    EXPECT_EQ (deleted, 4);
    EXPECT_EQ (manager.getNumActions(), 0u);
}

TEST (ActionGroup, UndoesInReverseAndRedoesInOrder)
{
    std::vector<juce::String> log;
    int deleted = 0;
    {
        // Scoped so that the group's destruction deletes its three members, which the count of 3
        // confirms.
        ActionGroup group;
        group.add (new LoggingAction (log, "A", &deleted));
        group.add (new LoggingAction (log, "B", &deleted));
        group.add (new LoggingAction (log, "C", &deleted));
        group.undo();
        group.redo();
    }
    EXPECT_EQ (log, (std::vector<juce::String> { "undo C", "undo B", "undo A", "redo A", "redo B", "redo C" }));
    EXPECT_EQ (deleted, 3);
}

//==============================================================================
TEST_F (ActionFixture, TrackAdditionRoundTripsAndKeepsTheUuid)
{
    const auto before = snapshot();
    // addTrack returns the new track's uuid and its position. The action is built from the live
    // track after the edit.
    auto [uuid, position] = pattern->addTrack ({});
    auto* action = new TrackAdditionAction (*doc, pattern->uuid, *pattern->getTrackByUuid (uuid), position);
    expectRoundTrip (action, before, { { UC::TrackListChanged } });

    // Redoing after the final undo of the round trip must bring the track back under the same
    // uuid, at the end of the list.
    doc->actionManager.redo();
    ASSERT_NE (pattern->getTrackByUuid (uuid), nullptr);
    EXPECT_EQ (pattern->tracks.back()->uuid, uuid);
}

TEST_F (ActionFixture, TrackRemovalRestoresTheTrackInItsPlace)
{
    pattern->addTrack ("B");
    pattern->addTrack ("C");
    auto middle = pattern->tracks[1];
    CoreNoteEvent note;
    note.velocity = 0.7f;
    note.durationTick = 480;
    // The note ensures that undoing the removal must restore the track's content, not just an
    // empty track.
    middle->setNote (3, 50, note, false);
    const auto before = snapshot();

    // The action is built before the removal, because it reads the track, and it takes the uuid of
    // the track that followed as the place to restore into.
    auto* action = new TrackRemovalAction (*doc, pattern->uuid, *middle, pattern->tracks[2]->uuid);
    pattern->removeTrack (middle->uuid);
    expectRoundTrip (action, before, { { UC::TrackListChanged } });
    EXPECT_EQ (pattern->tracks[1]->uuid, middle->uuid);
}

TEST_F (ActionFixture, PatternAdditionAndRemovalRoundTrip)
{
    const auto before = snapshot();
    Pattern source (*doc, "Added");
    std::unique_ptr<juce::XmlElement> xml (source.exportToXML());
    // Inserting before the original pattern puts the new one at the front, which is where the
    // action is built from.
    doc->insertPattern (pattern->uuid, xml.get());
    expectRoundTrip (new PatternAdditionAction (*doc, *doc->patterns.front(), pattern->uuid), before,
                     { patternListChangeWithSelection });

    doc->actionManager.redo();
    const auto withTwo = snapshot();
    auto added = doc->patterns.front();
    std::unique_ptr<juce::XmlElement> snapshotXml (added->exportToXML());
    // removePattern returns the uuid of the pattern the removed one preceded, here the original
    // pattern.
    const auto position = doc->removePattern (added->uuid, false);
    EXPECT_EQ (position, pattern->uuid);
    expectRoundTrip (new PatternRemovalAction (*doc, std::move (snapshotXml), added->uuid, position), withTwo,
                     { patternListChangeWithSelection });
    EXPECT_EQ (doc->patterns.front()->uuid, added->uuid) << "back in front of the pattern it preceded";
}

TEST_F (ActionFixture, UndoingTheAdditionOfTheOnlyPatternDoesNothing)
{
    // The action refers to the document's only pattern, so undoing it must leave that pattern in
    // place.
    auto* action = new PatternAdditionAction (*doc, *pattern, "end");
    doc->actionManager.push (action);
    doc->actionManager.undo();
    EXPECT_EQ (doc->patterns.size(), 1u);
}

TEST_F (ActionFixture, TrackRangeChangeRoundTripsWithoutMarkingTheDocument)
{
    auto track = pattern->tracks.front();
    const auto before = snapshot();

    auto* action = new TrackRangeChangeAction (*doc, pattern->uuid, track->uuid);
    // A freshly built range action holds {0, 0} in both ranges, so the test fills them in itself
    // around the edit.
    EXPECT_EQ (*action->before, (NoteRange { 0, 0 }));
    EXPECT_EQ (*action->after, (NoteRange { 0, 0 }));
    *action->before = track->getNoteRange();
    track->setNoteRange ({ 40, 60 });   // leaves out the track's notes
    *action->after = track->getNoteRange();
    ASSERT_NE (renderedText (*doc), before.rendered);
    // A range change sends no document category and does not mark the document. It only raises
    // RangeChanged on the watched track.
    expectRoundTrip (action, before, { {}, false, { Track::RangeChanged } }, track.get());
}

TEST_F (ActionFixture, TrackContentChangeRoundTripsAndDetectsNoChange)
{
    auto track = pattern->tracks.front();

    auto unchanged = std::make_unique<NonRecoverableTrackContnetChangeAction> (*doc, pattern->uuid);
    // Registering before and after with no edit in between must report no change.
    unchanged->registerPreAction (track.get());
    unchanged->registerPostAction (track.get());
    EXPECT_FALSE (unchanged->isChanged());

    const auto before = snapshot();
    auto* action = new NonRecoverableTrackContnetChangeAction (*doc, pattern->uuid);
    action->registerPreAction (track.get());
    EXPECT_EQ (action->trackUuid, track->uuid);

    CoreNoteEvent note;
    note.velocity = 0.5f;
    note.durationTick = 240;
    // Adding a note between the two registrations makes isChanged true and changes the content
    // used for the round trip.
    track->setNote (4, 60, note, true);
    action->registerPostAction (track.get());
    EXPECT_TRUE (action->isChanged());
    expectRoundTrip (action, before, { { UC::TrackReplaced } });

    // The rebuilt track keeps its uuid, so a later action on it still finds it.
    doc->actionManager.redo();
    auto rebuilt = pattern->tracks.front();
    // Redo rebuilds the track as a new object, so only the uuid, not the pointer, links it to the
    // old one.
    EXPECT_NE (rebuilt, track);
    EXPECT_EQ (rebuilt->uuid, track->uuid);

    const auto beforeSecond = snapshot();
    auto* second = new NonRecoverableTrackContnetChangeAction (*doc, pattern->uuid);
    second->registerPreAction (rebuilt.get());
    rebuilt->setNote (5, 61, note, true);
    second->registerPostAction (rebuilt.get());
    expectRoundTrip (second, beforeSecond, { { UC::TrackReplaced } });
}

TEST_F (ActionFixture, ModulationStateChangeRoundTripsAndIgnoresAMissingTrack)
{
    auto track = pattern->tracks.front();
    auto& modulator = *track->modulators.front();
    const auto before = snapshot();

    auto* action = new ModulationStateChangeAction (*doc, pattern->uuid, track->uuid, modulator.uuid,
                                                    std::unique_ptr<juce::XmlElement> (modulator.exportToXml()));
    // Sets the intensity 37 percent of the way through its range. For a range of 0 to 2 that gives
    // 0.74.
    modulator.setIntensity (modulator.intensityMin + (modulator.intensityMax - modulator.intensityMin) * 0.37);
    // Applying the modulation changes the rendered notes, which the assertion below requires.
    track->applyAllModulation (true);
    action->after.reset (modulator.exportToXml());
    ASSERT_NE (renderedText (*doc), before.rendered);
    // Marks the document and raises ModulationChanged on the track, but sends no document
    // category.
    expectRoundTrip (action, before, { {}, true, { Track::ModulationChanged } }, track.get());

    const auto current = snapshot();
    // "gone" matches no track in the pattern, so undo and redo must leave the content as it was.
    ModulationStateChangeAction orphan (*doc, pattern->uuid, "gone", modulator.uuid,
                                        std::unique_ptr<juce::XmlElement> (modulator.exportToXml()));
    orphan.after.reset (modulator.exportToXml());
    orphan.undo();
    orphan.redo();
    EXPECT_EQ (contentText (*doc), current.content);
}

TEST_F (ActionFixture, PatternChangeRoundTripsALengthChange)
{
    const auto before = snapshot();
    std::unique_ptr<juce::XmlElement> xmlBefore (pattern->exportToXML());
    {
        // Holds trackLock across the track, pattern and song changes so they are applied as one
        // locked edit.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        for (auto& track : pattern->tracks)
            track->setLength (16);
        pattern->numBeats = 16;
        doc->song->reconstruct();
    }
    std::unique_ptr<juce::XmlElement> xmlAfter (pattern->exportToXML());
    expectRoundTrip (new NonRecoverablePatternChangeAction (*doc, std::move (xmlBefore), std::move (xmlAfter),
                                                            pattern->uuid),
                     before, { { UC::PatternPropertiesChanged }, true, {}, true });
    // After the final undo, the pattern is back to its starting 8 beats and 32 steps per track.
    EXPECT_EQ (pattern->numBeats, 8);
    EXPECT_EQ (pattern->tracks.front()->getNumSteps(), 32);
}

TEST_F (ActionFixture, SongChangeRoundTripsWithoutMarkingTheDocument)
{
    const auto before = snapshot();
    std::unique_ptr<juce::XmlElement> songBefore (doc->song->exportToXml());
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.push_back ({ pattern, "x", true, 0.0 });
        doc->song->entries.push_back ({ pattern, "y", false, 0.0 });
        doc->song->reconstruct();
    }
    std::unique_ptr<juce::XmlElement> songAfter (doc->song->exportToXml());
    expectRoundTrip (new NonRecoverableSongChangeAction (*doc, std::move (songBefore), std::move (songAfter)), before,
                     { {}, false, {}, true });
}

TEST_F (ActionFixture, RemovingAPatternWithSongEntriesUndoesAsOneStep)
{
    Pattern source (*doc, "Second");
    std::unique_ptr<juce::XmlElement> xml (source.exportToXML());
    // "end" places the new pattern last, so it is read back from the back of the list.
    doc->insertPattern ("end", xml.get());
    auto second = doc->patterns.back();
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.push_back ({ pattern, "p", false, 0.0 });
        doc->song->entries.push_back ({ second, "s", false, 0.0 });
        doc->song->reconstruct();
    }
    const auto before = snapshot();

    // As the pattern strip does it: the song entries first, then the pattern.
    auto* group = new ActionGroup();
    std::unique_ptr<juce::XmlElement> songBefore (doc->song->exportToXml());
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc->song->entries.remove_if ([&] (const PatternEntryInSong& e) { return e.pattern->uuid == second->uuid; });
        doc->song->reconstruct();
    }
    group->add (new NonRecoverableSongChangeAction (*doc, std::move (songBefore),
                                                    std::unique_ptr<juce::XmlElement> (doc->song->exportToXml())));
    std::unique_ptr<juce::XmlElement> snapshotXml (second->exportToXML());
    const auto position = doc->removePattern (second->uuid, false);
    group->add (new PatternRemovalAction (*doc, std::move (snapshotXml), second->uuid, position));

    // A single undo of the group restores both the pattern and its song entry, with both parts'
    // notices.
    expectRoundTrip (group, before, { patternListChangeWithSelection, true, {}, true });
    ASSERT_EQ (doc->song->entries.size(), 2u);
    EXPECT_EQ (doc->song->entries.back().pattern->uuid, second->uuid);
}

TEST_F (ActionFixture, LoadInitialSetEmptiesTheHistory)
{
    pattern->addTrack ({});
    // Pushes an action so the history is not empty before the reload.
    doc->actionManager.push (new TrackAdditionAction (*doc, pattern->uuid, *pattern->tracks.back(), "end"));
    doc->loadInitialSet();
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
    const auto text = contentText (*doc);
    // With the history emptied, undo has nothing to run and the content stays as loaded.
    doc->actionManager.undo();
    EXPECT_EQ (contentText (*doc), text);
}
