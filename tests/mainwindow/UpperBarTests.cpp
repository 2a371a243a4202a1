// The upper bar: layout in both deliverables, the transport cells, tempo, nudges,
// the bypass of all modulation, the view switch, the file name, MIDI import, the
// memo and the new-document flow with its prompt, dialog and flush handshake.

#include "MainWindowTestSupport.h"

#include "editors/TimeIndicator.h"
#include "model/AlertSeam.h"
#include "model/DocumentFileTestSupport.h"
#include "model/Waiter.h"
#include "widgets/Palette.h"

#include <sys/stat.h>

using namespace mainwindowtest;

namespace
{
    using Cell = PlayControlButtons::Cell;

    // Holds a document and the bar built on it; doc is declared first because bar is constructed
    // from it, and so it is destroyed after bar.
    struct Bar
    {
        explicit Bar (bool plugin) : doc (plugin), bar (doc)
        {
            // 1000 by 30 is the size the layout coordinates below are worked out for.
            bar.setSize (1000, 30);
        }

        TempelloDocument doc;
        UpperBar bar;
    };

    std::vector<int> litCells (const UpperBar& bar)
    {
        // One entry per cell, in the order stop, play and rec; 1 means lit.
        return bar.playControlButtons->states;
    }

    // Records the flags every track of the document receives.
    struct TrackFlags : public TrackInfoUpdateListener
    {
        // Registers in the constructor and unregisters in the destructor, so each recorder must be
        // destroyed before its track.
        explicit TrackFlags (Track& t) : track (t)      { track.addListener (this); }
        ~TrackFlags() override                          { track.removeListener (this); }
        // Each flag is appended in arrival order, so repeats show as extra entries.
        void onTrackInforUpdate (int flag) override     { received.push_back (flag); }

        Track& track;
        std::vector<int> received;
    };

    // An editor root that only records what reaches its MIDI import.
    struct RecordingRoot : public TempelloMainComponent
    {
        using TempelloMainComponent::TempelloMainComponent;

        // Records the files of each call instead of importing them, one entry per call.
        void importMidiFiles (const juce::Array<juce::File>& files) override    { imports.push_back (files); }

        std::vector<juce::Array<juce::File>> imports;
    };
}

//==============================================================================
TEST (UpperBarLayout, ControlsLandWhereTheLayoutPutsThemInBothDeliverables)
{
    // The same checks run for the plug-in and for the standalone document; only the nudge strip
    // and the mode button's place differ.
    for (auto plugin : { false, true })
    {
        SCOPED_TRACE (plugin ? "plug-in" : "standalone");
        Bar b (plugin);
        auto& bar = b.bar;

        // The left group ends at x = 420.
        EXPECT_EQ (bar.newButton.getBounds(), juce::Rectangle<int> (2, 2, 26, 26));
        EXPECT_EQ (bar.fileNameButton.getBounds(), juce::Rectangle<int> (32, 2, 146, 26));
        EXPECT_EQ (bar.importButton.getBounds(), juce::Rectangle<int> (182, 2, 26, 26));
        EXPECT_EQ (bar.infoButton.getBounds(), juce::Rectangle<int> (214, 4, 22, 22));
        EXPECT_EQ (bar.playControlButtons->getBounds(), juce::Rectangle<int> (247, 7, 86, 16));
        // 342 + 76 = 418 keeps the tempo label inside the left group's end at 420.
        EXPECT_EQ (bar.tempoLabel->getBounds(), juce::Rectangle<int> (342, 2, 76, 26));

        // The right group is packed from x = 1000 inwards: the drop target ends at 994, the bypass
        // button at 968, and ">>>" at 939, three pixels short of bypass.
        EXPECT_EQ (bar.midiDnDComponent->getBounds(), juce::Rectangle<int> (976, 6, 18, 18));
        EXPECT_EQ (bar.bypassButton.getBounds(), juce::Rectangle<int> (942, 2, 26, 26));
        EXPECT_EQ (bar.forward3Button->getBounds(), juce::Rectangle<int> (901, 2, 38, 26));

        if (plugin)
        {
            // In the plug-in, "<<<" moves to where the standalone bar has "<", and the shift
            // editor takes the place of ">" and ">>".
            EXPECT_EQ (bar.shiftEditor.getBounds(), juce::Rectangle<int> (821, 2, 78, 26));
            EXPECT_EQ (bar.backward3Button->getBounds(), juce::Rectangle<int> (781, 2, 38, 26));
            // Both places match centring the 116-wide button between the left group's end at 420
            // and the leftmost nudge. (420 + 781) / 2 ≈ 600, and taking off half of 116 gives 542;
            // (420 + 701) / 2 ≈ 560 gives 502.
            EXPECT_EQ (bar.modeButton.getBounds(), juce::Rectangle<int> (542, 4, 116, 22));

            // A hidden nudge passes if it is not showing or has no width.
            for (auto* hidden : { bar.forward2Button.get(), bar.forward1Button.get(),
                                  bar.backward1Button.get(), bar.backward2Button.get() })
                EXPECT_FALSE (hidden->isShowing() && hidden->getWidth() > 0) << hidden->getButtonText();
        }
        else
        {
            // Read from left to right: "<<<", "<<", "<", ">", ">>", ">>>".
            EXPECT_EQ (bar.forward2Button->getBounds(), juce::Rectangle<int> (861, 2, 38, 26));
            EXPECT_EQ (bar.forward1Button->getBounds(), juce::Rectangle<int> (821, 2, 38, 26));
            EXPECT_EQ (bar.backward1Button->getBounds(), juce::Rectangle<int> (781, 2, 38, 26));
            EXPECT_EQ (bar.backward2Button->getBounds(), juce::Rectangle<int> (741, 2, 38, 26));
            EXPECT_EQ (bar.backward3Button->getBounds(), juce::Rectangle<int> (701, 2, 38, 26));
            EXPECT_EQ (bar.modeButton.getBounds(), juce::Rectangle<int> (502, 4, 116, 22));
            EXPECT_FALSE (bar.shiftEditor.isVisible());
        }

        // Every nudge text fits between its button's margins in the font it is drawn with.
        for (auto* button : { bar.forward3Button.get(), bar.backward3Button.get() })
        {
            const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
            // For a 38-wide button, the text taken at 0.7 of its width in that font must fit in
            // the 22 pixels left after the margins.
            EXPECT_LE (font.getStringWidthFloat (button->getButtonText()) * 0.7f, (float) button->getWidth() - 16.0f);
        }
    }
}

