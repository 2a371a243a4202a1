/*
 * Builds and lays out the editor's top bar and keeps it in step with a TempelloDocument in both
 * directions. Control callbacks, set in the constructor, write straight into the document's atomic
 * fields; tempo, shift and bypass changes also call touch(true), and transport and nudge changes
 * call onTransportRequested. In the other direction, onDocInfoUpdate refreshes only the controls
 * whose categories changed. The constructor registers as a listener and then applies every
 * category once, and the destructor unregisters before it frees the looks it set. A new document
 * starts at once, or only after a save question and a save dialog when there is unsaved work.
 */
#include "mainwindow/UpperBar.h"

#include "mainwindow/EditorRootLookup.h"
#include "mainwindow/MessageThreadNotification.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/AlertSeam.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/TrackLock.h"
#include "model/Waiter.h"
#include "resources/BarIcons.h"
#include "widgets/Palette.h"

#include <mutex>

namespace
{
    // Fully transparent; passed as the first two colours of each icon button, with white as the
    // third.
    const juce::Colour noFillColour (0x00000000);

    // The nudge buttons are 38 pixels wide: with the look's usual font "<<<"
    // does not fit between the button's margins and would be cut short.
    class NudgeButtonLaF : public TempelloDefaultLaF
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
        {
            // Caps the font at 12 and otherwise scales it to 60% of the button height: a 24-pixel
            // button gets 12 (14.4 capped), a 16-pixel one 9.6.
            return juce::Font (juce::jmin (12.0f, (float) buttonHeight * 0.6f));
        }
    };

    std::unique_ptr<juce::TextButton> makeNudgeButton (const char* text, const char* tooltip)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setTooltip (tooltip);
        return button;
    }

    // Cuts a strip of up to `amount` pixels off one side of the free area.
    juce::Rectangle<int> takeLeft (juce::Rectangle<int>& free, int amount)   { return free.removeFromLeft (juce::jmin (amount, free.getWidth())); }
    // The clamp keeps each strip inside the area: with 30 pixels left and 38 asked for, the strip
    // is 30 wide and the free area becomes empty, so later strips are empty rather than outside
    // the bar.
    juce::Rectangle<int> takeRight (juce::Rectangle<int>& free, int amount)  { return free.removeFromRight (juce::jmin (amount, free.getWidth())); }
}

