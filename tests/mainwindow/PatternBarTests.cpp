// The pattern bar: its layout for wide and narrow track headers, and each of its
// actions on the selected pattern with the undo step it leaves (order, selection,
// names), the length box, the edit tools, the chord window and auto scroll.

#include "MainWindowTestSupport.h"

#include "mainwindow/PatternUpperBar.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileTestSupport.h"

#include <thread>

using namespace mainwindowtest;

namespace
{
    using Rect = juce::Rectangle<int>;

    // A document whose selected pattern holds the tracks A, B and C, with a bar
    // at the editor's default width.
    struct PatternBarFixture
    {
        // The fixture leaves tracks A, B and C, then clears the undo history and the modified
        // flag, so each test counts only its own steps and sees the flag its action sets.
        PatternBarFixture()
        {
            // The new document's track comes with notes of its own.
            auto& pattern = *doc.selectedPattern;
            pattern.tracks.front()->name = "A";
            // Clearing A means cellsOf sees only the notes a test puts there.
            pattern.tracks.front()->clearAll (0, -1);
            pattern.addTrack ("B");
            pattern.addTrack ("C");
            // 880 is the width the layout test's wide and narrow header cases are measured at.
            bar.setSize (880, 30);
            doc.actionManager.clear();
            doc.modified = false;
        }

        Pattern& pattern()                       { return *doc.selectedPattern; }

        // Returns the first track with the name, which matters once separateByPitch leaves several
        // named A; a missing name records a failure and falls back to the first track, which needs
        // the pattern to still hold one.
        Track& named (const juce::String& name)
        {
            for (auto& t : pattern().tracks)
                if (t->name == name)
                    return *t;

            ADD_FAILURE() << "no track " << name;
            return *pattern().tracks.front();
        }

        // Every track is deselected first, so the list is the whole selection and select ({})
        // leaves none.
        void select (std::initializer_list<const char*> names)
        {
            for (auto& t : pattern().tracks)
                t->selected = false;

            for (auto* name : names)
                named (name).selected = true;
        }

        // Reads the pattern's current order, which is how the tests check where undo and redo put
        // tracks back.
        juce::StringArray names()
        {
            juce::StringArray result;
            for (auto& t : pattern().tracks)
                result.add (t->name);
            return result;
        }

        std::vector<bool> selection()
        {
            std::vector<bool> result;
            for (auto& t : pattern().tracks)
                result.push_back (t->selected);
            return result;
        }

        // doc is declared first, so it is built before the recorder and the bar that take it and
        // outlives both.
        TempelloDocument doc { false };
        docfiletest::CategoryRecorder categories { doc };
        PatternUpperBar bar { doc };
    };

    // Every note of a track, wherever it lies: (step, note, selected).
    std::vector<std::tuple<int, int, bool>> cellsOf (const Track& track)
    {
        // Every step and every note number is scanned, so notes outside the track's note range are
        // found too; results come in step order, then note order, e.g. notes at (4, 64) and (0,
        // 60) give {(0, 60), (4, 64)}.
        std::vector<std::tuple<int, int, bool>> result;

        for (int step = 0; step < track.getNumSteps(); ++step)
            for (int n = 0; n < Track::numNoteNumbers; ++n)
                if (const auto& cell = track.grid[(size_t) step][(size_t) n]; cell.exists)
                    result.emplace_back (step, n, cell.core.selected);

        return result;
    }

    // The same note with its selected flag set; separateSelectedNotes moves only these.
    CoreNoteEvent selectedNote()
    {
        auto event = note();
        event.selected = true;
        return event;
    }

    juce::String uuidAfterUndo (TempelloDocument& doc, const juce::String& name)
    {
        for (auto& t : doc.selectedPattern->tracks)
            if (t->name == name)
                return t->uuid;
        return {};
    }
}

