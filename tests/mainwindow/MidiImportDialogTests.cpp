// The "MIDI file import option" dialog: its layout, its controls writing the
// document's import settings, the radio look, and how it ends.

#include "MainWindowTestSupport.h"
#include "MidiTestSupport.h"

#include "mainwindow/MidiImportOptionView.h"
#include "model/AlertSeam.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;
using namespace miditest;

namespace
{
    // Puts the five import settings into one known state, whatever the document held before.
    // Inside ImportDialogRoot it is built after the document and before the root, so any dialog
    // opens on these values.
    struct ImportDialogSettings
    {
        explicit ImportDialogSettings (TempelloDocument& doc)
        {
            doc.ignoreTrackWithoutNoteOnImport = true;
            doc.dissolveByChannelOnImport = false;
            doc.channelAssignmentOnImport = 0;
            doc.fixedChannelOnImport = 1;
            doc.startChannelOnImport = 1;
        }
    };

    // Looks up the open modal dialog by its title; the tests read a nullptr result as "no dialog
    // open".
    juce::DialogWindow* importDialog()
    {
        return guitest::findModal<juce::DialogWindow> ("MIDI file import option");
    }

    // The dialog's content as the option view, or nullptr when no dialog is open or when its
    // content is some other kind of component.
    MidiImportOptionView* importView()
    {
        auto* dialog = importDialog();
        return dialog == nullptr ? nullptr : dynamic_cast<MidiImportOptionView*> (dialog->getContentComponent());
    }

    // Keeps each alert's message and answers with 1 at once, so an import that raises an alert
    // never waits for a click.
    struct SilentImportAlerts : public AlertPresenter
    {
        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            messages.add (request.message);
            if (onResult)
                onResult (1);
        }

        juce::StringArray messages;
    };

    // An editor root on a document with the usual import settings, its messages kept.
    struct ImportDialogRoot
    {
        // Members are built in this order: the settings fill the document and the presenter is
        // installed before the root exists. They are destroyed in reverse, so the root goes first,
        // while the presenter is still in place.
        TempelloDocument doc { true };
        ImportDialogSettings settings { doc };
        SilentImportAlerts alerts;
        ScopedAlertPresenter scopedAlerts { alerts };
        std::unique_ptr<TempelloMainComponent> root = makeRoot (doc);
    };

    // Tells each new track's listeners apart, as a track panel would hear them.
    struct NewTrackWatcher : public DocInfoUpdateListener, public TrackInfoUpdateListener
    {
        // Listens to the document from construction, so it hears each change to the track list.
        explicit NewTrackWatcher (TempelloDocument& d) : doc (d) { doc.addListener (this); }
        // Leaves the document and every track of the selected pattern, whether or not it joined
        // that track.
        ~NewTrackWatcher() override
        {
            doc.removeListener (this);
            for (auto& t : doc.selectedPattern->tracks)
                t->removeListener (this);
        }

        // On each track-list change it joins only the last track of the selected pattern's list.
        void onDocInfoUpdate (UpdateCategory category) override
        {
            if ((category & TrackListChanged) != 0)
                doc.selectedPattern->tracks.back()->addListener (this);
        }

        // Keeps every flag a joined track reports, in the order they arrive.
        void onTrackInforUpdate (int flag) override    { flags.push_back (flag); }

        TempelloDocument& doc;
        std::vector<int> flags;
    };
}