TEST (UpperBarLayout, ANarrowBarCutsEveryStripToWhatIsLeft)
{
    TempelloDocument doc (false);
    UpperBar bar (doc);

    for (auto width : { 0, 40, 300 })
    {
        // Widths 0 and 40 leave no room even for the left group, and 300 cuts it partway.
        bar.setSize (width, 30);

        for (auto* child : bar.getChildren())
        {
            // No child may get a negative width, and each child with width must end inside the
            // bar; only the mode button is exempt from the right edge.
            EXPECT_GE (child->getWidth(), 0);
            if (child != &bar.modeButton && child->getWidth() > 0)
                EXPECT_LE (child->getRight(), width) << child->getName();
        }
    }
}

//==============================================================================
TEST (UpperBarTransport, EachCellFollowsTheTransportTable)
{
    struct Case
    {
        const char* name;
        int state;          // transport state before
        bool recording;     // before
        int cell;           // clicked
        int stateAfter;
        bool recordingAfter;
        bool rewound;
        std::vector<int> litAfter;
    };

    // Stop while running stops and ends recording, and stop while already stopped rewinds:
    // restartRequested is set and startPpq goes to 0. Play starts from stopped and changes nothing
    // while playing. Rec starts playing and recording, and rec while recording ends the recording
    // but keeps playing.
    const Case cases[] = {
        { "StopWhilePlaying",        1, false, Cell::stopCell, 0, false, false, { 1, 0, 0 } },
        { "StopWhileRecording",      1, true,  Cell::stopCell, 0, false, false, { 1, 0, 0 } },
        { "LitStopRewinds",          0, false, Cell::stopCell, 0, false, true,  { 1, 0, 0 } },
        { "PlayFromStopped",         0, false, Cell::playCell, 1, false, false, { 0, 1, 0 } },
        { "LitPlayChangesNothing",   1, false, Cell::playCell, 1, false, false, { 0, 1, 0 } },
        { "RecFromStopped",          0, false, Cell::recCell,  1, true,  false, { 0, 1, 1 } },
        { "RecWhilePlaying",         1, false, Cell::recCell,  1, true,  false, { 0, 1, 1 } },
        { "LitRecKeepsPlaying",      1, true,  Cell::recCell,  1, false, false, { 0, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bar b (false);
        auto& doc = b.doc;

        // The state is set and then refreshed, so the cells light as the document says before the
        // click.
        doc.transportState = c.state;
        doc.recording = c.recording;
        // A startPpq of 7 reveals a rewind: it reads 0 only when the stop cell rewound.
        doc.startPpq = 7.0;
        doc.restartRequested = false;
        b.bar.onDocInfoUpdate (DocInfoUpdateListener::TransportChanged);

        b.bar.playControlButtons->clickCell (c.cell, 0);

        EXPECT_EQ (doc.transportState.load(), c.stateAfter);
        EXPECT_EQ (doc.recording.load(), c.recordingAfter);
        EXPECT_EQ (doc.restartRequested.load(), c.rewound);
        EXPECT_EQ (doc.startPpq.load(), c.rewound ? 0.0 : 7.0);
        EXPECT_EQ (litCells (b.bar), c.litAfter);
        // None of these clicks marks the document modified.
        EXPECT_FALSE (doc.modified);
    }
}

TEST (UpperBarTransport, TheRefreshShowsTheDocumentsTransport)
{
    Bar b (true);
    auto& doc = b.doc;

    doc.bpm = 98.25;
    doc.shiftPpq = -3.5;
    doc.transportState = 2;         // a host plays
    doc.recording = true;
    b.bar.onDocInfoUpdate (DocInfoUpdateListener::TransportChanged);

    EXPECT_EQ (b.bar.tempoLabel->getText(), "98.25 bpm");
    EXPECT_EQ (b.bar.shiftEditor.value, -3.5);
    // State 2 lights play just as state 1 does, and recording lights rec as well.
    EXPECT_EQ (litCells (b.bar), (std::vector<int> { 0, 1, 1 }));

    // Values outside the controls' ranges leave them as they were.
    doc.bpm = 401.0;
    // 300 lies beyond the 255 at which a further shift step is refused, just as 401 bpm is refused
    // as a typed tempo.
    doc.shiftPpq = 300.0;
    doc.transportState = 0;
    doc.recording = false;
    b.bar.onDocInfoUpdate (DocInfoUpdateListener::TransportChanged);

    EXPECT_EQ (b.bar.tempoLabel->getText(), "98.25 bpm");
    EXPECT_EQ (b.bar.shiftEditor.value, -3.5);
    // The cells still follow the state; only the out-of-range values are ignored.
    EXPECT_EQ (litCells (b.bar), (std::vector<int> { 1, 0, 0 }));

    // Other categories do not refresh the transport.
    doc.bpm = 120.0;
    b.bar.onDocInfoUpdate (DocInfoUpdateListener::TrackListChanged);
    EXPECT_EQ (b.bar.tempoLabel->getText(), "98.25 bpm");
}

TEST (UpperBarTransport, ATypedTempoSetsTheDocumentsTempo)
{
    Bar b (false);
    auto& label = *b.bar.tempoLabel;

    label.setText ("140", juce::dontSendNotification);
    // commitText runs the label's commit path, which writes the tempo and marks the document
    // modified.
    label.commitText();
    EXPECT_EQ (b.doc.bpm.load(), 140.0);
    EXPECT_TRUE (b.doc.modified);

    b.doc.modified = false;
    // 401 is refused: the tempo and the modified flag stay, and the label shows the current tempo
    // again with two decimals.
    label.setText ("401", juce::dontSendNotification);
    label.commitText();
    EXPECT_EQ (b.doc.bpm.load(), 140.0);
    EXPECT_FALSE (b.doc.modified);
    EXPECT_EQ (label.getText(), "140.00 bpm");
}

//==============================================================================
TEST (UpperBarNudges, EachButtonStoresItsJumpAndTheBeatButtonsStepTheShift)
{
    struct Case { const char* text; double jump; double shiftStep; const char* tooltip; };

    // Jumps are in beats: 1, 0.125 (1/8) and 0.015625 (1/64), forward or backward. Only the
    // one-beat buttons also step shiftPpq by one and mark the document modified.
    for (const auto& c : { Case { ">>>", 1.0, 1.0, "1 beat forward" },
                           Case { "<<<", -1.0, -1.0, "1 beat backward" },
                           Case { ">>", 0.125, 0.0, "10ms forward" },
                           Case { "<<", -0.125, 0.0, "10ms backward" },
                           Case { ">", 0.015625, 0.0, "1ms forward" },
                           Case { "<", -0.015625, 0.0, "1ms backward" } })
    {
        SCOPED_TRACE (c.text);
        Bar b (false);
        b.doc.shiftPpq = 2.0;
        // Refreshed so the bar shows the same shift of 2.0 as the document before the click.
        b.bar.onDocInfoUpdate (DocInfoUpdateListener::TransportChanged);

        // Finds the button by its text, so the case table names each button as the user sees it.
        juce::TextButton* button = nullptr;
        for (auto* candidate : { b.bar.forward3Button.get(), b.bar.backward3Button.get(), b.bar.forward2Button.get(),
                                 b.bar.backward2Button.get(), b.bar.forward1Button.get(), b.bar.backward1Button.get() })
            if (candidate->getButtonText() == c.text)
                button = candidate;

        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getTooltip(), c.tooltip);

        // onClick is called directly, so its effect is in place by the next line without pumping
        // messages.
        button->onClick();

        EXPECT_EQ (b.doc.pendingPpqJump.load(), c.jump);
        EXPECT_EQ (b.doc.shiftPpq.load(), 2.0 + c.shiftStep);
        EXPECT_EQ (b.doc.modified, c.shiftStep != 0.0);
    }
}

TEST (UpperBarNudges, AJumpNotYetTakenIsReplacedNotAddedTo)
{
    Bar b (false);
    b.bar.forward2Button->onClick();
    b.bar.forward2Button->onClick();
    // Two ">>" clicks leave 0.125, not 0.25, and the following "<" replaces it with −0.015625.
    EXPECT_EQ (b.doc.pendingPpqJump.load(), 0.125);

    b.bar.backward1Button->onClick();
    EXPECT_EQ (b.doc.pendingPpqJump.load(), -0.015625);
}

TEST (UpperBarNudges, AtTheShiftLimitTheJumpIsStoredButTheShiftIsRefused)
{
    // The plug-in bar, the one that shows the shift editor.
    Bar b (true);
    b.doc.shiftPpq = 255.0;
    b.bar.onDocInfoUpdate (DocInfoUpdateListener::TransportChanged);

    b.bar.forward3Button->onClick();

    EXPECT_EQ (b.doc.pendingPpqJump.load(), 1.0);
    EXPECT_EQ (b.doc.shiftPpq.load(), 255.0);
    // With the shift refused, nothing marks the document modified, even though a jump was stored.
    EXPECT_FALSE (b.doc.modified);
}

//==============================================================================
TEST (UpperBarBypass, TogglingRerendersEveryTrackOfEveryPattern)
{
    Bar b (false);
    auto& doc = b.doc;
    // The selected pattern starts with one track, so this track plus a second pattern with one
    // more gives the three recorders checked below.
    doc.selectedPattern->addTrack ("Bass");

    auto other = std::make_shared<Pattern> (doc, juce::String ("Other"));
    other->addTrack ("Lead");
    doc.patterns.push_back (other);

    // One recorder per track, made after all tracks exist; declared after b, they are destroyed
    // before the tracks.
    std::vector<std::unique_ptr<TrackFlags>> flags;
    for (auto& pattern : doc.patterns)
        for (auto& track : pattern->tracks)
            flags.push_back (std::make_unique<TrackFlags> (*track));

    ASSERT_EQ (flags.size(), 3u);
    // Cleared so that the modified check after the click reflects only the bypass.
    doc.modified = false;

    // The point (10, 10) lies inside the 26 by 26 button.
    guitest::click (b.bar.bypassButton, 10.0f, 10.0f);

    EXPECT_TRUE (b.doc.bypassAllMod.load());
    EXPECT_TRUE (b.bar.bypassButton.getToggleState());
    EXPECT_TRUE (doc.modified);

    for (auto& f : flags)
        EXPECT_EQ (f->received, std::vector<int> { 4 }) << f->track.name;

    guitest::click (b.bar.bypassButton, 10.0f, 10.0f);
    EXPECT_FALSE (b.doc.bypassAllMod.load());
}

//==============================================================================
TEST (UpperBarFileName, ShowsTheFileNameAndTheModifiedMark)
{
    docfiletest::ScratchFolder folder;
    Bar b (false);

    EXPECT_EQ (b.bar.fileNameButton.getButtonText(), "[Unnamed]");

    b.doc.touch (true);
    // The modified mark appears only after messages are pumped, while the name from the save below
    // shows at once.
    guitest::pumpMessages();
    EXPECT_EQ (b.bar.fileNameButton.getButtonText(), "[Unnamed]*");

    ASSERT_TRUE (b.doc.saveToFile (folder.file ("song.sng").getFullPathName(), false));
    // The name shown is the file's name without its extension, and saving clears the mark.
    EXPECT_EQ (b.bar.fileNameButton.getButtonText(), "song");

    b.doc.touch (true);
    guitest::pumpMessages();
    EXPECT_EQ (b.bar.fileNameButton.getButtonText(), "song*");
}

//==============================================================================
TEST (UpperBarViewMode, TheSwitchLaysTheEditorOutAgainButLeavesTheDocumentClean)
{
    TempelloDocument doc (false);
    // The whole editor root, sized so that its bar gets laid out.
    auto root = makeRoot (doc);
    root->setSize (880, 600);
    doc.modified = false;

    auto& mode = root->upperBar->modeButton;
    // Pattern view lights the left half of the two-state button and song view the right.
    EXPECT_EQ (mode.states, (std::vector<int> { 1, 0 }));

    // x = 87 falls in the right half of the 116-wide button, and x = 29 in the left half.
    guitest::click (mode, 87.0f, 11.0f);
    EXPECT_FALSE (doc.patternMode.load());
    EXPECT_TRUE (root->songView->isVisible());
    // A view switch shows or hides the song view but does not mark the document modified.
    EXPECT_FALSE (doc.modified);

    guitest::click (mode, 29.0f, 11.0f);
    EXPECT_TRUE (doc.patternMode.load());
    EXPECT_FALSE (root->songView->isVisible());

    // A loaded document in song view shows "Song" lit.
    doc.patternMode = false;
    // AllCategories refreshes the bar from the document, lighting the right half for song mode.
    root->upperBar->onDocInfoUpdate (DocInfoUpdateListener::AllCategories);
    EXPECT_EQ (mode.states, (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (doc.modified);
}

//==============================================================================
TEST (UpperBarImport, ChosenFilesGoToTheEditorsImportAndACancelledChooserToNothing)
{
    TempelloDocument doc (false);
    RecordingRoot root (doc);
    guitest::pumpMessages();

    // An empty selection must not reach the import.
    root.upperBar->importFilesChosen ({});
    EXPECT_TRUE (root.imports.empty()) << "a cancelled chooser shows no options dialog";

    // The files need not exist: they are handed on exactly as chosen.
    const juce::Array<juce::File> files { juce::File ("/tmp/a.mid"), juce::File ("/tmp/b.mid") };
    root.upperBar->importFilesChosen (files);
    ASSERT_EQ (root.imports.size(), 1u);
    EXPECT_EQ (root.imports.front(), files);

    // The chooser the button launches.
    EXPECT_EQ (root.upperBar->importFileChooser->getResults().size(), 0);
}

//==============================================================================
TEST (UpperBarInformation, TheMemoDialogWritesTheMemoAtEveryKeystroke)
{
    // Needs a display because the dialog opens as a real window.
    GUI_TEST_REQUIRES_DISPLAY();
    TempelloDocument doc (false);
    auto root = makeRoot (doc);
    guitest::TestWindow window (*root);
    doc.memo = {};
    doc.modified = false;

    // The click handler runs directly, and pumping messages lets the dialog open.
    root->upperBar->infoButton.onClick();
    guitest::pumpMessages();

    auto* dialog = guitest::findModal<juce::DialogWindow> ("Information");
    ASSERT_NE (dialog, nullptr);
    auto* view = dynamic_cast<InfoView*> (dialog->getContentComponent());
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->memoEditor.getTextToShowWhenEmpty(), "<Free description>");
    EXPECT_EQ (view->getWidth(), 400);
    // The label sits inside a 10-pixel margin: 400 − 2 × 10 gives its width of 380.
    EXPECT_EQ (view->memoLabel.getBounds(), juce::Rectangle<int> (10, 10, 380, 20));

    // Each insertion reaches the memo after a pump, without waiting for the dialog to close.
    view->memoEditor.insertTextAtCaret ("B");
    guitest::pumpMessages();
    EXPECT_EQ (doc.memo, "B");
    EXPECT_TRUE (doc.modified) << "the first character marks a clean document modified";

    view->memoEditor.insertTextAtCaret ("assline");
    guitest::pumpMessages();

    // Escape closes the dialog; what was typed stays.
    dialog->exitModalState (0);
    guitest::pumpMessages();
    EXPECT_EQ (guitest::findModal<juce::DialogWindow> ("Information"), nullptr);
    EXPECT_EQ (doc.memo, "Bassline");
}

//==============================================================================
namespace
{
    // A document with work in it: a second track, and modified.
    struct NewDocumentFixture
    {
        // The root is made before the track is added. The document is then marked modified and
        // given a waiter whose clock reads now, so tests move time by hand.
        NewDocumentFixture()
        {
            root = makeRoot (doc);
            doc.selectedPattern->addTrack ("Work");
            doc.modified = true;
            doc.waiter = std::make_unique<Waiter> ([this] { return now; });
        }

        ~NewDocumentFixture()
        {
            // Closes any dialog a case left open, so none carries into the next case of a loop.
            guitest::dismissAllModals();
        }

        bool hasWork() const
        {
            // A replaced document no longer holds the "Work" track's uuid, so this reads false
            // once the work is gone.
            return doc.selectedPattern->getTrackByUuid (workUuid()) != nullptr;
        }

        juce::String workUuid() const
        {
            for (auto& t : doc.selectedPattern->tracks)
                if (t->name == "Work")
                    return t->uuid;
            // "none" matches no track's uuid, so hasWork is false when no "Work" track is found.
            return "none";
        }

        bool isNewDocument() const
        {
            // A fresh document has one pattern holding only "Track1", no file path, and is not
            // modified.
            return doc.patterns.size() == 1 && doc.selectedPattern->tracks.size() == 1
                && doc.selectedPattern->tracks.front()->name == "Track1" && doc.filePath.isEmpty() && ! doc.modified;
        }

        // No message loop runs here: the waiter's own timer would run the action
        // before the test looks at the state in between.
        void clickNew()
        {
            root->upperBar->newButton.onClick();
        }

        // Declared before doc and root, the scripted user and the presenter that routes alerts to
        // it outlive both.
        docfiletest::ScriptedUser user;
        ScopedAlertPresenter presenter { user };
        docfiletest::ScratchFolder folder;
        // Milliseconds on the waiter's clock; tests advance it by hand.
        juce::int64 now = 1000;
        TempelloDocument doc { false };
        std::unique_ptr<TempelloMainComponent> root;
    };
}

TEST (UpperBarNewDocument, ACleanDocumentIsReplacedWithoutAPrompt)
{
    NewDocumentFixture f;
    f.doc.modified = false;

    f.clickNew();
    EXPECT_TRUE (f.user.requests.empty());
    // The click only asks the realtime side to flush; the replacement waits for the waiter's tick.
    EXPECT_EQ (f.doc.flushHandshake.load(), 1) << "the flush is requested first";

    // With no realtime side started, the first tick replaces the document and clears the
    // handshake.
    f.doc.waiter->tick();
    EXPECT_TRUE (f.isNewDocument());
    EXPECT_EQ (f.doc.flushHandshake.load(), 0);
}

TEST (UpperBarNewDocument, TheSavePromptsAnswers)
{
    struct Case { const char* name; int answer; bool withPath; bool replaced; bool saved; };

    // Answer 1 is Yes, 2 is No and 0 is Cancel. Yes without a path opens a dialog instead, which
    // is tested separately.
    for (const auto& c : { Case { "YesSavesToThePathThenResets", 1, true, true, true },
                           Case { "NoResetsWithoutSaving", 2, true, true, false },
                           Case { "CancelKeepsEverything", 0, true, false, false },
                           Case { "NoWithoutAPath", 2, false, true, false },
                           Case { "CancelWithoutAPath", 0, false, false, false } })
    {
        SCOPED_TRACE (c.name);
        NewDocumentFixture f;
        const auto file = f.folder.file ("work.sng");

        if (c.withPath)
        {
            // Saving sets the path, and deleting the file afterwards lets the check below show
            // whether Yes wrote it again.
            ASSERT_TRUE (f.doc.saveToFile (file.getFullPathName(), false));
            ASSERT_TRUE (file.deleteFile());
            f.doc.modified = true;
        }

        f.user.answers.push_back (c.answer);
        f.clickNew();

        ASSERT_EQ (f.user.requests.size(), 1u);
        EXPECT_EQ (f.user.requests[0].message, "Do you want to save changes ?");
        EXPECT_EQ (f.user.requests[0].title, "");
        EXPECT_EQ (f.user.requests[0].buttons, (juce::StringArray { "Yes", "No", "Cancel" }));

        f.doc.waiter->tick();
        EXPECT_EQ (f.isNewDocument(), c.replaced);
        EXPECT_EQ (f.hasWork(), ! c.replaced);
        EXPECT_EQ (file.existsAsFile(), c.saved);
        // No answer leaves a modal window open.
        EXPECT_EQ (guitest::numModals(), 0);
    }
}

TEST (UpperBarNewDocument, AFailedSaveKeepsTheWorkAndTellsTheUser)
{
    NewDocumentFixture f;
    // The folder is made, saved into and then deleted, so the document keeps a path where a save
    // now fails.
    const auto missingFolder = f.folder.file ("gone");
    ASSERT_TRUE (missingFolder.createDirectory());
    ASSERT_TRUE (f.doc.saveToFile (missingFolder.getChildFile ("work.sng").getFullPathName(), false));
    ASSERT_TRUE (missingFolder.deleteRecursively());
    f.doc.modified = true;

    f.user.answers.push_back (1);
    f.clickNew();
    f.doc.waiter->tick();

    EXPECT_TRUE (f.hasWork());
    EXPECT_TRUE (f.doc.modified);
    ASSERT_EQ (f.user.requests.size(), 2u);
    // The second request, titled "Save", tells the user of the failure, while the work and the
    // modified flag stay.
    EXPECT_EQ (f.user.requests[1].title, "Save");
}

TEST (UpperBarNewDocument, YesForAPathThatMayNotBeWrittenOpensTheDialogAndKeepsTheWork)
{
    GUI_TEST_REQUIRES_DISPLAY();

    // What a save in place would refuse is saved under a name the user gives,
    // as a document without a file is.
    const auto store = DocumentStoreRule::ofThisUser();
    // A file in the test home rather than in the scratch folder.
    const auto outside = testsupport::getTestHome().getChildFile ("new-document-outside.sng");
    store.backups.createDirectory();
    // A file in the rule's backups folder, shared by all the cases.
    const auto backup = store.backups.getChildFile ("Backup_new_document.sng");

    enum class Path { restoredOutsideUserData, backup, linkToElsewhere, readOnly };

    for (const auto path : { Path::restoredOutsideUserData, Path::backup, Path::linkToElsewhere, Path::readOnly })
    {
        SCOPED_TRACE ((int) path);
        NewDocumentFixture f;
        guitest::TestWindow window (*f.root);
        const auto own = f.folder.file ("work.sng");
        // own is saved first, and the later two saves create the outside and backup files; the
        // cases that need another document path set it by hand.
        ASSERT_TRUE (f.doc.saveToFile (own.getFullPathName(), false));
        ASSERT_TRUE (f.doc.saveToFile (outside.getFullPathName(), true));
        ASSERT_TRUE (f.doc.saveToFile (backup.getFullPathName(), true));

        juce::File kept;

        if (path == Path::restoredOutsideUserData)
        {
            kept = outside;
            f.doc.filePath = outside.getFullPathName();
            f.doc.filePathFromHostState = f.doc.filePath;
        }
        else if (path == Path::backup)
        {
            kept = backup;
            f.doc.filePath = backup.getFullPathName();
        }
        else if (path == Path::linkToElsewhere)
        {
            kept = outside;
            ASSERT_TRUE (own.deleteFile());
            // own becomes a link to outside, so the document's path leads out of the scratch
            // folder.
            ASSERT_TRUE (juce::File::createSymbolicLink (own, outside.getFullPathName(), false));
        }
        else
        {
            kept = own;
            // 0444 makes own read-only for everyone.
            ASSERT_EQ (::chmod (own.getFullPathName().toRawUTF8(), 0444), 0);
        }

        // The kept file's text before the attempt, which must be unchanged afterwards.
        const auto before = kept.loadFileAsString();
        f.doc.modified = true;

        f.user.answers.push_back (1);
        f.clickNew();
        guitest::pumpMessages();
        f.doc.waiter->tick();

        EXPECT_NE (guitest::findModal<juce::DialogWindow> ("File"), nullptr);
        // The refused path shows only as the dialog, with no alert after the question.
        EXPECT_EQ (f.user.requests.size(), 1u) << "only the question: no refusal";
        EXPECT_EQ (kept.loadFileAsString(), before);
        EXPECT_TRUE (f.hasWork());
        EXPECT_TRUE (f.doc.modified);

        ::chmod (own.getFullPathName().toRawUTF8(), 0644);
    }

    // These two lie outside the scratch folder, so they are removed by hand.
    outside.deleteFile();
    backup.deleteFile();
}

TEST (UpperBarNewDocument, YesWithoutAFileOpensTheDialogAndOnlySaveOrDiscardReplacesTheWork)
{
    GUI_TEST_REQUIRES_DISPLAY();

    enum class Close { save, discard, escape };

    for (auto close : { Close::save, Close::discard, Close::escape })
    {
        SCOPED_TRACE ((int) close);
        NewDocumentFixture f;
        guitest::TestWindow window (*f.root);

        f.user.answers.push_back (1);
        f.clickNew();
        guitest::pumpMessages();

        auto* dialog = guitest::findModal<juce::DialogWindow> ("File");
        ASSERT_NE (dialog, nullptr);
        // The dialog's content is the document's own file chooser saver, whose callbacks the cases
        // call.
        EXPECT_EQ (dialog->getContentComponent(), f.doc.fileChooserSaver.get());

        const auto target = f.folder.file ("mine.sng");

        if (close == Close::save)
            f.doc.fileChooserSaver->onSave (target.getFullPathName());
        else if (close == Close::discard)
            f.doc.fileChooserSaver->onDiscard();
        else
            dialog->exitModalState (0);     // Escape and the close button end it so

        guitest::pumpMessages();
        EXPECT_EQ (guitest::findModal<juce::DialogWindow> ("File"), nullptr);
        // Any replacement happens on the tick after the dialog has closed.
        f.doc.waiter->tick();

        // Closing the dialog without saving keeps the unsaved work instead of discarding it.
        EXPECT_EQ (f.isNewDocument(), close != Close::escape);
        EXPECT_EQ (f.hasWork(), close == Close::escape);
        EXPECT_EQ (target.existsAsFile(), close == Close::save);

        // The dialog's own Discard is its usual self again afterwards.
        f.doc.modified = true;
        // Once the flow has ended, onDiscard no longer resets the document, so modified stays
        // true.
        f.doc.fileChooserSaver->onDiscard();
        EXPECT_TRUE (f.doc.modified);
    }
}

TEST (UpperBarNewDocument, WaitsForTheRealtimeSidesFlushOrASecond)
{
    for (auto acknowledged : { true, false })
    {
        SCOPED_TRACE (acknowledged ? "acknowledged" : "time-out");
        NewDocumentFixture f;
        f.doc.modified = false;
        // A started realtime side makes the replacement wait for its answer or for the time limit.
        f.doc.realtimeStarted = true;

        f.clickNew();
        EXPECT_EQ (f.doc.flushHandshake.load(), 1);

        // 900 ms after the click is still short of the one-second limit, so nothing is replaced
        // yet.
        f.now += 900;
        f.doc.waiter->tick();
        EXPECT_TRUE (f.hasWork()) << "not before the flush";

        // Either the realtime side's answer is written into the handshake, or the clock reaches
        // 1000 ms after the click.
        if (acknowledged)
            f.doc.flushHandshake = (juce::uint16) 0x0101;
        else
            f.now += 100;

        f.doc.waiter->tick();
        EXPECT_TRUE (f.isNewDocument());
        // Both ways end with the document replaced and the handshake cleared.
        EXPECT_EQ (f.doc.flushHandshake.load(), 0);
    }
}

//==============================================================================
TEST (UpperBarButtons, PlayControlsDrawTheirIconsInTheirColours)
{
    PlayControlButtons buttons;
    // 86 pixels hold three 28-pixel cells with 1-pixel gaps, so cell n starts at 29 × n.
    buttons.setSize (86, 16);
    buttons.states = { 0, 1, 0 };

    const auto image = guitest::render (buttons);
    const auto cell = [] (int col) { return juce::Rectangle<int> (col * 29, 0, 28, 16); };

    // Icons of side 16: the square fills its cell's height.
    EXPECT_EQ (guitest::boundsOfColour (image, juce::Colour (PlayControlButtons::unlitColour), 2).getHeight(), 16);
    // Stop is unlit here and covers over 150 of its cell's 448 pixels; the lit play cell uses the
    // light green and no unlit colour at all.
    EXPECT_GT (guitest::countPixels (image, cell (0), juce::Colour (PlayControlButtons::unlitColour), 2), 150);
    EXPECT_GT (guitest::countPixels (image, cell (1), juce::Colour (0xFF90EE90), 2), 60);
    EXPECT_EQ (guitest::countPixels (image, cell (1), juce::Colour (PlayControlButtons::unlitColour), 2), 0);
    EXPECT_GT (guitest::countPixels (image, cell (2), juce::Colour (PlayControlButtons::unlitColour), 2), 100);

    // Columns past either end give an empty tooltip.
    for (auto [col, text] : { std::pair<int, const char*> { 0, "Stop" }, { 1, "Play" }, { 2, "Rec" }, { 3, "" }, { -1, "" } })
        EXPECT_EQ (buttons.getTooltipString (col, 0), text);
}

TEST (UpperBarButtons, NewButtonPageAndModeLookColours)
{
    // For a 26-pixel button the page spans 7 to 19 across and 6 to 20 down.
    const auto page = NewButton::makePageIcon (26, 26).getBounds();
    EXPECT_EQ (page, juce::Rectangle<float> (7.0f, 6.0f, 12.0f, 14.0f));

    // Too narrow a button still gives a (degenerate) page from (7, 6): its right
    // edge at 7 and the fold reaching back to 2.
    EXPECT_EQ (NewButton::makePageIcon (10, 10).getBounds(), juce::Rectangle<float> (2.0f, 6.0f, 5.0f, 5.0f));

    TempelloModeBtnLaF look;
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF373737u);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xFF525252u);

    // A disabled button draws its page at half alpha.
    NewButton button;
    button.setSize (26, 26);
    // Rendered on black, so a lower alpha reads as lower brightness at (7, 14), a point on the
    // page's left edge.
    const auto enabledImage = guitest::render (button, {}, juce::Colours::black);
    button.setEnabled (false);
    const auto disabledImage = guitest::render (button, {}, juce::Colours::black);
    EXPECT_LT (disabledImage.getPixelAt (7, 14).getBrightness(), enabledImage.getPixelAt (7, 14).getBrightness() - 0.1f);
}

