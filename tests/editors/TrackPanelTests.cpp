/*
 * Drives a real TrackPanel over a fixture document. It checks that controls are placed as
 * TrackPanelLayout computes, that modulator editor windows are filled when first opened, and that
 * the panel resizes when the lanes are switched. It also checks that the panel follows track
 * notifications and writes each control's change back to the track. Channel, division and bypass
 * changes become undo actions; name and mute/solo/rec changes write the track directly, counted
 * through the action manager and doc->modified.
 */
#include "EditorTestSupport.h"

#include "editors/LevelView.h"
#include "editors/PianoRoll.h"
#include "editors/TrackPanel.h"
#include "mainwindow/SkeltonResizerComponent.h"
#include "model/Action.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileTestSupport.h"
#include "moduleditors/ModulatorComponent.h"

#include <set>

using namespace editortest;

namespace
{
    struct Panels : public DocumentFixture
    {
        void SetUp() override
        {
            DocumentFixture::SetUp();
            // Pending messages are handled before modified is cleared, so work queued during setup
            // cannot mark the document afterwards.
            pumpMessages();
            // Clearing the flag lets each test's check of doc->modified see only what the panel
            // did.
            doc->modified = false;
        }

        void TearDown() override
        {
            // The panel is released first, while the document, pattern and track it was built from
            // still exist.
            panel.reset();
            DocumentFixture::TearDown();
        }

        TrackPanel& makePanel (int w = 1000, int h = 108)
        {
            panel = std::make_unique<TrackPanel> (*doc, patternPtr(), trackPtr());
            panel->setBounds (0, 0, w, h);
            return *panel;
        }

        // The track as the pattern holds it now (undo replaces the track object).
        Track& current() { return *pattern().tracks[0]; }

        // The number of recorded actions is how the tests count undo steps.
        size_t numActions() const { return doc->actionManager.getNumActions(); }

        // A toggle reports the modifiers held when it flips, not those of the event.
        static void clickWith (juce::Component& target, juce::ModifierKeys mods = {})
        {
            // mouseDown gets the left button together with the modifiers, and mouseUp gets the
            // modifiers alone. currentModifiers is set for the toggle to read while it flips and
            // is restored afterwards, so later tests are not affected.
            const auto held = guitest::leftButton (mods);
            const auto before = juce::ModifierKeys::currentModifiers;
            juce::ModifierKeys::currentModifiers = mods;
            target.mouseDown (guitest::mouseAt (target, 5, 5, held));
            target.mouseUp (guitest::mouseAt (target, 5, 5, mods));
            juce::ModifierKeys::currentModifiers = before;
        }

        ScopedEditorCursors cursors;
        std::unique_ptr<TrackPanel> panel;
    };

    struct RecordingTrackListener : public TrackInfoUpdateListener
    {
        // Every flag is kept in arrival order, so a test can look for one among several
        // notifications.
        void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
        std::vector<int> flags;
    };

    int modulatorsWithEditors (Track& track)
    {
        int n = 0;

        for (auto& m : track.modulators)
        {
            // The editor is only counted; the unique_ptr destroys it again at once.
            std::unique_ptr<ModulatorComponent> editor (m->getEditor());
            n += editor != nullptr ? 1 : 0;
        }

        return n;
    }
}