//==============================================================================
TEST (MidiImportDialog, BandsLandWhereTheLayoutPutsThem)
{
    TempelloDocument doc (true);
    MidiImportOptionView view (doc);

    // The view's own size is 300 wide, so with 4-pixel margins a full-width band is 292 wide.
    EXPECT_EQ (view.getWidth(), 300);
    EXPECT_EQ (view.getHeight(), MidiImportOptionView::preferredHeight);

    // Bands are 20 high with 4-pixel gaps (4, 28, 52). The label sits right above the radio rows
    // at 72, and those rows are 21 apart (72, 93, 114). The buttons start at 114 + 20 + 4 = 138
    // and split 292 into two halves of 146.
    EXPECT_EQ (view.ignoreTracksToggle.getBounds(), juce::Rectangle<int> (4, 4, 292, 20));
    EXPECT_EQ (view.dissolveToggle.getBounds(), juce::Rectangle<int> (4, 28, 292, 20));
    EXPECT_EQ (view.channelAssignmentLabel.getBounds(), juce::Rectangle<int> (4, 52, 292, 20));
    // A radio of 170 and an editor of 70 share a row, so the editor starts at 4 + 170 = 174.
    EXPECT_EQ (view.fixedChannelRadio.getBounds(), juce::Rectangle<int> (4, 72, 170, 20));
    EXPECT_EQ (view.fixedChannelEditor.getBounds(), juce::Rectangle<int> (174, 72, 70, 20));
    EXPECT_EQ (view.sequentialChannelRadio.getBounds(), juce::Rectangle<int> (4, 93, 170, 20));
    EXPECT_EQ (view.startChannelEditor.getBounds(), juce::Rectangle<int> (174, 93, 70, 20));
    EXPECT_EQ (view.fileChannelRadio.getBounds(), juce::Rectangle<int> (4, 114, 292, 20));
    EXPECT_EQ (view.importButton.getBounds(), juce::Rectangle<int> (4, 138, 146, 28));
    EXPECT_EQ (view.cancelButton.getBounds(), juce::Rectangle<int> (150, 138, 146, 28));

    // Narrow and short: each band takes what is left.
    view.setSize (150, 60);
    // At 150 wide, 142 is left between the margins. At 60 high the content ends at 56, so the
    // label at 52 keeps 4 pixels and each band below it gets height 0.
    EXPECT_EQ (view.ignoreTracksToggle.getBounds(), juce::Rectangle<int> (4, 4, 142, 20));
    EXPECT_EQ (view.channelAssignmentLabel.getBounds(), juce::Rectangle<int> (4, 52, 142, 4));
    EXPECT_EQ (view.fixedChannelRadio.getBounds(), juce::Rectangle<int> (4, 56, 142, 0));
    // The radio takes all 142 pixels, which is less than its usual 170, so the editor starts at 4
    // + 142 = 146 with nothing left for it.
    EXPECT_EQ (view.fixedChannelEditor.getBounds(), juce::Rectangle<int> (146, 56, 0, 0));
    EXPECT_EQ (view.importButton.getBounds().getHeight(), 0);

    // Texts, names and the radio group.
    EXPECT_EQ (view.channelAssignmentLabel.getName(), "Channel assignment :");
    EXPECT_EQ (view.channelAssignmentLabel.getText(), "Channel assignment :");
    EXPECT_EQ (view.fixedChannelRadio.getButtonText(), "Fixed channel : ");
    EXPECT_EQ (view.sequentialChannelRadio.getButtonText(), "Sequential channel from : ");
    EXPECT_EQ (view.fileChannelRadio.getButtonText(), "Use channel in the files");

    // The three channel radios form one group and share the view's radio look.
    for (auto* radio : { &view.fixedChannelRadio, &view.sequentialChannelRadio, &view.fileChannelRadio })
    {
        EXPECT_EQ (radio->getRadioGroupId(), 128);
        EXPECT_EQ (&radio->getLookAndFeel(), &view.radioLook);
    }

    // The check boxes keep their own look; only the radios get the round marks.
    EXPECT_NE (&view.dissolveToggle.getLookAndFeel(), &view.radioLook);
    // Fixed channel 1, as ImportDialogSettings does not set it here, shows as "Ch#1".
    EXPECT_EQ (view.fixedChannelEditor.editor->getText(), "Ch#1");
}