//==============================================================================
TEST (PatternBarLayout, ControlsFollowTheHeaderColumn)
{
    // expected lists one rectangle per control, in the order of controls below; an empty rectangle
    // means the control must have no area.
    struct Case
    {
        const char* name;
        bool narrowHeaders;
        int width;
        std::vector<Rect> expected;     // length, +, -, duplicate, separate, pitch, tools, chord, auto scroll
    };

    // Narrow headers leave the duplicate and both separate buttons empty and move the second group
    // 250 px left: tools 406 to 156, chord 494 to 244, auto scroll 529 to 279.
    const Case cases[] = {
        { "WideHeaders", false, 880,
          { { 2, 2, 86, 26 }, { 92, 2, 26, 26 }, { 122, 2, 26, 26 }, { 152, 2, 26, 26 }, { 182, 2, 26, 26 },
            { 212, 2, 26, 26 }, { 406, 2, 78, 26 }, { 494, 3, 24, 24 }, { 529, 3, 24, 24 } } },
        { "NarrowHeaders", true, 880,
          { { 2, 2, 86, 26 }, { 92, 2, 26, 26 }, { 122, 2, 26, 26 }, {}, {}, {},
            { 156, 2, 78, 26 }, { 244, 3, 24, 24 }, { 279, 3, 24, 24 } } },
        // The second group starts beyond the bar: its controls shrink to nothing.
        { "NarrowWindow", false, 300,
          { { 2, 2, 86, 26 }, { 92, 2, 26, 26 }, { 122, 2, 26, 26 }, { 152, 2, 26, 26 }, { 182, 2, 26, 26 },
            { 212, 2, 26, 26 }, {}, {}, {} } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempelloDocument doc (false);
        doc.shrinkModCtrl = c.narrowHeaders;
        PatternUpperBar bar (doc);
        bar.setSize (c.width, 30);

        // This order must match the order of each case's expected rectangles.
        const std::vector<juce::Component*> controls { bar.lengthBox.get(), bar.addButton.get(), bar.removeButton.get(),
                                                       &bar.duplicateButton, &bar.separateButton, &bar.separateByPitchButton,
                                                       &bar.editToolButtons, &bar.chordButton, &bar.autoScrollButton };

        for (size_t i = 0; i < controls.size(); ++i)
        {
            // For hidden controls only emptiness is checked, since where a shrunk control sits is
            // not fixed.
            if (c.expected[i].isEmpty())
                EXPECT_TRUE (controls[i]->getBounds().isEmpty()) << i << ": " << controls[i]->getBounds().toString();
            else
                EXPECT_EQ (controls[i]->getBounds(), c.expected[i]) << i;
        }
    }
}

//==============================================================================
TEST (PatternBarTracks, AddAppendsANumberedTrackAsOneStep)
{
    PatternBarFixture f;
    f.bar.addTrack();

    ASSERT_EQ (f.names().size(), 4);
    EXPECT_TRUE (f.names()[3].startsWith ("Track"));
    EXPECT_EQ (f.doc.actionManager.getNumActions(), 1u);

    // Undo removes the new track and redo brings it back; one step covers the whole add.
    f.doc.actionManager.undo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
    f.doc.actionManager.redo();
    EXPECT_EQ (f.names().size(), 4);
}

TEST (PatternBarTracks, RemoveTakesTheSelectedTracksAndUndoPutsThemBackInOrder)
{
    PatternBarFixture f;
    f.select ({ "A", "B" });
    f.bar.removeSelectedTracks();

    EXPECT_EQ (f.names(), (juce::StringArray { "C" }));
    EXPECT_TRUE (f.doc.modified);
    EXPECT_NE (std::find (f.categories.categories.begin(), f.categories.categories.end(), 0x4), f.categories.categories.end());

    // Undo puts A and B back in front of C, at their old places rather than at the end.
    f.doc.actionManager.undo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
    f.doc.actionManager.redo();
    EXPECT_EQ (f.names(), (juce::StringArray { "C" }));

    // The last track and every track.
    PatternBarFixture g;
    // Removing the last track and undoing must put it back after B, and removing all three leaves
    // an empty pattern that one undo refills in order.
    g.select ({ "C" });
    g.bar.removeSelectedTracks();
    g.doc.actionManager.undo();
    EXPECT_EQ (g.names(), (juce::StringArray { "A", "B", "C" })) << "the last one goes back to the end";

    g.select ({ "A", "B", "C" });
    g.bar.removeSelectedTracks();
    EXPECT_TRUE (g.pattern().tracks.empty());
    g.doc.actionManager.undo();
    EXPECT_EQ (g.names(), (juce::StringArray { "A", "B", "C" }));
}

TEST (PatternBarTracks, DuplicatePutsEachCopyAfterItsSource)
{
    PatternBarFixture f;
    f.named ("A").setNote (1, 60, note(), false);
    f.select ({ "A", "C" });
    // With A and C selected, each copy lands right after its source, named "Copied" plus the
    // source name, with the source's notes and a uuid of its own.
    f.bar.duplicateSelectedTracks();

    EXPECT_EQ (f.names(), (juce::StringArray { "A", "Copied A", "B", "C", "Copied C" }));
    EXPECT_FALSE (f.named ("A").selected);
    EXPECT_FALSE (f.named ("C").selected);
    EXPECT_EQ (cellsOf (f.named ("Copied A")), cellsOf (f.named ("A")));
    EXPECT_NE (f.named ("Copied A").uuid, f.named ("A").uuid);
    EXPECT_EQ (f.doc.actionManager.getNumActions(), 1u);

    f.doc.actionManager.undo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
    f.doc.actionManager.redo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "Copied A", "B", "C", "Copied C" }));
}