TEST_F (Panels, PluginPanelPlacesItsControlsAndHidesTheLanes)
{
    auto& p = makePanel();

    EXPECT_EQ (p.nameLabel->getName(), "namelabel");
    EXPECT_EQ (p.nameLabel->getText(), track().name);
    EXPECT_EQ (p.nameLabel->getBounds(), juce::Rectangle<int> (11, 5, 118, 18));
    EXPECT_EQ (p.muteSoloRec->getBounds(), juce::Rectangle<int> (11, 25, 118, 18));
    EXPECT_EQ (p.channelChooser->getBounds(), juce::Rectangle<int> (11, 45, 118, 18));
    EXPECT_EQ (p.divisionChooser->getBounds(), juce::Rectangle<int> (11, 65, 118, 18));
    EXPECT_EQ (p.pianoRoll->getBounds(), juce::Rectangle<int> (385, 5, 614, 98));
    EXPECT_EQ (p.headerHandle->getBounds(), juce::Rectangle<int> (380, 4, 4, 100));
    EXPECT_EQ (p.bottomHandle->getBounds(), juce::Rectangle<int> (0, 104, 1000, 4));

    // A new track shows channel 1 and 4 steps per beat. The choosers offer 16 channels and 10
    // divisions.
    EXPECT_EQ (p.channelChooser->getText(), "Ch#1");
    EXPECT_EQ (p.divisionChooser->getText(), "4 steps/beat");
    EXPECT_EQ (p.channelChooser->getNumItems(), 16);
    EXPECT_EQ (p.divisionChooser->getNumItems(), 10);
    EXPECT_EQ (p.channelChooser->getTooltip(), "MIDI output channel");
    EXPECT_EQ (p.divisionChooser->getTooltip(), "Division of beat");

    // One button is expected per modulator that can make an editor, and one window per button.
    EXPECT_EQ (p.modulatorButtons.size(), modulatorsWithEditors (track()));
    ASSERT_GT (p.modulatorButtons.size(), 0);
    EXPECT_EQ (p.modulatorButtons[0]->getBounds(), juce::Rectangle<int> (131, 25, 81, 18));
    EXPECT_EQ (p.modulatorButtons[0]->getButtonText(), track().modulators[0]->getShortName());
    EXPECT_EQ (p.editorWindows.size(), p.modulatorButtons.size());

    EXPECT_EQ (p.categoryCaptions[1].getText(), "Timing");
    EXPECT_EQ (p.bypassToggles[2]->getTooltip(),
               "Bypass generic modifiers. Ctrl(Cmd) + click to configure bypass for other categories as well.");

    for (auto* lane : { p.velocityLane.get(), p.deltaVelocityLane.get(), p.probabilityLane.get() })
        EXPECT_FALSE (lane->isVisible());

    EXPECT_EQ (p.velocityCaption->getName(), "levelviewlabel");
    // 28 is the collapsed height from the layout tests.
    EXPECT_EQ (p.getMinimumHeight(), 28);
}

TEST_F (Panels, EachModulatorsEditorIsMadeWhenItsWindowFirstOpensAndThenKept)
{
    juce::Component root;
    // Each window is expected to end up as a child of this named root, not of the panel.
    root.setName ("TempelloMainComponent");
    root.setSize (1200, 900);
    auto& p = makePanel();
    root.addAndMakeVisible (p);

    // A window exists for every modulator before any editor has been built.
    ASSERT_EQ (p.editorWindows.size(), (int) track().modulators.size());

    for (int i = 0; i < p.editorWindows.size(); ++i)
    {
        auto& window = *p.editorWindows[i];
        auto& modulator = *track().modulators[(size_t) i];
        SCOPED_TRACE (modulator.getModulatorID());

        // Opening the editor registers exactly one listener on the modulator, and reopening adds
        // none, which shows that the editor is kept.
        const auto listeners = modulator.listeners.size();
        // The window stays empty until its first opening.
        EXPECT_EQ (window.getContentComponent(), nullptr);

        // On the label, right of the power square.
        guitest::click (*p.modulatorButtons[i], 60.0f, 9.0f);

        auto* editor = dynamic_cast<ModulatorComponent*> (window.getContentComponent());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getModulator(), &modulator);
        EXPECT_EQ (modulator.listeners.size(), listeners + 1);
        EXPECT_EQ (window.getParentComponent(), &root);
        EXPECT_TRUE (window.isVisible());

        // The window fits the editor under its title bar; the pin stays above the editor.
        EXPECT_EQ (window.getHeight(), editor->getHeight() + 28);
        // A higher child index is drawn later, so the pin button stays clickable above the editor.
        EXPECT_GT (window.getIndexOfChildComponent (&window.getPinButton()), window.getIndexOfChildComponent (editor));

        // Closing only hides the window; the second click must show the same editor.
        window.closeButtonPressed();
        guitest::click (*p.modulatorButtons[i], 60.0f, 9.0f);

        EXPECT_EQ (window.getContentComponent(), editor);
        EXPECT_EQ (modulator.listeners.size(), listeners + 1);
        EXPECT_TRUE (window.isVisible());
        window.closeButtonPressed();
    }
}

