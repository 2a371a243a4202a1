// The editor root's reactions: notifications (from any thread), keys, dropped
// files and the shared horizontal scroll bar.

#include "MainWindowTestSupport.h"

#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/UpperBar.h"
#include "editors/SongView.h"
#include "editors/TrackPanel.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileTestSupport.h"
#include "model/NoteClipboard.h"
#include "model/UserFolders.h"

#include <thread>

using namespace mainwindowtest;

namespace
{
    // An editor root that only records what reaches its MIDI import.
    struct RecordingRoot : public TempelloMainComponent
    {
        using TempelloMainComponent::TempelloMainComponent;

        // Records each call's files and does not run the base import, so a drop can be checked for
        // count and order without reading any disk file.
        void importMidiFiles (const juce::Array<juce::File>& files) override
        {
            imports.push_back (files);
        }

        // One entry per call, in call order, each holding the array exactly as it was passed in.
        std::vector<juce::Array<juce::File>> imports;
    };

    // The standalone's main window, as far as the title goes.
    struct MainWindowStandIn : public juce::DocumentWindow
    {
        // The bare title "Pulsewright" is what the plug-in case expects to see unchanged, and what
        // the standalone case extends with the path. The root is set as non-owned content because
        // the test's own pointer already owns it.
        explicit MainWindowStandIn (juce::Component& content)
            : juce::DocumentWindow ("Pulsewright", juce::Colours::black, 0, false)
        {
            setContentNonOwned (&content, true);
        }

        // Detaches the root before the window is destroyed, so that deleting the root is left to
        // the test's pointer.
        ~MainWindowStandIn() override { clearContentComponent(); }
    };

    // Shorthand for one clipboard entry: a step and a note number.
    struct Clipboard
    {
        int step, note;
    };

    // Replaces the document's copy buffer. Every entry gets the same note value from note (0.5f,
    // 120), so the tests compare only positions.
    void fillClipboard (TempelloDocument& doc, std::initializer_list<Clipboard> entries)
    {
        // Clearing first means a second call replaces the buffer rather than appending to it; the
        // empty-clipboard test relies on this when it refills.
        doc.noteCopyBuffer.clear();

        for (auto e : entries)
        {
            TempelloDocument::NoteCopyBufferEntry entry;
            entry.step = e.step;
            entry.noteNumber = e.note;
            entry.note = note (0.5f, 120);
            doc.noteCopyBuffer.push_back (entry);
        }
    }

    // Returns, in ascending order, the steps whose note set holds the number. The list is empty
    // when no step holds it or when the track has no steps.
    std::vector<int> stepsHolding (const Track& track, int noteNumber)
    {
        std::vector<int> steps;
        for (int step = 0; step < track.getNumSteps(); ++step)
            if (track.stepNoteSets[(size_t) step].count (noteNumber) != 0)
                steps.push_back (step);
        return steps;
    }

    // The whole track as XML text, so one string comparison covers every note before and after a
    // paste, undo or redo.
    juce::String notesOf (const Track& track)
    {
        std::unique_ptr<juce::XmlElement> xml (track.exportToXML (false));
        return xml->toString();
    }

    // Collects the flags of each track notification, so a test can count how many a single paste
    // sends.
    struct KeyCount : public TrackInfoUpdateListener
    {
        void onTrackInforUpdate (int flags) override { received.push_back (flags); }
        std::vector<int> received;
    };
}

