#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

#include "mainwindow/MidiDnDComponent.h"
#include "mainwindow/UpperBarButtons.h"
#include "model/DocumentInterfaces.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/NumberEditors.h"
#include "widgets/SVGButton.h"

class TempelloDocument;

// The second bar of the editor, under the common bar: new document, file name,
// MIDI import, memo, transport, tempo, the pattern/song switch, the MIDI
// drag-out handle, the bypass of all modulation and the position nudges (in the
// plug-in also the beat shift against the host). It reads and writes the
// document directly and refreshes itself from the document's notifications.
class UpperBar : public juce::Component,
                 public DocInfoUpdateListener
{
public:
    explicit UpperBar (TempelloDocument& document);
    ~UpperBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void onDocInfoUpdate (UpdateCategory category) override;

    // Shows the document's file name (or "[Unnamed]"), with "*" while modified.
    void setFileButtonString();

    // What the import chooser's result does: the chosen files go to the editor
    // root's MIDI import. A cancelled chooser chose nothing, and nothing happens.
    void importFilesChosen (const juce::Array<juce::File>& files);

    // Replaces the content by a new document once the real-time side has let go
    // of its pending notes (or has never run, or a second has passed).
    static void startNewDocument (TempelloDocument& document);

    // The widths of the bar's slots, left to right; the square buttons' slots are
    // as wide as the bar is high. Each control sits inset in its slot; the
    // pattern/song switch is centred in the space between the two groups.
    static constexpr int fileNameWidth = 150;
    static constexpr int transportWidth = 100;
    static constexpr int tempoWidth = 80;
    static constexpr int modeWidth = 116;
    static constexpr int nudgeWidth = 40;
    static constexpr int shiftWidth = 80;

    // The narrowest bar of that height in which every control has its whole slot
    // and the switch fits between the groups: narrower, the switch reaches into
    // its neighbours' slots and soon lies over the tempo and the nudges. The
    // plug-in has the shift box and two nudges where the app has six nudges.
    static int minimumWidth (bool plugin, int height);

    // The nudge jumps, in beats.
    static constexpr double beatJump = 1.0;
    static constexpr double coarseJump = 0.125;
    static constexpr double fineJump = 0.015625;

    TempelloDocument& doc;
    // The nudge buttons' look; declared before them, so it outlives them.
    std::unique_ptr<juce::LookAndFeel> nudgeLook;
    std::unique_ptr<EditableLabelWithMinMaxDouble> tempoLabel;
    std::unique_ptr<juce::TextButton> forward3Button;
    std::unique_ptr<juce::TextButton> backward3Button;
    std::unique_ptr<juce::TextButton> forward2Button;
    std::unique_ptr<juce::TextButton> backward2Button;
    std::unique_ptr<juce::TextButton> forward1Button;
    std::unique_ptr<juce::TextButton> backward1Button;
    TextEditorWithMinMaxDouble shiftEditor { -255.0, 255.0, 1, " beats" };
    std::unique_ptr<PlayControlButtons> playControlButtons;
    std::unique_ptr<MidiDnDComponent> midiDnDComponent;
    NewButton newButton;
    juce::TextButton fileNameButton;
    SVGButton bypassButton;
    SVGButton infoButton;
    SVGButton importButton;
    ContiguousTextRadioButton modeButton;
    std::unique_ptr<juce::FileChooser> importFileChooser;

    // Called after each transport button or nudge: the play position is about to
    // move (the editor root wakes its play cursor with it).
    std::function<void()> onTransportRequested;

private:
    void transportCellChanged (int state, int col);
    void nudge (double beats, double shiftStep);
    void bypassAllModulation (bool bypass);
    void viewModeChosen (int state, int col);
    void showInformation();
    void newDocumentClicked();
    void newDocumentAnswered (int answer);

    const juce::Component::SafePointer<UpperBar> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpperBar)
};