TEST (UpperBarTransport, EveryTransportButtonAndNudgeTellsTheEditorRoot)
{
    Bar b (false);
    int told = 0;
    // The hook counts each request that reaches the editor root.
    b.bar.onTransportRequested = [&told] { ++told; };

    // A repeated stop still tells the root: four clicks give four calls.
    for (auto cell : { Cell::playCell, Cell::stopCell, Cell::stopCell, Cell::recCell })
        b.bar.playControlButtons->clickCell (cell, 0);

    EXPECT_EQ (told, 4);

    // triggerClick delivers the click as a message, so messages are pumped before the count is
    // checked.
    b.bar.forward1Button->triggerClick();
    guitest::pumpMessages (30);
    EXPECT_EQ (told, 5);
}

TEST (UpperBarTransport, PlayWakesTheEditorRootsSleepingPlayCursorAtOnce)
{
    TempelloDocument doc (false);
    auto root = mainwindowtest::makeRoot (doc);
    auto& cursor = *root->playCursor;

    // Ticking stillTicksBeforeSlow times brings the cursor down to its slow interval.
    for (int i = 0; i < TimeIndicator::stillTicksBeforeSlow; ++i)
        cursor.timerCallback();

    ASSERT_EQ (cursor.getTimerInterval(), TimeIndicator::slowIntervalMs);

    // Play must restore the fast interval at once, without waiting for the cursor's next tick.
    root->upperBar->playControlButtons->clickCell (Cell::playCell, 0);
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::fastIntervalMs);
    doc.transportState = 0;
}