TEST (MidiImportDialog, ControlsShowAndWriteTheDocumentsSettingsAtOnce)
{
    TempelloDocument doc (true);
    doc.ignoreTrackWithoutNoteOnImport = false;
    doc.dissolveByChannelOnImport = true;
    doc.channelAssignmentOnImport = 1;
    doc.fixedChannelOnImport = 9;
    doc.startChannelOnImport = 14;
    // Cleared so the last checks can show that writing import settings does not mark the document
    // modified.
    doc.modified = false;

    // Mode 1 selects the second radio, in the order fixed, sequential, file.
    MidiImportOptionView view (doc);
    EXPECT_FALSE (view.ignoreTracksToggle.getToggleState());
    EXPECT_TRUE (view.dissolveToggle.getToggleState());
    EXPECT_FALSE (view.fixedChannelRadio.getToggleState());
    EXPECT_TRUE (view.sequentialChannelRadio.getToggleState());
    EXPECT_FALSE (view.fileChannelRadio.getToggleState());
    EXPECT_EQ (view.fixedChannelEditor.editor->value, 9);
    EXPECT_EQ (view.startChannelEditor.editor->value, 14);

    // Clicks write through to the document; pumpMessages lets any queued click handling run before
    // the checks.
    view.ignoreTracksToggle.triggerClick();
    view.dissolveToggle.triggerClick();
    guitest::pumpMessages();
    EXPECT_TRUE (doc.ignoreTrackWithoutNoteOnImport);
    EXPECT_FALSE (doc.dissolveByChannelOnImport);

    view.fileChannelRadio.triggerClick();
    guitest::pumpMessages();
    // The file radio writes mode 2, and the radio group turns the sequential radio off.
    EXPECT_EQ (doc.channelAssignmentOnImport, 2);
    EXPECT_FALSE (view.sequentialChannelRadio.getToggleState()) << "one radio of the group at a time";

    view.fixedChannelRadio.triggerClick();
    guitest::pumpMessages();
    EXPECT_EQ (doc.channelAssignmentOnImport, 0);

    // An up step raises the start channel from 14 to 15 and writes it at once, with no message
    // pump.
    view.startChannelEditor.upDownButtons.onUp();
    EXPECT_EQ (doc.startChannelOnImport, 15);
    view.fixedChannelEditor.editor->setText ("Ch#16");
    view.fixedChannelEditor.editor->commitText();
    EXPECT_EQ (doc.fixedChannelOnImport, 16);
    // At 16 an up step changes nothing, since 16 is the top of the range.
    view.fixedChannelEditor.upDownButtons.onUp();
    EXPECT_EQ (doc.fixedChannelOnImport, 16) << "the editors keep to 1..16";

    EXPECT_FALSE (doc.modified) << "settings are not part of the document";
    // Both editors stay enabled whichever radio is on, here the fixed one.
    EXPECT_TRUE (view.fixedChannelEditor.isEnabled() && view.startChannelEditor.isEnabled());

    // Stored values the editors do not take: they show 1.
    doc.fixedChannelOnImport = 40;
    doc.channelAssignmentOnImport = 1;
    MidiImportOptionView again (doc);
    EXPECT_EQ (again.fixedChannelEditor.editor->value, 1);
}

TEST (Pictures, MidiImportOptionDialogWithRoundRadioMarks)
{
    TempelloDocument doc (true);
    // The usual settings turn the fixed-channel radio on, so the picture shows one filled mark and
    // two rings.
    ImportDialogSettings settings (doc);
    MidiImportOptionView view (doc);

    // The view is placed in a backdrop of its own size before it is rendered.
    juce::Component backdrop;
    backdrop.setSize (view.getWidth(), view.getHeight());
    backdrop.addAndMakeVisible (view);
    const auto image = guitest::render (view, "midi_import_options", juce::Colour (gCommonBG));

    // The fixed-channel radio is on: a filled dot in its mark; the others are rings.
    const auto& look = view.radioLook;
    const auto tick = look.findColour (juce::ToggleButton::tickColourId);
    // Pixels of a radio's mark that stand out from the background.
    const auto markPixels = [] (const juce::Image& picture, juce::Component& radio)
    {
        int count = 0;
        const auto mark = radio.getBounds().withWidth (24);
        for (int y = mark.getY(); y < mark.getBottom(); ++y)
            for (int x = mark.getX(); x < mark.getRight(); ++x)
                count += picture.getPixelAt (x, y).getBrightness() > juce::Colour (gCommonBG).getBrightness() + 0.15f ? 1 : 0;
        return count;
    };
    // The mark traced for a 20-high row: font min(15, 0.75 × 20) = 15, side 1.1 × 15 = 16.5. Its
    // centre is round(4 + 8.25) = 12 pixels right of the radio's left edge and 10 below its top.
    const auto fontSize = juce::jmin (15.0f, 0.75f * 20.0f);
    const auto side = 1.1f * fontSize;
    const auto centreY = [&] (juce::Component& c) { return c.getY() + juce::roundToInt (c.getHeight() / 2.0f); };
    const auto centreX = view.fixedChannelRadio.getX() + juce::roundToInt (4.0f + side / 2.0f);

    // At the mark's centre, the chosen radio is within 30 of the tick colour and an unchosen one
    // is within 30 of the background.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (centreX, centreY (view.fixedChannelRadio)), tick, 30));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (centreX, centreY (view.sequentialChannelRadio)),
                                      juce::Colour (gCommonBG), 30)) << "a ring is not filled";
    // An unchosen radio still draws more than 10 bright pixels, which is its ring.
    EXPECT_GT (markPixels (image, view.sequentialChannelRadio), 10);

    // The font a text button of this look gets.
    EXPECT_FLOAT_EQ (view.radioLook.getTextButtonFont (view.importButton, 30).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (view.radioLook.getTextButtonFont (view.importButton, 10).getHeight(), 8.0f);

    // A disabled radio still draws its ring, its caption at half strength.
    view.fileChannelRadio.setEnabled (false);
    // A second render, after the file radio is disabled.
    const auto disabled = guitest::render (view);
    EXPECT_GT (markPixels (disabled, view.fileChannelRadio), 10);
}