//==============================================================================
UpperBar::UpperBar (TempelloDocument& document)
    : doc (document),
      nudgeLook (std::make_unique<NudgeButtonLaF>()),
      tempoLabel (std::make_unique<EditableLabelWithMinMaxDouble> (20.0, 400.0, 2, " bpm")),
      forward3Button (makeNudgeButton (">>>", "1 beat forward")),
      backward3Button (makeNudgeButton ("<<<", "1 beat backward")),
      forward2Button (makeNudgeButton (">>", "10ms forward")),
      backward2Button (makeNudgeButton ("<<", "10ms backward")),
      forward1Button (makeNudgeButton (">", "1ms forward")),
      backward1Button (makeNudgeButton ("<", "1ms backward")),
      playControlButtons (std::make_unique<PlayControlButtons>()),
      midiDnDComponent (std::make_unique<MidiDnDComponent> (document)),
      bypassButton ("Bypass All Modulators", BarIcons::bypassIconSVG().getData(), (int) BarIcons::bypassIconSVG().getSize(),
                    noFillColour, noFillColour, juce::Colours::white),
      infoButton ("Information", BarIcons::infoIconSVG().getData(), (int) BarIcons::infoIconSVG().getSize(),
                  noFillColour, noFillColour, juce::Colours::white),
      importButton ("Import", BarIcons::importIconSVG().getData(), (int) BarIcons::importIconSVG().getSize(),
                    noFillColour, noFillColour, juce::Colours::white),
      modeButton (2, 1, { "Pattern", "Song" }, 0, 0, 5.0f, false)
{
    // 20 is the bottom of the label's 20–400 range; the onDocInfoUpdate call at the end of the
    // constructor replaces it when the document's tempo is in range.
    tempoLabel->setValue (20.0);

    // All six nudge buttons share the one look owned by nudgeLook; the destructor detaches them
    // again.
    for (auto* button : { forward3Button.get(), backward3Button.get(), forward2Button.get(),
                          backward2Button.get(), forward1Button.get(), backward1Button.get() })
        button->setLookAndFeel (nudgeLook.get());

    shiftEditor.setJustification (juce::Justification::centred);
    // A starting value only; onDocInfoUpdate, called at the end of the constructor, can load the
    // document's shift over it.
    shiftEditor.setValue (-255.0, false);
    shiftEditor.setTooltip ("Amount of shift in beat");

    midiDnDComponent->setTooltip ("Drag and Drag MIDI file from here");
    newButton.setTooltip ("New file");

    fileNameButton.setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));
    fileNameButton.setTooltip ("Open/Save sequence");

    bypassButton.setClickingTogglesState (true);
    bypassButton.setTooltip ("Bypass all modifiers");
    infoButton.setTooltip ("Information");
    importButton.setTooltip ("Import");

    setOpaque (true);
    setFileButtonString();

    // Kept as a member because launchAsync returns at once and the chooser must outlive its
    // dialog; the destructor frees it.
    importFileChooser = std::make_unique<juce::FileChooser> ("Import MIDI file", juce::File(), "*.mid");

    for (auto* child : std::initializer_list<juce::Component*> {
             tempoLabel.get(), forward3Button.get(), backward3Button.get(), forward2Button.get(),
             backward2Button.get(), forward1Button.get(), backward1Button.get(), playControlButtons.get(),
             midiDnDComponent.get(), &fileNameButton, &newButton, &shiftEditor, &bypassButton, &infoButton,
             &importButton, &modeButton })
        addAndMakeVisible (child);

    // Allocated with new and held by no member; the destructor takes it back from the button and
    // deletes it.
    modeButton.setLookAndFeel (new TempelloModeBtnLaF());

    modeButton.onStateChanged = [this] (int state, int col, int) { viewModeChosen (state, col); };
    bypassButton.onClickedWithModifiers = [this] (const juce::ModifierKeys&) { bypassAllModulation (bypassButton.getToggleState()); };

    // Every tempo edit replaces the document's bpm and marks the document with touch(true), in the
    // same way the shift editor below does.
    tempoLabel->onValueChanged = [this] (double bpm)
    {
        doc.bpm.exchange (bpm);
        doc.touch (true);
    };

    playControlButtons->onStateChanged = [this] (int state, int col, int) { transportCellChanged (state, col); };

    infoButton.onClick = [this] { showInformation(); };
    // Only the beat nudges also step the shift editor, by one in their direction; the millisecond
    // nudges pass 0 and leave it alone.
    forward3Button->onClick  = [this] { nudge (beatJump, 1.0); };
    backward3Button->onClick = [this] { nudge (-beatJump, -1.0); };
    forward2Button->onClick  = [this] { nudge (coarseJump, 0.0); };
    backward2Button->onClick = [this] { nudge (-coarseJump, 0.0); };
    forward1Button->onClick  = [this] { nudge (fineJump, 0.0); };
    backward1Button->onClick = [this] { nudge (-fineJump, 0.0); };
    newButton.onClick = [this] { newDocumentClicked(); };

    // Several MIDI files may be picked at once; the results go to importFilesChosen.
    importButton.onClick = [this]
    {
        const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::canSelectMultipleItems;

        importFileChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser)
        {
            importFilesChosen (chooser.getResults());
        });
    };

    fileNameButton.onClick = [this]
    {
        doc.showSaveLoadWindow (&fileNameButton, SaveLoadDialogContent::SaveAndLoad, nullptr);
    };

    shiftEditor.onValueChanged = [this] (double shift)
    {
        doc.shiftPpq.exchange (shift);
        doc.touch (true);
    };

    // Registers first and then refreshes every category once, so the controls start out showing
    // the document.
    doc.addListener (this);
    onDocInfoUpdate (AllCategories);
}