TEST (PatternBarTracks, WithNoSelectedTrackEveryActionPushesAnEmptyStep)
{
    using Action = void (PatternUpperBar::*)();

    // Each of the four actions, with no track selected, changes no track yet still leaves exactly
    // one undo step and marks the document modified.
    for (auto action : { &PatternUpperBar::removeSelectedTracks, &PatternUpperBar::duplicateSelectedTracks,
                         &PatternUpperBar::separateSelectedNotes, &PatternUpperBar::separateByPitch })
    {
        PatternBarFixture f;
        f.select ({});
        // B holds a selected and an unselected note, so a separate that wrongly worked on
        // unselected tracks would show in B's notes.
        f.named ("B").setNote (0, 40, selectedNote(), false);
        f.named ("B").setNote (0, 50, note(), false);
        // The setNote calls leave no undo step, as the count after the action is one; only the
        // flag needs resetting.
        f.doc.modified = false;

        (f.bar.*action)();

        EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
        EXPECT_TRUE (f.doc.modified);
        EXPECT_EQ (f.categories.categories.back(), 0x4);
        EXPECT_EQ (f.doc.actionManager.getNumActions(), 1u);

        f.doc.actionManager.undo();
        f.doc.actionManager.redo();
        EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
        // Undo and redo of the empty step leave both of B's notes where they were.
        EXPECT_EQ (cellsOf (f.named ("B")).size(), 2u);
    }
}

//==============================================================================
TEST (PatternBarSeparate, SelectedNotesMoveIntoACopyAfterTheSource)
{
    PatternBarFixture f;
    auto& b = f.named ("B");
    // B: selected at (0, 60) and (4, 64), unselected at (2, 62); separating leaves (2, 62) in B
    // and moves the other two, still selected, into "Copied B" right after it.
    b.setNote (0, 60, selectedNote(), false);
    b.setNote (2, 62, note(), false);
    b.setNote (4, 64, selectedNote(), false);
    f.select ({ "B" });

    f.bar.separateSelectedNotes();

    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "Copied B", "C" }));
    EXPECT_EQ (cellsOf (f.named ("B")), (std::vector<std::tuple<int, int, bool>> { { 2, 62, false } }));
    EXPECT_EQ (cellsOf (f.named ("Copied B")),
               (std::vector<std::tuple<int, int, bool>> { { 0, 60, true }, { 4, 64, true } }));
    EXPECT_FALSE (f.named ("B").selected);

    // One undo removes the copy and puts all three notes back into B.
    f.doc.actionManager.undo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
    EXPECT_EQ (cellsOf (f.named ("B")).size(), 3u);

    f.doc.actionManager.redo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "Copied B", "C" }));
    EXPECT_EQ (cellsOf (f.named ("B")).size(), 1u);
    EXPECT_EQ (cellsOf (f.named ("Copied B")).size(), 2u);
}

