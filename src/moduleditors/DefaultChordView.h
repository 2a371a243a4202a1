#pragma once

#include <JuceHeader.h>

#include "moduleditors/Chord.h"
#include "moduleditors/ChordAudition.h"
#include "moduleditors/ChordViewBase.h"
#include "widgets/NumberEditors.h"
#include "widgets/SmallButtons.h"

class TempelloDocument;

// The chord builder: a root, a chord type, an altered fifth and tensions, an
// inversion or a centre note and the closed form, all editing one BasicChord.
// While a chord button is held the chord sounds on the target track.
class DefaultChordView : public ChordView
{
public:
    explicit DefaultChordView (TempelloDocument& document);
    ~DefaultChordView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const Chord* getCurrentChord() const override   { return &currentChord; }
    int getMinHeight() const override               { return 2 * margin + 345; }

    BasicChord currentChord;

    juce::OwnedArray<TextButtonWithMouseState> rootButtons;
    juce::OwnedArray<TextButtonWithMouseState> typeButtons;
    juce::OwnedArray<TextButtonWithMouseState> alteredFifthButtons;     // "-5", "+5"
    juce::OwnedArray<TextButtonWithMouseState> tensionButtons;          // "-9", "+9", "#11", "-13"

    ChordTypeTable chordTypeTable;

    juce::Label rootLabel { "Root", "Root" };
    juce::Label chordTypeLabel { "Chord Type", "Chord Type" };
    juce::Label alteredFifthLabel { "Altered(5th)", "Altered(5th)" };
    juce::Label tensionLabel { "Tension", "Tension" };
    juce::Label inversionLabel { "Inversion", "Inversion" };

    TextEditorWithMinMaxIntWithUpDownButton inversionEditor { -10, 10, 0, {}, {} };
    TextEditorForNoteNoWithUpDownButton centerNoteEditor { 60 };
    juce::ToggleButton centeredToggle { "Centered on" };
    juce::ToggleButton closedFormToggle { "Closed form" };

    int margin = 2;
    TempelloDocument& document;

private:
    TextButtonWithMouseState* addChordButton (juce::OwnedArray<TextButtonWithMouseState>& group,
                                              const juce::String& text, int radioGroup,
                                              bool clickTogglesState, std::function<void()> press);

    void pressRoot (int index);
    void pressType (int index);
    void pressAlteredFifth (int index);
    void pressTension (int index);

    // After every chord button press: the chord sounds and the owner hears of it.
    void chordPressed();

    ChordAudition audition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultChordView)
};