//==============================================================================
TEST (MainComponentTitle, TheStandaloneTitleShowsThePathOrUnnamedAndAStarWhileModified)
{
    TempelloDocument doc (false);
    auto root = makeRoot (doc);
    MainWindowStandIn window (*root);

    // Called directly so that the title is set without waiting for the message loop.
    root->onDocInfoUpdate (DocInfoUpdateListener::AllCategories);
    EXPECT_EQ (window.getName(), "Pulsewright - [" + unnamedFileName + "]");

    // In "User Data": the document's own file is saved nowhere else.
    const auto userData = DocumentStoreRule::ofThisUser().userData;
    ASSERT_TRUE (userData.createDirectory());
    // A name not yet taken, so a file left over from an earlier run cannot clash with this one.
    const auto file = userData.getNonexistentChildFile ("title", ".sng", false);
    // Saving alone renames the window to the saved path; no explicit notification is made here.
    ASSERT_TRUE (doc.saveToFile (file.getFullPathName(), false));
    EXPECT_EQ (window.getName(), "Pulsewright - " + file.getFullPathName());

    doc.touch (true);
    // The modified flag reaches the title through the message loop, so the loop is pumped before
    // the star is checked.
    guitest::pumpMessages();
    EXPECT_EQ (window.getName(), "Pulsewright - " + file.getFullPathName() + "*");

    // Skipped if an ASSERT above has already ended the test.
    file.deleteFile();
}

TEST (MainComponentTitle, ThePlugInAndARootOutsideADocumentWindowSetNoTitle)
{
    TempelloDocument plugin (true);
    auto pluginRoot = makeRoot (plugin);
    MainWindowStandIn window (*pluginRoot);
    // Even with the document modified, the plug-in document leaves the window's title bare.
    plugin.modified = true;
    pluginRoot->onDocInfoUpdate (DocInfoUpdateListener::AllCategories);
    EXPECT_EQ (window.getName(), "Pulsewright");

    TempelloDocument standalone (false);
    auto looseRoot = makeRoot (standalone);
    // A plain component rather than a DocumentWindow; its name must stay untouched.
    juce::Component holder;
    holder.setName ("holder");
    holder.addAndMakeVisible (*looseRoot);
    looseRoot->onDocInfoUpdate (DocInfoUpdateListener::AllCategories);
    EXPECT_EQ (holder.getName(), "holder");
}

TEST (MainComponentNotifications, TheFirstUpdateRefreshesEveryListenerWithAllCategoriesAndRequestsTheUpdateCheck)
{
    struct Recorder : public DocInfoUpdateListener
    {
        void onDocInfoUpdate (UpdateCategory c) override { received.push_back (c); }
        std::vector<int> received;
    };

    TempelloDocument doc (true);
    // Registered before the root exists, to show that the root's first update also reaches
    // listeners added earlier.
    Recorder before;
    doc.addListener (&before);

    TempelloMainComponent root (doc);
    EXPECT_TRUE (before.received.empty()) << "nothing before the message loop runs";

    guitest::pumpMessages();
    EXPECT_EQ (before.received, std::vector<int> { DocInfoUpdateListener::AllCategories });
    // Removed here because the recorder is destroyed before the document that holds it.
    doc.removeListener (&before);
}

TEST (MainComponentNotifications, ANotificationFromAnotherThreadTouchesNothingUntilTheMessageLoopRuns)
{
    TempelloDocument doc (false);
    auto root = makeRoot (doc);
    MainWindowStandIn window (*root);
    const auto viewportBefore = root->trackViewport->getBounds();

    // These changes reach the root only through the notification below.
    doc.patternMode = false;
    doc.modified = true;

    // A plug-in state restore that the message thread did not take up in time
    // notifies from the host's thread.
    std::thread host ([&] { doc.notifyListeners (DocInfoUpdateListener::AllCategories, false); });
    // Joining guarantees the notification has been posted before anything is checked.
    host.join();

    EXPECT_FALSE (root->songView->isVisible());
    EXPECT_EQ (root->trackViewport->getBounds(), viewportBefore);
    EXPECT_EQ (window.getName(), "Pulsewright");

    guitest::pumpMessages();

    EXPECT_TRUE (root->songView->isVisible());
    // Once the loop has delivered the update, the layout for song mode moves the viewport's bottom
    // to 490.
    EXPECT_EQ (root->trackViewport->getBottom(), 490);
    EXPECT_EQ (window.getName(), "Pulsewright - [" + unnamedFileName + "]*");
}

