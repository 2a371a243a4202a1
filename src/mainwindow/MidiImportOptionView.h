#pragma once

#include <JuceHeader.h>

#include "widgets/NumberEditors.h"
#include "widgets/TempelloDefaultLaF.h"

class TempelloDocument;

// Round radio marks for the import dialog's three channel choices.
class RadioButtonLookAndFeel : public TempelloDefaultLaF
{
public:
    RadioButtonLookAndFeel() = default;
    ~RadioButtonLookAndFeel() override = default;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
};

// The content of the "MIDI file import option" dialog. Each control writes its
// import setting into the document the moment it changes, so changes stay in
// effect whether the dialog ends with "Import" or not.
class MidiImportOptionView : public juce::Component
{
public:
    explicit MidiImportOptionView (TempelloDocument& document);
    ~MidiImportOptionView() override;

    void resized() override;

    // Laid out for this height: the bands take 142 px and the buttons the rest.
    static constexpr int preferredWidth = 300;
    static constexpr int preferredHeight = 170;
    static constexpr int radioGroup = 128;

    juce::TextButton importButton { "Import" };
    juce::TextButton cancelButton { "Cancel" };
    juce::ToggleButton ignoreTracksToggle { "Ignore tracks without note" };
    juce::ToggleButton dissolveToggle { "Dissolve track by channel" };
    juce::Label channelAssignmentLabel { "Channel assignment :", "Channel assignment :" };
    juce::ToggleButton fixedChannelRadio { "Fixed channel : " };
    juce::ToggleButton sequentialChannelRadio { "Sequential channel from : " };
    juce::ToggleButton fileChannelRadio { "Use channel in the files" };
    RadioButtonLookAndFeel radioLook;
    TextEditorWithMinMaxIntWithUpDownButton startChannelEditor { 1, 16, 1, "Ch#", {} };
    TextEditorWithMinMaxIntWithUpDownButton fixedChannelEditor { 1, 16, 1, "Ch#", {} };
    TempelloDocument& doc;

private:
    void channelAssignmentClicked();
    void endDialog (int result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiImportOptionView)
};

namespace midiimport
{
    // Shows the options dialog for the files; "Import" imports them into the
    // editor root's document, anything else imports nothing. Returns the dialog
    // window (it deletes itself when it closes).
    juce::Component* showOptionsDialog (juce::Component& editorRoot, TempelloDocument& document,
                                        juce::Array<juce::File> files);
}
