/*
 * Draws the dialog's channel-mode buttons as round radio buttons and builds the MIDI import
 * options view. Its controls write straight into the document's import settings as they change, so
 * Cancel keeps any setting already changed and only decides whether importFiles runs.
 * showOptionsDialog wraps the view in a modal DialogWindow that owns it and deletes itself when
 * dismissed; Import exits with 1, Cancel with 0, and the callback imports only on 1.
 */
#include "mainwindow/MidiImportOptionView.h"

#include "mainwindow/MidiImport.h"
#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

#include <cmath>

//==============================================================================
juce::Font RadioButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Text shrinks on short buttons: a height of 20 gives 16, a height of 15 gives 12.
    return juce::Font (juce::jmin (16.0f, 0.8f * (float) buttonHeight));
}

void RadioButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Example for a 16 px button: font 12, a circle 13.2 wide at y 1.4, and text starting 23 px in
    // (13 after rounding, plus 10).
    const auto fontSize = juce::jmin (15.0f, 0.75f * (float) button.getHeight());
    const auto tickWidth = 1.1f * fontSize;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // A disabled button draws its text at half opacity; the circle's colours do not change with
    // it.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void RadioButtonLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                          bool ticked, bool, bool, bool)
{
    const juce::Rectangle<float> box (x, y, w, h);

    g.setColour (findColour (juce::ToggleButton::tickDisabledColourId));
    // The outline uses the disabled tick colour whether ticked or not. A ticked box adds a dot
    // inset 4 px on each side, its size clamped at 0, so a box under 8 px draws nothing inside.
    g.drawEllipse (box, 1.0f);

    if (ticked)
    {
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (box.reduced (4.0f).withWidth (juce::jmax (0.0f, w - 8.0f)).withHeight (juce::jmax (0.0f, h - 8.0f)));
    }
}

//==============================================================================
MidiImportOptionView::MidiImportOptionView (TempelloDocument& document)
    : doc (document)
{
    for (auto* control : std::initializer_list<juce::Component*> {
             &importButton, &cancelButton, &ignoreTracksToggle, &dissolveToggle, &channelAssignmentLabel,
             &fixedChannelRadio, &sequentialChannelRadio, &fileChannelRadio, &startChannelEditor,
             &fixedChannelEditor })
        addAndMakeVisible (control);

    // Controls start from the document's stored settings; dontSendNotification keeps this from
    // firing the click handlers.
    ignoreTracksToggle.setToggleState (doc.ignoreTrackWithoutNoteOnImport, juce::dontSendNotification);
    dissolveToggle.setToggleState (doc.dissolveByChannelOnImport, juce::dontSendNotification);

    // Any stored value other than 1 or 2 selects the fixed radio.
    auto* storedMode = doc.channelAssignmentOnImport == 1 ? &sequentialChannelRadio
                     : doc.channelAssignmentOnImport == 2 ? &fileChannelRadio
                                                          : &fixedChannelRadio;

    // The editors keep their 1 for a stored channel outside 1..16.
    startChannelEditor.editor->setValue (doc.startChannelOnImport, false);
    fixedChannelEditor.editor->setValue (doc.fixedChannelOnImport, false);

    // Each handler writes to the document at once; nothing is held back for the Import button.
    ignoreTracksToggle.onClick = [this] { doc.ignoreTrackWithoutNoteOnImport = ignoreTracksToggle.getToggleState(); };
    dissolveToggle.onClick = [this] { doc.dissolveByChannelOnImport = dissolveToggle.getToggleState(); };
    startChannelEditor.editor->onValueChanged = [this] (int value) { doc.startChannelOnImport = value; };
    fixedChannelEditor.editor->onValueChanged = [this] (int value) { doc.fixedChannelOnImport = value; };
    importButton.onClick = [this] { endDialog (1); };
    cancelButton.onClick = [this] { endDialog (0); };

    for (auto* radio : { &fixedChannelRadio, &sequentialChannelRadio, &fileChannelRadio })
    {
        // The radios share radioLook, which the destructor detaches before it goes.
        radio->setLookAndFeel (&radioLook);
        radio->setRadioGroupId (radioGroup, juce::dontSendNotification);
        radio->onClick = [this] { channelAssignmentClicked(); };
    }

    // Ticked after the radio joins the group, so the group keeps only this one on.
    storedMode->setToggleState (true, juce::dontSendNotification);

    setSize (preferredWidth, preferredHeight);
}

MidiImportOptionView::~MidiImportOptionView()
{
    // Detached so that no radio is left pointing at radioLook while the view's members are
    // destroyed.
    for (auto* radio : { &fixedChannelRadio, &sequentialChannelRadio, &fileChannelRadio })
        radio->setLookAndFeel (nullptr);
}

void MidiImportOptionView::channelAssignmentClicked()
{
    // Reads which radio is on after a click; with none on, the stored mode stays as it was.
    if (fixedChannelRadio.getToggleState())
        doc.channelAssignmentOnImport = 0;
    else if (sequentialChannelRadio.getToggleState())
        doc.channelAssignmentOnImport = 1;
    else if (fileChannelRadio.getToggleState())
        doc.channelAssignmentOnImport = 2;
}

void MidiImportOptionView::endDialog (int result)
{
    // Ends the enclosing dialog's modal state with the result; outside a DialogWindow the click
    // does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void MidiImportOptionView::resized()
{
    auto area = getLocalBounds().reduced (4);

    // band takes at most the height that remains, so a short view gives later rows zero height
    // rather than a negative one; gap takes a band and discards it.
    const auto band = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto gap = [&band] (int height) { band (height); };

    ignoreTracksToggle.setBounds (band (20));
    gap (4);
    dissolveToggle.setBounds (band (20));
    gap (4);
    channelAssignmentLabel.setBounds (band (20));

    const auto radioWithEditor = [] (juce::Rectangle<int> row, juce::Component& radio, juce::Component& editor)
    {
        // Each row holds the radio in up to 170 px and its editor in up to 70 px beside it; the
        // rest stays empty.
        radio.setBounds (row.removeFromLeft (juce::jmin (170, row.getWidth())));
        editor.setBounds (row.removeFromLeft (juce::jmin (70, row.getWidth())));
    };

    radioWithEditor (band (20), fixedChannelRadio, fixedChannelEditor);
    gap (1);
    radioWithEditor (band (20), sequentialChannelRadio, startChannelEditor);
    gap (1);
    fileChannelRadio.setBounds (band (20));
    gap (4);

    // Whatever height remains holds the two buttons, split evenly.
    importButton.setBounds (area.removeFromLeft (area.getWidth() / 2));
    cancelButton.setBounds (area);
}

//==============================================================================
juce::Component* midiimport::showOptionsDialog (juce::Component& editorRoot, TempelloDocument& document,
                                                juce::Array<juce::File> files)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "MIDI file import option";
    // setOwned makes the dialog own the view.
    options.content.setOwned (new MidiImportOptionView (document));
    options.dialogBackgroundColour = juce::Colour (gCommonBG);

    auto* window = options.create();

    const juce::Component::SafePointer<juce::Component> root (&editorRoot);
    // The last argument deletes the window once it is dismissed; the files are copied into the
    // callback, and the root is held through a SafePointer so that its deletion can be seen.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([root, &document, files] (int result)
    {
        // Cancel, Escape and the close button give 0; a root that has gone
        // (the plug-in's editor closed meanwhile) imports nothing either.
        if (result == 1 && root != nullptr)
            importFiles (document, files);
    }), true);

    return window;
}