TEST_F (Panels, SwitchingTheLanesOnAddsTheLaneAreaAndRaisesTheMinimum)
{
    auto& p = makePanel();
    track().showDetailView = true;
    // switchLevelView reads showDetailView, so the flag is set before the call.
    p.switchLevelView();

    // The height grows from 108 to 108 + 160 = 268, and the minimum from 28 to 188.
    EXPECT_EQ (p.getHeight(), 268);
    EXPECT_EQ (p.getMinimumHeight(), 188);
    EXPECT_TRUE (p.velocityLane->isVisible());
    EXPECT_TRUE (p.probabilityCaption->isVisible());
    EXPECT_EQ (p.velocityLane->getBounds(), juce::Rectangle<int> (385, 105, 614, 51));
    EXPECT_EQ (p.deltaVelocityLane->getBounds(), juce::Rectangle<int> (385, 158, 614, 51));
    EXPECT_EQ (p.probabilityLane->getBounds(), juce::Rectangle<int> (385, 211, 614, 51));
    EXPECT_EQ (p.deltaVelocityCaption->getBounds(), juce::Rectangle<int> (10, 157, 374, 53));
    EXPECT_EQ (p.velocityCaption->getText(), "Original Velocity before modifiers");
    EXPECT_EQ (p.deltaVelocityCaption->getText(), "Delta Velocity after modifiers");

    // The bottom handle cannot make it shorter than the minimum.
    p.bottomHandle->mouseDown (guitest::mouseAt (*p.bottomHandle, 5, 2, guitest::leftButton()));
    // The drag would shrink the panel by about 202 pixels, to below 188, so the height stops at
    // the minimum.
    p.bottomHandle->mouseDrag (guitest::mouseEvent (*p.bottomHandle, { 5.0f, -200.0f }, { 5.0f, 2.0f }, 1,
                                                    guitest::leftButton(), true));
    EXPECT_EQ (p.getHeight(), 188);

    track().showDetailView = false;
    p.switchLevelView();
    // Switching off removes 160 from the current 188, giving 28 rather than the earlier 108.
    EXPECT_EQ (p.getHeight(), 28);
    EXPECT_EQ (p.getMinimumHeight(), 28);
    EXPECT_FALSE (p.velocityLane->isVisible());
}

TEST_F (Panels, SettingsNotificationRefreshesTogglesChannelAndName)
{
    auto& p = makePanel();
    track().solo = 0;
    track().soloActive = 1;
    track().rec = 1;
    track().midiOutChannel = 9;
    track().name = "Bass";

    track().notifyListeners (Track::SettingsChanged);

    // With solo 0 and soloActive 1, the mute cell is expected lit.
    EXPECT_EQ (p.muteSoloRec->states, (std::vector<int> { 1, 0, 1 }));
    EXPECT_EQ (p.channelChooser->getText(), "Ch#9");
    EXPECT_EQ (p.nameLabel->getText(), "Bass");
    // The notification only refreshes the widgets and records nothing.
    EXPECT_EQ (numActions(), 0u);
}

TEST_F (Panels, NameEditsRenameWithoutAnUndoStep)
{
    auto& p = makePanel();
    // Synchronous notification makes the rename happen before the checks below.
    p.nameLabel->setText ("Lead", juce::sendNotificationSync);

    EXPECT_EQ (track().name, "Lead");
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (numActions(), 0u);
}

TEST_F (Panels, MuteSoloAndRecordCellsSwitchTheTrackWithoutAnUndoStep)
{
    auto& other = addTrack (4);
    auto& p = makePanel();

    // Column 1 is solo, row 0.
    p.muteSoloRec->mouseDownImpl (1, 0);

    EXPECT_EQ (track().solo.load(), 1);
    // Soloing this track marks the other track as having an active solo.
    EXPECT_EQ (other.soloActive.load(), 1);
    EXPECT_EQ (p.muteSoloRec->states[0], 0);
    EXPECT_TRUE (doc->modified);

    // Muting the soloed track drops its solo; the mute cell shows it muted.
    p.muteSoloRec->mouseDownImpl (0, 0);
    EXPECT_EQ (track().solo.load(), 0);
    EXPECT_EQ (track().mute.load(), 1);
    EXPECT_EQ (other.soloActive.load(), 0);
    EXPECT_EQ (p.muteSoloRec->states, (std::vector<int> { 1, 0, track().rec.load() }));
    EXPECT_EQ (numActions(), 0u);
}

TEST_F (Panels, ChannelChoiceIsOneUndoStepEvenWhenNothingChanges)
{
    auto& p = makePanel();

    // handleChange is called with the selection unchanged. One action is still recorded, but the
    // document is not marked modified.
    p.channelChooser->handleChange();        // the same channel picked again
    EXPECT_EQ (numActions(), 1u);
    EXPECT_FALSE (doc->modified);

    // Choosing channel 5 records a second action and marks the document.
    p.channelChooser->setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (track().midiOutChannel.load(), 5);
    EXPECT_EQ (numActions(), 2u);
    EXPECT_TRUE (doc->modified);

    // Undo replaces the track object, so current() is read instead of the fixture's track().
    doc->actionManager.undo();
    EXPECT_EQ (current().midiOutChannel.load(), 1);
}