TEST (MainComponentNotifications, ANotificationPostedFromAnotherThreadIsDroppedWhenTheRootIsGone)
{
    TempelloDocument doc (true);
    auto root = makeRoot (doc);

    std::thread host ([&] { doc.notifyListeners (DocInfoUpdateListener::AllCategories, false); });
    host.join();
    // The root is destroyed after the notification is posted but before it is delivered.
    root.reset();

    // The pending message must find no root to touch; the test passes by not crashing.
    guitest::pumpMessages();
    SUCCEED();
}

//==============================================================================
TEST (MainComponentPaste, PasteLandsAtTheDisplayPositionInEverySelectedTrack)
{
    struct Case
    {
        const char* what;
        int beats;
        double displayPpq;
        std::initializer_list<Clipboard> clipboard;
        std::vector<int> expectedSteps;
    };

    // Traced with four steps per beat, as case two's 16 steps over 4 beats shows. Case 1:
    // clipboard steps 4 and 6 are anchored so the first lands at position 0, giving 0 and 2. Case
    // 2: 3.5 × 4 = 14, so 0 lands at 14 and 4 wraps from 18 to 2. Case 3: 0.125 × 4 = 0.5, which
    // rounds to 1. Case 4: 9 × 4 = 36, and 36 mod 16 = 4.
    const Case cases[] = {
        { "anchored at the start", 8, 0.0, { { 4, 60 }, { 6, 60 } }, { 0, 2 } },
        { "wraps round the end of a 16-step track", 4, 3.5, { { 0, 60 }, { 4, 60 } }, { 2, 14 } },
        { "the anchor rounds half away from zero", 4, 0.125, { { 0, 60 } }, { 1 } },
        { "positions past the loop wrap", 4, 9.0, { { 2, 60 } }, { 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempelloDocument doc (true);
        auto pattern = doc.selectedPattern;
        pattern->numBeats = c.beats;
        // Three fresh tracks; the third stays unselected, to show that a paste skips it.
        pattern->tracks.clear();
        pattern->addTrack ("A");
        pattern->addTrack ("B");
        pattern->addTrack ("Not selected");
        track (doc, 0)->selected = true;
        track (doc, 1)->selected = true;
        doc.displayPpq = c.displayPpq;
        fillClipboard (doc, c.clipboard);
        // The root is built after setup, so it sees the final selection and clipboard.
        auto root = makeRoot (doc);

        EXPECT_TRUE (root->keyPressed (guitest::commandKey ('V')));

        EXPECT_EQ (stepsHolding (*track (doc, 0), 60), c.expectedSteps);
        EXPECT_EQ (stepsHolding (*track (doc, 1), 60), c.expectedSteps);
        EXPECT_TRUE (stepsHolding (*track (doc, 2), 60).empty());
    }
}

TEST (MainComponentPaste, PasteIntoTwoTracksIsOneUndoStepThatTheKeysUndoAndRedo)
{
    // Focus and key presses need a real window on a display.
    GUI_TEST_REQUIRES_DISPLAY();

    TempelloDocument doc (true);
    auto pattern = doc.selectedPattern;
    pattern->addTrack ("Second");
    track (doc, 0)->selected = true;
    track (doc, 1)->selected = true;
    fillClipboard (doc, { { 1, 50 }, { 3, 52 } });
    // The history is emptied so that the single action counted below can only be the paste.
    doc.actionManager.clear();

    auto root = makeRoot (doc);
    guitest::TestWindow window (*root);
    ASSERT_TRUE (window.focus (*root));

    KeyCount listener;
    // Listening on one track shows that the two-track paste sends it exactly one NotesChanged.
    track (doc, 1)->addListener (&listener);
    const auto before0 = notesOf (*track (doc, 0));
    const auto before1 = notesOf (*track (doc, 1));

    EXPECT_TRUE (window.press (guitest::commandKey ('V')));
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_EQ (listener.received, std::vector<int> { Track::NotesChanged });
    EXPECT_TRUE (doc.modified);
    track (doc, 1)->removeListener (&listener);

    const auto after0 = notesOf (*track (doc, 0));
    const auto after1 = notesOf (*track (doc, 1));
    ASSERT_NE (after0, before0);
    ASSERT_NE (after1, before1);

    // A single undo restores both tracks, because the paste is one action.
    EXPECT_TRUE (window.press (guitest::commandKey ('Z')));
    EXPECT_EQ (notesOf (*track (doc, 0)), before0);
    EXPECT_EQ (notesOf (*track (doc, 1)), before1);

    // The modified form of the same key redoes both tracks at once.
    EXPECT_TRUE (window.press (guitest::commandKey ('Z', true)));
    EXPECT_EQ (notesOf (*track (doc, 0)), after0);
    EXPECT_EQ (notesOf (*track (doc, 1)), after1);
}

TEST (MainComponentPaste, AnEmptyClipboardChangesNothingAndNoSelectedTrackPushesNothingButMarksModified)
{
    TempelloDocument doc (true);
    auto root = makeRoot (doc);
    doc.actionManager.clear();
    auto before = notesOf (*track (doc, 0));

    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('V'))) << "consumed all the same";
    // An empty clipboard is consumed but leaves the document unmodified.
    EXPECT_FALSE (doc.modified);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_EQ (notesOf (*track (doc, 0)), before);

    fillClipboard (doc, { { 0, 70 } });
    // With no track selected, the paste has no target.
    for (auto& t : doc.selectedPattern->tracks)
        t->selected = false;
    before = notesOf (*track (doc, 0));

    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('V')));
    // Marked modified even though no note changed and no action was pushed.
    EXPECT_TRUE (doc.modified);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_EQ (notesOf (*track (doc, 0)), before);
}

