// The "Note range" dialog: its layout, the bounds that never cross, a burst of
// changes as one undo step (on a fake clock), and what happens when the dialog
// closes during a burst or its track goes while it stands.

#include "EditorTestSupport.h"

#include "editors/NoteRangeSettingView.h"
#include "model/Action.h"

using namespace editortest;

namespace
{
    struct NoteRangeDialog : public DocumentFixture
    {
        // The range 36..79 shows as C1..G4. The root's bounds give the dialog a known place to
        // centre on.
        void SetUp() override
        {
            DocumentFixture::SetUp();
            track().setNoteRange ({ 36, 79 });
            doc->actionManager.clear();
            doc->modified = false;
            root = std::make_unique<FakeEditorRoot> (*doc);
            root->setBounds (100, 100, 900, 600);
        }

        void TearDown() override
        {
            // Modals are dismissed before the root goes, and pending messages are then handled, so
            // deferred deletions finish before the document is torn down.
            guitest::dismissAllModals();
            root.reset();
            pumpMessages();
            DocumentFixture::TearDown();
        }

        // The dialog's view on the fake clock.
        NoteRangeSettingView& open()
        {
            // window is a SafePointer, so it becomes null once the dialog is deleted. Pointing the
            // burst timer at the fake clock lets tick() decide how much time passes.
            window = NoteRangeSettingView::showDialog (*doc, track(), root.get());
            auto* view = window != nullptr ? dynamic_cast<NoteRangeSettingView*> (window->getContentComponent()) : nullptr;
            EXPECT_NE (view, nullptr);
            view->burstTimer.clock = [this] { return clock.now; };
            return *view;
        }

        // Read through the pattern, because an undo may have replaced the track object.
        NoteRange range() { return pattern().tracks[0]->getNoteRange(); }
        size_t undoSteps() const { return doc->actionManager.getNumActions(); }

        static juce::String shown (TextEditorForNoteNoWithUpDownButton& editor) { return editor.editor->getText(); }

        static void type (TextEditorForNoteNoWithUpDownButton& editor, const juce::String& text)
        {
            // setText without notification, then commitText, applies the text as if the user had
            // entered it.
            editor.editor->setText (text, false);
            editor.editor->commitText();
        }

        // A change now, then the clock moves on by the gap.
        void changeLow (NoteRangeSettingView& view, int note, juce::int64 gapMs)
        {
            // The true argument sends the change on, so it reaches the track at once; only the
            // undo step waits for the burst to end.
            view.lowEditor.editor->setValue (note, true);
            tick (view, gapMs);
        }

        void tick (NoteRangeSettingView& view, juce::int64 ms)
        {
            // The clock moves on in 100 ms slices with a timer callback after each. For example,
            // 250 ms gives slices of 100, 100 and 50.
            for (juce::int64 t = 0; t < ms; t += 100)
            {
                clock.now += juce::jmin ((juce::int64) 100, ms - t);
                view.burstTimer.timerCallback();
            }
        }

        std::unique_ptr<FakeEditorRoot> root;
        juce::Component::SafePointer<juce::DialogWindow> window;
        FakeClock clock;
    };
}

TEST_F (NoteRangeDialog, LaysOutLowToHighInTwoHundredByForty)
{
    // Built directly, without a window, to check layout and value handling alone.
    NoteRangeSettingView view (*doc, &track());

    EXPECT_EQ (view.getWidth(), 200);
    EXPECT_EQ (view.getHeight(), 40);
    EXPECT_EQ (view.lowEditor.getBounds(), juce::Rectangle<int> (10, 10, 75, 20));
    EXPECT_EQ (view.label.getBounds(), juce::Rectangle<int> (85, 10, 30, 20));
    EXPECT_EQ (view.highEditor.getBounds(), juce::Rectangle<int> (115, 10, 75, 20));
    EXPECT_EQ (view.label.getName(), " - ");
    EXPECT_EQ (view.label.getText(), "to");
    EXPECT_EQ (view.label.getJustificationType(), juce::Justification (juce::Justification::centred));

    // The track's range by note name.
    EXPECT_EQ (shown (view.lowEditor), "C1");
    EXPECT_EQ (shown (view.highEditor), "G4");

    // Narrower and lower: the row keeps its 10 px margins and "to" its 30 px.
    view.setSize (120, 25);
    EXPECT_EQ (view.lowEditor.getBounds(), juce::Rectangle<int> (10, 10, 35, 5));
    EXPECT_EQ (view.label.getBounds(), juce::Rectangle<int> (45, 10, 30, 5));
    EXPECT_EQ (view.highEditor.getBounds(), juce::Rectangle<int> (75, 10, 35, 5));

    view.setSize (10, 10);
    // At 10 px the editor widths would be negative, so they stay at 0.
    EXPECT_EQ (view.lowEditor.getBounds().getWidth(), 0);
    EXPECT_EQ (view.highEditor.getBounds().getWidth(), 0);
}