TEST (PatternBarSeparate, AllNotesSelectedLeavesTheSourceEmpty)
{
    PatternBarFixture f;
    f.named ("A").setNote (1, 36, selectedNote(), false);
    f.named ("A").setNote (3, 48, selectedNote(), false);
    f.select ({ "A" });

    f.bar.separateSelectedNotes();

    EXPECT_TRUE (cellsOf (f.named ("A")).empty());
    EXPECT_EQ (cellsOf (f.named ("Copied A")).size(), 2u);
}

TEST (PatternBarSeparate, NotesOutsideTheNoteRangeAreNeitherLostNorDoubled)
{
    PatternBarFixture f;
    auto& b = f.named ("B");
    // Range 48 to 72: the unselected 30 stays in B and the selected 100 moves with 60, so
    // selection alone decides where a note goes, whatever the range.
    b.setNoteRange ({ 48, 72 });
    b.setNote (0, 60, selectedNote(), false);   // inside, selected
    b.setNote (1, 30, note(), false);           // outside, not selected
    b.setNote (2, 100, selectedNote(), false);  // outside, selected
    f.select ({ "B" });

    f.bar.separateSelectedNotes();

    EXPECT_EQ (cellsOf (f.named ("B")), (std::vector<std::tuple<int, int, bool>> { { 1, 30, false } }));
    EXPECT_EQ (cellsOf (f.named ("Copied B")),
               (std::vector<std::tuple<int, int, bool>> { { 0, 60, true }, { 2, 100, true } }));
}

// Two sources are separated in one action, and a single undo restores both with their two notes
// each.
TEST (PatternBarSeparate, OneUndoRestoresEverySeparatedTrack)
{
    PatternBarFixture f;
    f.named ("A").setNote (0, 60, selectedNote(), false);
    f.named ("A").setNote (1, 61, note(), false);
    f.named ("C").setNote (2, 62, selectedNote(), false);
    f.named ("C").setNote (3, 63, note(), false);
    f.select ({ "A", "C" });

    f.bar.separateSelectedNotes();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "Copied A", "B", "C", "Copied C" }));

    f.doc.actionManager.undo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
    EXPECT_EQ (cellsOf (f.named ("A")).size(), 2u);
    EXPECT_EQ (cellsOf (f.named ("C")).size(), 2u);
}