UpperBar::~UpperBar()
{
    // Removed first, so no update reaches the bar while its members are being torn down.
    doc.removeListener (this);

    // Takes back the look set on modeButton in the constructor; the button is pointed at nullptr
    // before the look is deleted, so it never refers to a freed look.
    std::unique_ptr<juce::LookAndFeel> modeLook (&modeButton.getLookAndFeel());
    modeButton.setLookAndFeel (nullptr);
    modeLook.reset();

    importFileChooser.reset();

    // Detaches the shared nudge look, so no button still refers to it once nudgeLook is destroyed.
    for (auto* button : { forward3Button.get(), backward3Button.get(), forward2Button.get(),
                          backward2Button.get(), forward1Button.get(), backward1Button.get() })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void UpperBar::paint (juce::Graphics& g)
{
    // A flat background with a one-pixel border line along the bottom edge.
    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (juce::Colour (gCommonBorder));
    g.drawLine (0.0f, (float) getHeight(), (float) getWidth(), (float) getHeight(), 1.0f);
}

// Strips for the file, import, info, transport and tempo controls are cut from the left, and
// strips for the drag source, bypass and nudges from the right; modeButton is centred in what is
// left. An h-wide strip is square: with h at 40, newButton gets 40 by 40, reduced by 2 on each
// side to 36 by 36.
void UpperBar::resized()
{
    const auto h = getHeight();
    auto free = getLocalBounds();

    newButton.setBounds (takeLeft (free, h).reduced (2));
    fileNameButton.setBounds (takeLeft (free, fileNameWidth).reduced (2));
    importButton.setBounds (takeLeft (free, h).reduced (2));
    infoButton.setBounds (takeLeft (free, h).reduced (4));
    playControlButtons->setBounds (takeLeft (free, transportWidth).reduced (7));
    tempoLabel->setBounds (takeLeft (free, tempoWidth).reduced (2));

    midiDnDComponent->setBounds (takeRight (free, h).reduced (6));
    bypassButton.setBounds (takeRight (free, h).reduced (2));
    forward3Button->setBounds (takeRight (free, nudgeWidth).reduced (1, 2));

    juce::Component* const fineNudges[] = { forward2Button.get(), forward1Button.get(),
                                            backward1Button.get(), backward2Button.get() };

    // A plugin shows the shift editor and only the two beat nudges; the standalone shows all six
    // nudges and hides the shift editor. Standalone, from left to right: <<<, <<, <, >, >>, >>>,
    // then bypass and the drag source.
    if (doc.isPlugin)
    {
        shiftEditor.setBounds (takeRight (free, shiftWidth).reduced (1, 2));
        backward3Button->setBounds (takeRight (free, nudgeWidth).reduced (1, 2));

        for (auto* button : fineNudges)
        {
            button->setBounds ({});
            button->setVisible (false);
        }
    }
    else
    {
        for (auto* button : fineNudges)
            button->setBounds (takeRight (free, nudgeWidth).reduced (1, 2));

        backward3Button->setBounds (takeRight (free, nudgeWidth).reduced (1, 2));
        shiftEditor.setBounds ({});
        shiftEditor.setVisible (false);
    }

    // Centred on the free middle strip rather than on the whole bar, 4 pixels from the top and h -
    // 8 high, never negative.
    modeButton.setBounds (free.getX() + free.getWidth() / 2 - modeWidth / 2, 4, modeWidth, juce::jmax (h - 8, 0));
}

// Adds up the same strips that resized cuts, plus modeWidth: on the right, the standalone has two
// h-wide strips and six nudges, and a plugin has two h-wide strips, two nudges and the shift
// editor.
int UpperBar::minimumWidth (bool plugin, int height)
{
    const auto left = height + fileNameWidth + height + height + transportWidth + tempoWidth;
    const auto right = height + height + nudgeWidth + (plugin ? shiftWidth + nudgeWidth : 5 * nudgeWidth);
    return left + modeWidth + right;
}

//==============================================================================
void UpperBar::onDocInfoUpdate (UpdateCategory category)
{
    // When postUnlessOnMessageThread returns true, this call returns here and touches no
    // component.
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    if ((category & TransportChanged) != 0)
    {
        const auto bpm = doc.bpm.load();

        // A tempo outside 20–400 leaves the label as it was; 120 is shown as "120.00 bpm".
        if (bpm >= 20.0 && bpm <= 400.0)
        {
            tempoLabel->setValue (bpm);
            tempoLabel->setText (juce::String (bpm, 2) + " bpm", juce::dontSendNotification);
        }

        shiftEditor.setValue (doc.shiftPpq.load(), false);

        // Any nonzero transportState lights Play and darkens Stop; Rec follows recording on its
        // own.
        const auto playing = doc.transportState.load() != 0;
        playControlButtons->setState (PlayControlButtons::playCell, 0, playing ? 1 : 0, false);
        playControlButtons->setState (PlayControlButtons::stopCell, 0, playing ? 0 : 1, false);
        playControlButtons->setState (PlayControlButtons::recCell, 0, doc.recording.load() ? 1 : 0, false);
    }

    if ((category & (FileNameChanged | ModifiedChanged)) != 0)
    {
        // Set without notification, so the bypass click callback and bypassAllModulation do not
        // run.
        bypassButton.setToggleState (doc.bypassAllMod.load(), juce::dontSendNotification);
        setFileButtonString();
    }

    if ((category & ViewModeChanged) != 0)
    {
        // patternMode true selects cell 0, "Pattern"; false selects "Song".
        modeButton.selectCell (doc.patternMode.load() ? 0 : 1, 0);
        modeButton.repaint();
    }
}

void UpperBar::setFileButtonString()
{
    // A path to a file named Groove with any extension shows "Groove", or "Groove*" when modified;
    // with no path, the unnamed name is shown in brackets.
    auto text = doc.filePath.isNotEmpty() ? juce::File (doc.filePath).getFileNameWithoutExtension()
                                          : "[" + unnamedFileName + "]";
    if (doc.modified)
        text << "*";

    // The text is set and repainted only when it differs.
    if (text != fileNameButton.getButtonText())
    {
        fileNameButton.setButtonText (text);
        fileNameButton.repaint();
    }
}

//==============================================================================
void UpperBar::transportCellChanged (int state, int col)
{
    auto& buttons = *playControlButtons;

    // Stop always ends both playing and recording.
    if (col == PlayControlButtons::stopCell)
    {
        doc.transportState.exchange (0);
        doc.recording.exchange (false);

        // State 0 means the lit Stop cell was clicked again; instead of going dark, it rewinds to
        // 0, asks for a restart and is lit again.
        if (state == 0)
        {
            // The lit "Stop" again: back to the start.
            doc.startPpq.store (0.0);
            doc.restartRequested.exchange (true);
            buttons.setState (PlayControlButtons::stopCell, 0, 1, false);
        }
        else
        {
            // Stop has just turned on, so Play and Rec go dark.
            buttons.setState (PlayControlButtons::playCell, 0, 0, false);
            buttons.setState (PlayControlButtons::recCell, 0, 0, false);
        }
    }
    else if (col == PlayControlButtons::playCell)
    {
        if (state != 0)
        {
            doc.transportState.exchange (1);
            buttons.setState (PlayControlButtons::stopCell, 0, 0, false);
        }
        else
        {
            buttons.setState (PlayControlButtons::playCell, 0, 1, false);
        }
    }
    else if (col == PlayControlButtons::recCell)
    {
        // Rec also starts playing and lights Play; turning Rec off ends recording but leaves the
        // transport running.
        if (state != 0)
        {
            doc.transportState.exchange (1);
            doc.recording.exchange (true);
            buttons.setState (PlayControlButtons::stopCell, 0, 0, false);
            buttons.setState (PlayControlButtons::playCell, 0, 1, false);
        }
        else
        {
            doc.recording.exchange (false);
        }
    }

    // Called on every path, including those that only relight a cell.
    if (onTransportRequested)
        onTransportRequested();
}

void UpperBar::nudge (double beats, double shiftStep)
{
    // A jump the real-time side has not taken yet is replaced, not added to.
    doc.pendingPpqJump.exchange (beats);

    if (onTransportRequested)
        onTransportRequested();

    // The shift editor moves by shiftStep from its current value: -2 becomes -1 after a beat
    // forward.
    if (shiftStep != 0.0)
        shiftEditor.setValue (shiftEditor.value + shiftStep, true);
}

void UpperBar::bypassAllModulation (bool bypass)
{
    doc.bypassAllMod.exchange (bypass);
    doc.touch (true);

    for (auto& pattern : doc.patterns)
    {
        // trackLock is taken for each pattern in turn, around that pattern's tracks, not once for
        // the whole loop.
        const std::lock_guard<RecursivePriorityMutex> lock (trackLock);

        for (auto& track : pattern->tracks)
        {
            track->applyAllModulation (true);
            track->notifyListeners (4);
        }
    }
}

void UpperBar::viewModeChosen (int state, int col)
{
    // Only the cell being turned on (state 1) changes the mode; column 0 means Pattern mode.
    if (state != 1)
        return;

    doc.patternMode.exchange (col == 0);

    if (auto* root = findEditorRoot (this))
        root->resized();
}

//==============================================================================
void UpperBar::importFilesChosen (const juce::Array<juce::File>& files)
{
    // An empty list, which a cancelled chooser gives, imports nothing.
    if (files.isEmpty())
        return;

    // The files are dropped if the root is missing or is not a TempelloMainComponent.
    if (auto* root = dynamic_cast<TempelloMainComponent*> (findEditorRoot (this)))
        root->importMidiFiles (files);
}

void UpperBar::showInformation()
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Information";
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    // The dialog owns the InfoView and deletes it along with itself.
    options.content.setOwned (new InfoView (doc));
    options.componentToCentreAround = findEditorRoot (this);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    auto* dialog = options.create();
    dialog->setLookAndFeel (&getLookAndFeel());
    // The dialog uses the bar's look; the third argument, true, deletes the dialog when it is
    // dismissed.
    dialog->enterModalState (true, nullptr, true);
}