TEST (MainComponentPaste, ATrackWithoutStepsIsSkipped)
{
    // A document file may hold a track of size 0; placing notes on it would
    // divide by its step count.
    TempelloDocument doc (true);
    doc.selectedPattern->addTrack ("Second");
    // Zero steps; the paste must skip this track instead of dividing by its step count.
    track (doc, 0)->setLength (0);
    track (doc, 0)->selected = true;
    track (doc, 1)->selected = true;
    ASSERT_EQ (track (doc, 0)->getNumSteps(), 0);
    fillClipboard (doc, { { 2, 64 } });
    auto root = makeRoot (doc);

    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('V')));
    // Clipboard step 2 is anchored to display position 0 in the remaining track.
    EXPECT_EQ (stepsHolding (*track (doc, 1), 64), std::vector<int> { 0 });
    // The skipped track adds nothing, so the paste is still a single action.
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
}

// Into every selected track, or into none: a paste past the document budget is
// refused whole, with a message.
TEST (MainComponentPaste, PastePastTheBoundIsRefusedForEveryTrack)
{
    docfiletest::ScriptedUser user;
    // Routes alerts to the scripted user, which records each request instead of showing it.
    const ScopedAlertPresenter presenter (user);
    TempelloDocument doc (true);
    doc.selectedPattern->addTrack ("Second");
    track (doc, 0)->selected = true;
    track (doc, 1)->selected = true;
    fillClipboard (doc, { { 1, 50 }, { 3, 52 } });
    auto root = makeRoot (doc);
    doc.actionManager.clear();
    // Reset after the root is made, so any later marking comes from the paste.
    doc.modified = false;
    const auto before0 = notesOf (*track (doc, 0));
    const auto before1 = notesOf (*track (doc, 1));

    // Room for one track's paste, not for both.
    const auto now = documentbudget::memoryNeeded (documentbudget::sizeOf (doc));
    const auto onePaste = documentbudget::memoryNeeded (NoteClipboard::growthOfPaste (doc.noteCopyBuffer));
    // With a limit of now plus 1.5 pastes, one track's paste fits, but both (now plus 2 pastes) do
    // not, so the whole paste is refused.
    const documentbudget::ScopedLimits limits (now + onePaste + onePaste / 2);

    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('V')));
    EXPECT_EQ (notesOf (*track (doc, 0)), before0);
    EXPECT_EQ (notesOf (*track (doc, 1)), before1);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_FALSE (doc.modified);
    // One message for the whole refusal, not one per track.
    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_TRUE (user.requests.front().message.startsWith ("The notes can not be pasted.")) << user.requests.front().message;
}