//==============================================================================
TEST (MidiImportDialog, ImportAddsTheTracksAndEverythingElseImportsNothing)
{
    GUI_TEST_REQUIRES_DISPLAY();
    ImportDialogRoot editor;
    auto& doc = editor.doc;
    auto& root = editor.root;
    auto& alerts = editor.alerts;
    // Two named tracks with one note each, on channels 1 and 2.
    const auto folder = scratchFolder ("dialog");
    const auto file = writeFile (folder.getChildFile ("two.mid"), smf (96, {
        TrackWriter().name ("One").on (0, 1, 60).off (24, 1, 60).end(),
        TrackWriter().name ("Two").on (0, 2, 62).off (24, 2, 62).end() }));
    // History and flag are cleared, so the counts below show only what the dialog's endings do.
    doc.actionManager.clear();
    doc.modified = false;

    // Needs an open dialog and its view, applies one way of ending it, then waits until the dialog
    // is gone. The final pump lets any work the ending queued run before the checks.
    auto endWith = [] (std::function<void (juce::DialogWindow&, MidiImportOptionView&)> how)
    {
        auto* dialog = importDialog();
        auto* view = importView();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (view, nullptr);
        how (*dialog, *view);
        guitest::runUntil ([] { return importDialog() == nullptr; });
        guitest::pumpMessages();
    };

    // Cancel, Escape and the close button: nothing, but a changed option stays.
    root->importMidiFiles ({ file });
    endWith ([] (juce::DialogWindow&, MidiImportOptionView& view)
    {
        // An option is changed before Cancel, to show that Cancel does not undo it.
        view.dissolveToggle.triggerClick();
        guitest::pumpMessages();
        view.cancelButton.triggerClick();
    });
    EXPECT_EQ (doc.selectedPattern->tracks.size(), 1u);
    EXPECT_TRUE (doc.dissolveByChannelOnImport) << "options survive Cancel";
    // Reset, so the imports that follow do not dissolve by channel.
    doc.dissolveByChannelOnImport = false;

    root->importMidiFiles ({ file });
    endWith ([] (juce::DialogWindow& dialog, MidiImportOptionView&)
    {
        static_cast<juce::Component&> (dialog).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    });

    root->importMidiFiles ({ file });
    endWith ([] (juce::DialogWindow& dialog, MidiImportOptionView&) { dialog.closeButtonPressed(); });

    // After Cancel, Escape and the close button there is still only the first track, no undo step,
    // and no modified flag.
    EXPECT_EQ (doc.selectedPattern->tracks.size(), 1u);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0);
    EXPECT_FALSE (doc.modified);

    // Import: both tracks, one undo step, each new track's listeners told 1 | 8.
    NewTrackWatcher watcher (doc);
    root->importMidiFiles ({ file });
    {
        auto* dialog = importDialog();
        ASSERT_NE (dialog, nullptr);
        // Checked while the dialog is still open: its background and that it is modal.
        EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (gCommonBG));
        EXPECT_TRUE (dialog->isCurrentlyModal());
    }
    endWith ([] (juce::DialogWindow&, MidiImportOptionView& view) { view.importButton.triggerClick(); });

    // The original track plus the file's two, in file order.
    ASSERT_EQ (doc.selectedPattern->tracks.size(), 3u);
    EXPECT_EQ (doc.selectedPattern->tracks[1]->name, "One");
    EXPECT_EQ (doc.selectedPattern->tracks[2]->name, "Two");
    EXPECT_EQ (doc.actionManager.getNumActions(), 1);
    EXPECT_TRUE (doc.modified);
    // Flag 9 is the 1 | 8 named above, heard once per new track, so twice.
    EXPECT_EQ (std::count (watcher.flags.begin(), watcher.flags.end(), 9), 2);
    // A clean file raises no alert.
    EXPECT_TRUE (alerts.messages.isEmpty());

    // The pattern view shows them.
    guitest::pumpMessages();
    EXPECT_EQ (root->getPatternView()->getTrackPanels().size(), 3u);

    // An empty list still asks, and then adds nothing.
    root->importMidiFiles ({});
    endWith ([] (juce::DialogWindow&, MidiImportOptionView& view) { view.importButton.triggerClick(); });
    EXPECT_EQ (doc.selectedPattern->tracks.size(), 3u);
    // Still one undo step: importing the empty list added none.
    EXPECT_EQ (doc.actionManager.getNumActions(), 1);
}