TEST_F (NoteRangeDialog, ABoundThatWouldCrossTheOtherStopsAtIt)
{
    NoteRangeSettingView view (*doc, &track());

    // Typing a low note above the high one: both become the high note.
    type (view.lowEditor, "C5");
    EXPECT_EQ (range(), (NoteRange { 79, 79 }));
    EXPECT_EQ (shown (view.lowEditor), "G4");

    type (view.lowEditor, "C3");
    EXPECT_EQ (range(), (NoteRange { 60, 79 }));
    type (view.highEditor, "D3");
    EXPECT_EQ (range(), (NoteRange { 60, 62 }));

    // Stepping the high editor down stops at the low note: a range one note wide.
    for (int i = 0; i < 4; ++i)
        view.highEditor.upDownButtons.onDown();

    EXPECT_EQ (range(), (NoteRange { 60, 60 }));
    EXPECT_EQ (shown (view.highEditor), "C3");
    EXPECT_EQ (view.highEditor.editor->value, 60);

    // Notes outside the range stay in the grid but are not played.
    track().setNote (0, 64, noteEvent (0.5f), false);
    EXPECT_TRUE (track().grid[0][64].exists);
    EXPECT_TRUE (track().trackNoteSet.empty());
}

TEST_F (NoteRangeDialog, ABurstOfChangesIsOneUndoStepAfterHalfASecond)
{
    GUI_TEST_REQUIRES_DISPLAY();
    auto& view = open();

    // Gaps of 200, 200 and 300 ms never leave 500 ms without a change, so no step is recorded yet.
    // Another 300 ms makes 600 ms since the last change, and the burst closes as one step.
    changeLow (view, 40, 200);
    changeLow (view, 41, 200);
    changeLow (view, 42, 300);
    EXPECT_EQ (range(), (NoteRange { 42, 79 })) << "every change reaches the track at once";
    EXPECT_EQ (undoSteps(), 0u) << "the burst is still open";

    tick (view, 300);
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (doc->modified);

    // A later change is a burst of its own.
    changeLow (view, 50, 700);
    EXPECT_EQ (undoSteps(), 2u);

    doc->actionManager.undo();
    EXPECT_EQ (range(), (NoteRange { 42, 79 }));
    doc->actionManager.undo();
    EXPECT_EQ (range(), (NoteRange { 36, 79 })) << "from before the burst's first change";
}

TEST_F (NoteRangeDialog, ClosingDuringABurstKeepsTheRangeAsOneUndoStepAndMarksTheDocument)
{
    GUI_TEST_REQUIRES_DISPLAY();
    auto& view = open();
    changeLow (view, 40, 100);
    // A burst touching both bounds, still open when the dialog closes.
    view.highEditor.editor->setValue (70, true);
    tick (view, 100);

    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->escapeKeyPressed());
    pumpMessages();
    EXPECT_EQ (window, nullptr) << "Escape closes and deletes the dialog";

    // Closing keeps both values and commits them as one step that undoes to the range from before
    // the burst.
    EXPECT_EQ (range(), (NoteRange { 40, 70 }));
    ASSERT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (doc->modified) << "quitting now asks to save";

    doc->actionManager.undo();
    EXPECT_EQ (range(), (NoteRange { 36, 79 }));
}