//==============================================================================
TEST (MainComponentKeys, UndoAndRedoKeysMarkTheDocumentModifiedOnlyWhenTheyTakeAStep)
{
    // Moves a shared counter, so the test can see whether undo or redo actually ran.
    struct Counting : public Action
    {
        explicit Counting (int& v) : value (v) {}
        void undo() override { --value; }
        void redo() override { ++value; }
        int& value;
    };

    TempelloDocument doc (true);
    auto root = makeRoot (doc);
    doc.actionManager.clear();
    doc.modified = false;

    // A fresh document: nothing to undo or redo, so quitting has nothing to ask.
    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('Z')));
    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('Z', true)));
    EXPECT_FALSE (doc.modified);

    int value = 1;
    // Pushing does not run redo: the single undo below takes the value from 1 to 0.
    doc.actionManager.push (new Counting (value));

    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('Z')));
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (doc.modified) << "a step that was made marks it";

    // At the start of the history another undo leaves a saved document clean.
    doc.modified = false;
    // Nothing is left to undo, so the document is not marked.
    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('Z')));
    EXPECT_FALSE (doc.modified);

    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('Z', true)));
    EXPECT_EQ (value, 1);
    EXPECT_TRUE (doc.modified);

    doc.modified = false;
    // Nothing is left to redo, so again nothing is marked.
    EXPECT_TRUE (root->keyPressed (guitest::commandKey ('Z', true)));
    EXPECT_FALSE (doc.modified);

    // Only the exact modifiers of a binding count.
    EXPECT_FALSE (root->keyPressed (guitest::key ('z')));
    EXPECT_FALSE (root->keyPressed (guitest::key ('v', juce::ModifierKeys (juce::ModifierKeys::commandModifier
                                                                          | juce::ModifierKeys::shiftModifier))));
    EXPECT_FALSE (root->keyPressed (guitest::key ('q')));
}

TEST (MainComponentKeys, SpaceStartsAndStopsTheStandaloneAndIsLeftToTheHostInThePlugIn)
{
    GUI_TEST_REQUIRES_DISPLAY();

    {
        TempelloDocument doc (false);
        auto root = makeRoot (doc);
        guitest::TestWindow window (*root);
        ASSERT_TRUE (window.focus (*root));
        auto& buttons = *root->upperBar->playControlButtons;

        // In the standalone, space starts the transport (state 1) and lights the play cell.
        EXPECT_TRUE (window.press (guitest::key (juce::KeyPress::spaceKey)));
        EXPECT_EQ (doc.transportState.load(), 1);
        EXPECT_EQ (buttons.states[PlayControlButtons::playCell], 1);
        EXPECT_EQ (buttons.states[PlayControlButtons::stopCell], 0);
        EXPECT_FALSE (buttons.pressed);

        // A second press stops it and lights the stop cell instead.
        EXPECT_TRUE (window.press (guitest::key (juce::KeyPress::spaceKey)));
        EXPECT_EQ (doc.transportState.load(), 0);
        EXPECT_EQ (buttons.states[PlayControlButtons::stopCell], 1);
        EXPECT_EQ (buttons.states[PlayControlButtons::playCell], 0);
    }

    {
        TempelloDocument doc (true);
        auto root = makeRoot (doc);
        guitest::TestWindow window (*root);
        ASSERT_TRUE (window.focus (*root));

        // The plug-in does not consume space, and the transport stays at 0.
        EXPECT_FALSE (window.press (guitest::key (juce::KeyPress::spaceKey)));
        EXPECT_EQ (doc.transportState.load(), 0);
    }
}