//==============================================================================
void UpperBar::newDocumentClicked()
{
    // With nothing unsaved, the new document starts at once.
    if (! doc.modified)
    {
        startNewDocument (doc);
        return;
    }

    // The answer arrives later; the callback passes it on only while self.getComponent() still
    // gives the bar.
    alerts::askYesNoCancel ({}, "Do you want to save changes ?",
                            [self = messageThreadSelf] (int answer)
                            {
                                if (auto* bar = self.getComponent())
                                    bar->newDocumentAnswered (answer);
                            });
}

void UpperBar::newDocumentAnswered (int answer)
{
    // An answer of 2 starts over without saving, 1 saves first, and any other answer leaves
    // everything as it is.
    if (answer == 2)
    {
        startNewDocument (doc);
        return;
    }

    if (answer != 1)
        return;

    // When the existing path may be overwritten, the save is done in place, and a failed save
    // starts nothing.
    if (doc.mayOverwriteFilePath())
    {
        // A save that fails tells the user and keeps the work.
        if (doc.saveToFile (doc.filePath, false))
            startNewDocument (doc);

        return;
    }

    // Without a save dialog to show, nothing happens.
    auto* dialogContent = doc.fileChooserSaver.get();

    if (dialogContent == nullptr)
        return;

    // The new document follows a save or a "Discard"; closing the dialog any
    // other way keeps the work that was not saved.
    auto discarded = std::make_shared<bool> (false);
    // The dialog's previous onDiscard is wrapped, so it still runs, and it is put back when the
    // dialog closes, so the wrapper lasts for this dialog only.
    auto previousDiscard = dialogContent->onDiscard;

    dialogContent->onDiscard = [discarded, previousDiscard]
    {
        *discarded = true;

        if (previousDiscard)
            previousDiscard();
    };

    doc.showSaveLoadWindow (&newButton, SaveLoadDialogContent::SaveAndDiscard,
                            [&document = doc, token = doc.fileFlowToken.alive, discarded, previousDiscard] (int)
                            {
                                // A token that reads false makes the close callback do nothing at
                                // all, including restoring onDiscard.
                                if (! token->load())
                                    return;

                                if (document.fileChooserSaver != nullptr)
                                    document.fileChooserSaver->onDiscard = previousDiscard;

                                // If modified is still true and no Discard happened, the dialog
                                // was closed without saving.
                                if (*discarded || ! document.modified)
                                    startNewDocument (document);
                            });
}

void UpperBar::startNewDocument (TempelloDocument& document)
{
    // flushHandshake is set to 1 before the work is handed to the waiter, and the work sets it
    // back to 0.
    document.flushHandshake.exchange (1);

    document.waiter->start ([&document]
                            {
                                document.loadInitialSet();
                                document.flushHandshake.exchange (0);
                                document.closeFileDialog();
                            },
                            [&document]
                            {
                                // True when the real-time side has not started, or when
                                // flushHandshake has any bit above the low eight set: a value of 1
                                // shifts to 0 and stays false, while 257 shifts to 1.
                                return ! document.realtimeStarted.load() || (document.flushHandshake.load() >> 8) != 0;
                            });
}