TEST (MidiImportDialog, ADroppedUnreadableFileIsNamedInAMessage)
{
    GUI_TEST_REQUIRES_DISPLAY();
    ImportDialogRoot editor;
    auto& doc = editor.doc;
    auto& root = editor.root;
    auto& alerts = editor.alerts;
    const auto folder = scratchFolder ("dialog-drop");
    // One good file, and one holding only the first four bytes of a header, under a name that does
    // not end in .mid.
    const auto good = writeFile (folder.getChildFile ("good.mid"), smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() }));
    const auto bad = writeFile (folder.getChildFile ("bad.smf"), { 'M', 'T', 'h', 'd' });

    // The root accepts a drag that also holds the file that does not end in .mid.
    ASSERT_TRUE (root->isInterestedInFileDrag ({ good.getFullPathName(), bad.getFullPathName() }));
    // The unreadable file is dropped first; the dialog still opens, and its import still takes the
    // good file.
    root->filesDropped ({ bad.getFullPathName(), good.getFullPathName() }, 10, 10);

    auto* view = importView();
    ASSERT_NE (view, nullptr);
    view->importButton.triggerClick();
    guitest::runUntil ([] { return importDialog() == nullptr; });
    guitest::pumpMessages();

    // Only the good file's track is added to the original one.
    EXPECT_EQ (doc.selectedPattern->tracks.size(), 2u);
    ASSERT_EQ (alerts.messages.size(), 1);
    EXPECT_TRUE (alerts.messages[0].contains ("\"bad.smf\" is not a Standard MIDI File"));
}

TEST (MidiImportDialog, AnOpenDialogClosesWithItsEditor)
{
    GUI_TEST_REQUIRES_DISPLAY();
    ImportDialogRoot editor;
    auto& doc = editor.doc;
    auto& root = editor.root;
    const auto file = writeFile (scratchFolder ("dialog-close").getChildFile ("a.mid"),
                                 smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() }));

    root->importMidiFiles ({ file });
    // The SafePointer turns null once the dialog component is deleted.
    juce::Component::SafePointer<juce::Component> dialog (importDialog());
    ASSERT_NE (dialog.getComponent(), nullptr);

    // Destroying the editor root is expected to delete its open dialog with it.
    root.reset();
    guitest::pumpMessages();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    // No import runs for a dialog closed this way.
    EXPECT_EQ (doc.selectedPattern->tracks.size(), 1u) << "a closed editor's dialog imports nothing";
}