TEST (PatternBarSeparate, ByPitchSplitsEveryPitchButTheHighestIntoTracksOfTheirOwn)
{
    // A holds 36 at steps 0 and 4, 38 at 2 and 42 at 1; C holds only 50, so C is left alone.
    PatternBarFixture f;
    auto& a = f.named ("A");
    a.setNote (0, 36, note(), false);
    a.setNote (4, 36, note(), false);
    a.setNote (2, 38, note(), false);
    a.setNote (1, 42, note(), false);
    f.named ("C").setNote (0, 50, note(), false);
    f.named ("C").setNote (5, 50, note(), false);
    f.select ({ "A", "C" });
    const auto sourceUuid = a.uuid;

    // The highest pitch stays in the source track, keeping its uuid and selection; the lower
    // pitches follow in falling order, each in a new track with a new uuid.
    f.bar.separateByPitch();

    // A keeps 42; then a track of 38, then one of 36, all named A. C holds one pitch only.
    ASSERT_EQ (f.names(), (juce::StringArray { "A", "A", "A", "B", "C" }));
    // Tracks are read by index here because three of them share the name A and named would find
    // only the first.
    const auto& tracks = f.pattern().tracks;
    EXPECT_EQ (tracks[0]->uuid, sourceUuid);
    EXPECT_TRUE (tracks[0]->selected);
    EXPECT_EQ (cellsOf (*tracks[0]), (std::vector<std::tuple<int, int, bool>> { { 1, 42, false } }));
    EXPECT_EQ (cellsOf (*tracks[1]), (std::vector<std::tuple<int, int, bool>> { { 2, 38, false } }));
    EXPECT_EQ (cellsOf (*tracks[2]), (std::vector<std::tuple<int, int, bool>> { { 0, 36, false }, { 4, 36, false } }));
    EXPECT_NE (tracks[1]->uuid, tracks[2]->uuid);
    EXPECT_EQ (cellsOf (f.named ("C")).size(), 2u);

    f.doc.actionManager.undo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "B", "C" }));
    EXPECT_EQ (cellsOf (f.named ("A")).size(), 4u);

    f.doc.actionManager.redo();
    EXPECT_EQ (f.names(), (juce::StringArray { "A", "A", "A", "B", "C" }));
}

//==============================================================================
TEST (PatternBarLength, ChoosingALengthResizesEveryTrackAsOneStep)
{
    // Every track is set to 16 beats; the undo check on the first track expects 16 × 4 = 64 steps,
    // so A runs at 4 steps a beat.
    PatternBarFixture f;
    f.pattern().numBeats = 16;
    for (auto& t : f.pattern().tracks)
        t->setLength (16);
    f.named ("A").setNote (3, 60, note(), false);
    // Clearing here makes the length change the only counted step.
    f.doc.actionManager.clear();

    f.bar.setPatternLength (64);

    EXPECT_EQ (f.pattern().numBeats, 64);
    for (auto& t : f.pattern().tracks)
        EXPECT_EQ (t->getNumSteps(), 64 * t->subdiv);
    // 64 beats are 256 steps at 4 a beat, four times the old 64, so A's one note at step 3 appears
    // four times.
    EXPECT_EQ (cellsOf (f.named ("A")).size(), 4u) << "growing repeats the content";
    EXPECT_NE (std::find (f.categories.categories.begin(), f.categories.categories.end(), 0x400), f.categories.categories.end());
    EXPECT_EQ (f.doc.actionManager.getNumActions(), 1u);

    f.doc.actionManager.undo();
    EXPECT_EQ (f.doc.selectedPattern->numBeats, 16);
    EXPECT_EQ (f.doc.selectedPattern->tracks.front()->getNumSteps(), 16 * 4);

    // The same length again still leaves a step, which changes nothing.
    f.bar.setPatternLength (16);
    EXPECT_EQ (f.doc.actionManager.getNumActions(), 1u) << "the undone step was replaced";
    EXPECT_EQ (f.doc.selectedPattern->numBeats, 16);
}