//==============================================================================
TEST (MainComponentFileDrop, AcceptsOnlyDragsWhoseEveryFileIsAMidiFile)
{
    TempelloDocument doc (true);
    auto root = makeRoot (doc);

    // Matching is case-sensitive (.MID is refused). One non-MIDI file refuses the whole drag, and
    // a file named "mid" has no extension.
    const struct { juce::StringArray files; bool accepted; } cases[] = {
        { { "/a/one.mid", "/a/two.smf" }, true },
        { { "/a/one.midi" }, true },
        { { "/a/one.mid", "/a/TWO.MID" }, false },
        { { "/a/one.mid", "/a/notes.txt" }, false },
        { { "/a/one.sng" }, false },
        { { "/a/mid" }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (root->isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (", ");
}

TEST (MainComponentFileDrop, DroppedFilesReachTheImportInOrder)
{
    TempelloDocument doc (true);
    RecordingRoot root (doc);

    // Both files arrive in one call, in the order they were dropped.
    root.filesDropped ({ "/tmp/first.mid", "/tmp/second.smf" }, 100, 200);

    ASSERT_EQ (root.imports.size(), 1u);
    ASSERT_EQ (root.imports[0].size(), 2);
    EXPECT_EQ (root.imports[0][0], juce::File ("/tmp/first.mid"));
    EXPECT_EQ (root.imports[0][1], juce::File ("/tmp/second.smf"));
}

//==============================================================================
TEST (MainComponentScrolling, TheRangeFollowsTheTopTrackAndTheZoom)
{
    TempelloDocument doc (true);
    auto root = makeRoot (doc);
    auto& bar = *root->commonScrollBar;

    // 32 steps of 20 px plus 200; the piano roll shows its width less the key strip.
    const auto& panel = *root->getPatternView()->getTrackPanels().front();
    // The limit is 32 × 20 + 200 = 840 px, with the start at 0.
    EXPECT_EQ (bar.getRangeLimit(), juce::Range<double> (0.0, 32 * 20.0 + 200.0));
    EXPECT_EQ (bar.getCurrentRange(), juce::Range<double> (0.0, panel.pianoRoll->getWidth() - 20.0));

    // Moving the bar reaches doc.scrollX through the message loop.
    bar.setCurrentRangeStart (100.0);
    guitest::pumpMessages();
    EXPECT_FLOAT_EQ (doc.scrollX, 100.0f);

    // Zooming out shortens the range; a scroll offset past the new end comes back.
    doc.pixelsPerSixteenth = 5.0f;
    // The zoom field was changed directly, so the bar has to be set up again by hand.
    root->setupHorizontalCommonScrollBar();
    guitest::pumpMessages();
    // The new limit is 32 × 5 + 200 = 360. The old offset of 100 is pulled back so the shown range
    // fits, and the document follows the bar.
    EXPECT_EQ (bar.getRangeLimit(), juce::Range<double> (0.0, 32 * 5.0 + 200.0));
    EXPECT_LT (doc.scrollX, 100.0f);
    EXPECT_FLOAT_EQ (doc.scrollX, (float) bar.getCurrentRangeStart());
}

TEST (MainComponentScrolling, APatternWithoutTracksGivesAnEmptyRangeAndHidesTheBar)
{
    TempelloDocument doc (true);
    // With no tracks, there is no panel to measure: the ranges are empty and the bar is hidden.
    doc.selectedPattern->tracks.clear();
    auto root = makeRoot (doc);

    EXPECT_TRUE (root->getPatternView()->getTrackPanels().empty());
    EXPECT_EQ (root->getPatternView()->getHeight(), 0);
    EXPECT_EQ (root->commonScrollBar->getRangeLimit(), juce::Range<double>());
    EXPECT_EQ (root->commonScrollBar->getCurrentRange(), juce::Range<double>());
    EXPECT_FALSE (root->commonScrollBar->isVisible());
}