TEST_F (Panels, DivisionChoiceRequantisesTheNotesAsOneUndoStep)
{
    for (int s : { 0, 8, 16, 24 })
        track().setNote (s, 60, noteEvent (0.8f), false);

    auto& p = makePanel();
    RecordingTrackListener flags;
    track().addListener (&flags);

    // Id 3 is 3 steps per beat. The 8 beats become 24 steps, and the notes move to 0, 6, 12 and
    // 18.
    p.divisionChooser->setSelectedId (3, juce::sendNotificationSync);

    EXPECT_EQ (track().subdiv, 3);
    EXPECT_EQ (track().getNumSteps(), 24);

    for (int s : { 0, 6, 12, 18 })
        EXPECT_TRUE (track().grid[(size_t) s][60].exists) << s;

    EXPECT_NE (std::find (flags.flags.begin(), flags.flags.end(), (int) Track::NotesChanged), flags.flags.end());
    EXPECT_EQ (numActions(), 1u);
    EXPECT_TRUE (doc->modified);
    // The listener is removed while track() still names the object it was added to; undo below
    // replaces that object.
    track().removeListener (&flags);

    // One undo restores the division, the step count and the note positions together.
    doc->actionManager.undo();
    EXPECT_EQ (current().subdiv, 4);
    EXPECT_EQ (current().getNumSteps(), 32);
    EXPECT_TRUE (current().grid[8][60].exists);
}

TEST_F (Panels, CommandClickOnABypassToggleSetsAllThreeCategoriesAsOneStep)
{
    auto& p = makePanel();

    // The command modifier on any one toggle sets all three categories at once.
    clickWith (*p.bypassToggles[1], juce::ModifierKeys::commandModifier);

    EXPECT_TRUE (track().bypassVelMod);
    EXPECT_TRUE (track().bypassTimMod);
    EXPECT_TRUE (track().bypassGenMod);

    for (auto& toggle : p.bypassToggles)
        EXPECT_TRUE (toggle->getToggleState());

    EXPECT_EQ (numActions(), 1u);
    EXPECT_TRUE (doc->modified);

    // A plain click changes its own category only.
    clickWith (*p.bypassToggles[0]);
    EXPECT_FALSE (track().bypassVelMod);
    EXPECT_TRUE (track().bypassTimMod);
    EXPECT_EQ (numActions(), 2u);

    doc->actionManager.undo();
    // Undo reverts only that last click, so velocity bypass is on again.
    EXPECT_TRUE (current().bypassVelMod);
}

// A finer division past the document budget is refused with a message: the
// track keeps its steps and notes, the chooser shows its division, no step.
TEST_F (Panels, DivisionPastTheBoundIsRefusedAndTheChooserKeepsTheDivision)
{
    docfiletest::ScriptedUser user;
    // While the presenter is in scope, alerts go to the scripted user, which records each request.
    const ScopedAlertPresenter presenter (user);
    track().setNote (8, 60, noteEvent (0.8f), false);
    auto& p = makePanel();
    // The note set above may have marked the document, so the flag is cleared to judge only the
    // division attempt.
    doc->modified = false;

    // The limit is only 16 above what the current document needs, so any growth, such as 8 beats
    // at 10 steps each (80 steps instead of 32), exceeds it. The limit lasts until the end of the
    // scope.
    const documentbudget::ScopedLimits limits (documentbudget::memoryNeeded (documentbudget::sizeOf (*doc)) + 16);
    p.divisionChooser->setSelectedId (10, juce::sendNotificationSync);

    EXPECT_EQ (track().subdiv, 4);
    EXPECT_EQ (track().getNumSteps(), 32);
    EXPECT_TRUE (track().grid[8][60].exists);
    // The chooser goes back to the track's own division instead of showing the refused one.
    EXPECT_EQ (p.divisionChooser->getText(), "4 steps/beat");
    EXPECT_EQ (numActions(), 0u);
    EXPECT_FALSE (doc->modified);
    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_TRUE (user.requests.front().message.startsWith ("The track can not be divided into 10 steps a beat.")) << user.requests.front().message;
}
