#pragma once

#include <JuceHeader.h>

#include "widgets/NumberEditors.h"

#include <vector>
#include <memory>
#include <utility>

// Pieces the modulator editors share: captions, number editors, item lists and the
// percent sliders. Each control is named after its caption, which is how an owner
// (or a test) tells the controls of an editor apart.
namespace EditorControls
{
    using Item = std::pair<const char*, int>;
    using Items = std::vector<Item>;

    // A plain label above a control.
    std::unique_ptr<juce::Label> makeCaption (const juce::String& text);

    // An integer field with step arrows: no prefix, the given suffix.
    std::unique_ptr<TextEditorWithMinMaxIntWithUpDownButton> makeNumberEditor (const juce::String& name, int min, int max,
                                                                              const juce::String& suffix);

    std::unique_ptr<juce::ComboBox> makeComboBox (const juce::String& name, const Items& items,
                                                  const juce::String& tooltip, bool centredText);

    std::unique_ptr<juce::ToggleButton> makeToggle (const juce::String& text);

    // A horizontal slider of whole percent with an editable value box on its right.
    std::unique_ptr<juce::Slider> makePercentSlider (const juce::String& name, double min, double max,
                                                     double doubleClickValue);

    // The wave shapes and their constraints, shared by the two transformation kinds.
    constexpr int squareFunction = 4;
    const Items& functionTypeItems();
    const Items& constraintItems();
    extern const char* const functionTypeTooltip;
    extern const char* const constraintTooltip;
}