TEST (PatternBarLength, TheSongIsRetimedWhileTheRealtimeSideIsKeptOut)
{
    // A song of the selected pattern and another one behind it. The song's
    // listeners are told from inside the retiming; a thread standing in for the
    // real-time side must then find trackLock taken, or a block could read the
    // song half retimed.
    struct LockProbe : public SongInfoUpdateListener
    {
        // This runs inside the retiming; a second thread tries trackLock and must fail, since a
        // recursive mutex held by the main thread is still closed to other threads. join makes the
        // check finish before the retiming goes on.
        void songInfoUpdated() override
        {
            bool taken = false;
            std::thread realtime ([&taken]
            {
                taken = trackLock.try_lock();
                if (taken)
                    trackLock.unlock();
            });
            realtime.join();

            ++calls;
            realtimeGotIn = realtimeGotIn || taken;
        }

        int calls = 0;
        bool realtimeGotIn = false;
    };

    PatternBarFixture f;
    auto selected = f.doc.selectedPattern;
    auto other = std::make_shared<Pattern> (f.doc, juce::String ("Other"));

    {
        // The song is built under trackLock, the lock the probe checks the retiming holds.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        f.doc.patterns.push_back (other);
        f.doc.song->entries.push_back ({ selected, "first", false, 0.0 });
        f.doc.song->entries.push_back ({ other, "second", false, 0.0 });
        f.doc.song->reconstruct();
    }

    LockProbe probe;
    f.doc.song->addListener (&probe);
    f.bar.setPatternLength (32);
    f.doc.song->removeListener (&probe);

    EXPECT_EQ (probe.calls, 1);
    EXPECT_FALSE (probe.realtimeGotIn);
    // The second entry starts right after the first, now 32 beats long; a total of 40 means Other
    // takes 40 − 32 = 8 beats.
    EXPECT_EQ (f.doc.song->entries.back().start, 32.0);
    EXPECT_EQ (f.doc.song->totalLength, 40.0);
}

TEST (PatternBarLength, TheBoxShowsTheSelectedPatternsLength)
{
    PatternBarFixture f;
    auto& box = *f.bar.lengthBox;

    std::vector<int> values;
    for (const auto& entry : box.getEntries())
        values.push_back (entry.value);
    // The box offers only these five lengths; its text is the selected pattern's length followed
    // by " beats".
    EXPECT_EQ (values, (std::vector<int> { 4, 8, 16, 32, 64 }));
    EXPECT_EQ (box.getText(), juce::String (f.pattern().numBeats) + " beats");

    // A length from a file that is not an item becomes one.
    f.pattern().numBeats = 12;
    // 12 is not an item, so the box adds it to show it.
    f.bar.onDocInfoUpdate (DocInfoUpdateListener::PatternSelectionChanged);
    EXPECT_EQ (box.getText(), "12 beats");

    // One outside the box's range leaves it as it was.
    f.pattern().numBeats = 128;
    // 128 lies outside the box's range, so the text stays "12 beats", and neither update adds an
    // undo step.
    f.bar.onDocInfoUpdate (DocInfoUpdateListener::PatternPropertiesChanged);
    EXPECT_EQ (box.getText(), "12 beats");
    EXPECT_EQ (f.doc.actionManager.getNumActions(), 0u) << "showing a length is no edit";

    // Picking an item is an edit.
    box.setSelectedId (box.getEntries()[1].id, juce::sendNotificationSync);
    EXPECT_EQ (f.pattern().numBeats, 8);
    EXPECT_EQ (f.doc.actionManager.getNumActions(), 1u);
}

//==============================================================================
TEST (PatternBarSwitches, EditToolsAutoScrollAndChordWindow)
{
    TempelloDocument doc (false);
    // The document's tool is 1, but the row still starts with its first button on.
    doc.editTool = 1;
    auto root = makeRoot (doc);
    root->setSize (880, 600);
    auto& bar = *root->patternBar;

    // The tool row starts at "Select" whatever the document holds; a click sets it.
    EXPECT_EQ (bar.editToolButtons.states, (std::vector<int> { 1, 0, 0 }));
    // The click at x 65 falls on the third button, which sets the document's tool to 2 and turns
    // only that button on.
    guitest::click (bar.editToolButtons, 65.0f, 13.0f);
    EXPECT_EQ (doc.editTool, 2);
    EXPECT_EQ (bar.editToolButtons.states, (std::vector<int> { 0, 0, 1 }));

    // Column 3 is past the three tools and gives an empty tooltip.
    for (auto [col, text] : { std::pair<int, const char*> { 0, "Select" }, { 1, "Edit" }, { 2, "Erase" }, { 3, "" } })
        EXPECT_EQ (bar.editToolButtons.tooltipProvider (col, 0), text);

    // Auto scroll: the button writes the flag, the document's change shows on the button.
    ASSERT_TRUE (doc.autoScroll);
    EXPECT_TRUE (bar.autoScrollButton.getToggleState());
    guitest::click (bar.autoScrollButton, 5.0f, 5.0f);
    EXPECT_FALSE (doc.autoScroll);
    // Changing the flag alone does not move the button; the AutoScrollChanged update does.
    doc.autoScroll = true;
    bar.onDocInfoUpdate (DocInfoUpdateListener::AutoScrollChanged);
    EXPECT_TRUE (bar.autoScrollButton.getToggleState());

    // The chord window appears centred in the editor.
    ASSERT_FALSE (root->chordWindow->isVisible());
    guitest::click (bar.chordButton, 5.0f, 5.0f);
    EXPECT_TRUE (root->chordWindow->isVisible());
    EXPECT_TRUE (root->chordWindow->isAlwaysOnTop());
    // The window's centre (440, 300) is the centre of the 880 by 600 root, and opening it leaves
    // the document unmodified.
    EXPECT_EQ (root->chordWindow->getBounds().getCentre(), juce::Point<int> (440, 300));
    EXPECT_FALSE (doc.modified);
}