TEST_F (NoteRangeDialog, OpensModalCentredOnTheEditorRootWithItsLook)
{
    GUI_TEST_REQUIRES_DISPLAY();
    juce::LookAndFeel_V4 rootLook;
    // The dialog is expected to take the root's look and feel.
    root->setLookAndFeel (&rootLook);
    auto& view = open();

    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Note range");
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (guitest::findModal<juce::DialogWindow> ("Note range"), window.getComponent());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (gCommonBG));
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (&window->getLookAndFeel(), &rootLook);
    EXPECT_EQ (view.getWidth(), 200);
    EXPECT_EQ (view.getHeight(), 40);
    EXPECT_EQ (view.lowEditor.getBounds(), juce::Rectangle<int> (10, 10, 75, 20));

    const auto centre = root->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (window->getBounds().getCentreX() - centre.x), 1);
    EXPECT_LE (std::abs (window->getBounds().getCentreY() - centre.y), 1);

    // The constrainer limits: at least 100 px wide and at most 100 px high.
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 100);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), 100);

    guitest::dismissAllModals();
    root->setLookAndFeel (nullptr);
}

TEST_F (NoteRangeDialog, ClosesWhenItsTrackGoesAndDropsTheBurst)
{
    GUI_TEST_REQUIRES_DISPLAY();

    // One way of making the dialog's track disappear, named for the trace.
    struct Way
    {
        const char* name;
        std::function<void (TempelloDocument&, Pattern&, const juce::String&)> takeAway;
    };

    const Way ways[] = {
        { "an undo of its addition", [] (TempelloDocument& d, Pattern& p, const juce::String& uuid)
          {
              // An addition action for the existing track is pushed and undone, which removes the
              // track.
              d.actionManager.push (new TrackAdditionAction (d, p.uuid, *p.getTrackByUuid (uuid), "end"));
              d.actionManager.undo();
          } },
        { "its pattern removed", [] (TempelloDocument& d, Pattern& p, const juce::String&)
          {
              // Another pattern is inserted first, so the document still has one after this
              // pattern is removed.
              Pattern other (d, "Other");
              std::unique_ptr<juce::XmlElement> xml (other.exportToXML());
              d.insertPattern ("end", xml.get());
              d.removePattern (p.uuid);
          } },
        // What a host's state restore does: new content, everything announced.
        { "the content replaced", [] (TempelloDocument& d, Pattern&, const juce::String&) { d.loadInitialSet(); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        // Each pass adds a fresh track and opens the dialog on it with a burst still open.
        addTrack (4);
        doc->actionManager.clear();
        auto& view = open();
        changeLow (view, 40, 100);
        way.takeAway (*doc, pattern(), track().uuid);
        pumpMessages();

        // The dialog closes with no modal left, and the open burst must not leave a range action
        // for the missing track.
        EXPECT_EQ (window, nullptr);
        EXPECT_EQ (guitest::numModals(), 0);
        for (size_t i = 0; i < undoSteps(); ++i)
            EXPECT_EQ (dynamic_cast<TrackRangeChangeAction*> (doc->actionManager.getAction (i)), nullptr)
                << "no step for a track that is not there";
    }
}

TEST_F (NoteRangeDialog, FollowsItsTrackWhenAnUndoReplacesTheTrackObject)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // Undoing this action rebuilds the track object under the same uuid. The dialog is expected to
    // stay open and apply edits to the new object.
    auto edit = std::make_unique<NonRecoverableTrackContnetChangeAction> (*doc, pattern().uuid);
    edit->registerPreAction (&track());
    track().setNote (0, 60, noteEvent (0.5f), true);
    edit->registerPostAction (&track());
    doc->actionManager.push (edit.release());

    auto& view = open();
    const auto* before = &track();
    doc->actionManager.undo();
    ASSERT_NE (&track(), before) << "the undo rebuilt the track";
    pumpMessages();
    ASSERT_NE (window, nullptr) << "the track is still there under its uuid";

    // The edit reaches the rebuilt track, found again through findTrack.
    view.highEditor.editor->setValue (70, true);
    EXPECT_EQ (range(), (NoteRange { 36, 70 }));
    EXPECT_EQ (view.findTrack(), &track());
}

TEST_F (NoteRangeDialog, GoesWithTheEditorRootKeepingTheBurstAsAStep)
{
    GUI_TEST_REQUIRES_DISPLAY();
    auto& view = open();
    changeLow (view, 45, 100);

    // Deleting the root deletes the dialog at once, which commits the open burst as one step.
    root.reset();
    EXPECT_EQ (window, nullptr) << "deleted at once, while the document is sure to be there";
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_EQ (range(), (NoteRange { 45, 79 }));
    pumpMessages();
    // After pending messages are handled, no modal is left.
    EXPECT_EQ (guitest::numModals(), 0);
}