//==============================================================================
// Past the document budget every action that would add to the document is
// refused with a message, leaves no undo step, and the length box shows the
// length the pattern kept.
TEST (PatternBarBudget, ActionsThatWouldCrossTheBoundAreRefusedAndChangeNothing)
{
    using Action = std::function<void (PatternUpperBar&)>;

    // refusal is the start of the alert text expected for each case; the rest of the message is
    // not checked.
    struct Case { const char* what; Action action; const char* refusal; };
    const Case cases[] = {
        { "a longer pattern", [] (PatternUpperBar& bar) { bar.setPatternLength (64); }, "The pattern can not be made 64 beats long." },
        { "a new track", [] (PatternUpperBar& bar) { bar.addTrack(); }, "No track can be added." },
        { "duplicated tracks", [] (PatternUpperBar& bar) { bar.duplicateSelectedTracks(); }, "The selected tracks can not be duplicated." },
        { "separated tracks", [] (PatternUpperBar& bar) { bar.separateSelectedNotes(); }, "The selected tracks can not be separated." },
        { "tracks separated by pitch", [] (PatternUpperBar& bar) { bar.separateByPitch(); }, "The selected tracks can not be separated by pitch." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        docfiletest::ScriptedUser user;
        // While the presenter lives, alerts go to the scripted user, which records each request
        // instead of showing it.
        const ScopedAlertPresenter presenter (user);

        PatternBarFixture f;
        // A and B are selected and A holds a selected note, so every action would have something
        // to add.
        f.select ({ "A", "B" });
        f.named ("A").setNote (0, 40, selectedNote(), false);
        f.named ("A").setNote (0, 50, note(), false);
        f.doc.actionManager.clear();
        f.doc.modified = false;

        // The exported text and the box's text taken now are what must still hold after the
        // refused action.
        const auto before = docfiletest::exportText (f.doc);
        const auto boxText = f.bar.lengthBox->getText();
        // The limit is 16 above the figure computed for the document as it stands, so the document
        // itself fits and each action is expected to cross it.
        const documentbudget::ScopedLimits limits (documentbudget::memoryNeeded (documentbudget::sizeOf (f.doc)) + 16);

        c.action (f.bar);

        EXPECT_EQ (docfiletest::exportText (f.doc), before);
        EXPECT_EQ (f.bar.lengthBox->getText(), boxText);
        EXPECT_EQ (f.doc.actionManager.getNumActions(), 0u);
        EXPECT_FALSE (f.doc.modified);
        // Exactly one alert per refusal, starting with that case's text.
        ASSERT_EQ (user.requests.size(), 1u);
        EXPECT_TRUE (user.requests.front().message.startsWith (c.refusal)) << user.requests.front().message;
    }
}
