/*
 * Factory functions and shared item lists for the modulator editors. Each maker builds one
 * configured control and hands it out through a unique_ptr, leaving the owner to add and lay it
 * out. The function types and the constraints are static lists built on the first call and shared
 * by every caller.
 */
#include "moduleditors/EditorControls.h"

namespace EditorControls
{
    const char* const functionTypeTooltip = "Function Type";
    const char* const constraintTooltip = "Addiotional constrains for the selected function";

    const Items& functionTypeItems()
    {
        // The ids are what the modulators store, so the display order need not follow them:
        // TRIANGLE is 3 and SQUARE is listed last with 4.
        static const Items items {
            { "SINUSOID", 1 }, { "SAWTOOTH", 2 }, { "SAWTOOTH(One sided 1)", 5 },
            { "SAWTOOTH(One sided 2)", 6 }, { "TRIANGLE", 3 }, { "SQUARE", squareFunction }
        };
        return items;
    }

    const Items& constraintItems()
    {
        // Ids start at 1 because a JUCE ComboBox keeps 0 for no selection.
        static const Items items {
            { "None", 1 }, { "Take absolute value", 2 }, { "Use postive value only", 3 }, { "Use negative value only", 4 }
        };
        return items;
    }

    std::unique_ptr<juce::Label> makeCaption (const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> (text, text);
        label->setJustificationType (juce::Justification::centredLeft);
        return label;
    }

    std::unique_ptr<TextEditorWithMinMaxIntWithUpDownButton> makeNumberEditor (const juce::String& name, int min, int max,
                                                                              const juce::String& suffix)
    {
        // The starting value is the minimum; owners overwrite it with the modulator's value when
        // they mirror the parameters.
        auto editor = std::make_unique<TextEditorWithMinMaxIntWithUpDownButton> (min, max, min, juce::String(), suffix);
        editor->setName (name);
        return editor;
    }

    std::unique_ptr<juce::ComboBox> makeComboBox (const juce::String& name, const Items& items,
                                                  const juce::String& tooltip, bool centredText)
    {
        auto box = std::make_unique<juce::ComboBox> (name);

        // Items are added in list order, so the list fixes the order the menu shows them in.
        for (const auto& [text, id] : items)
            box->addItem (text, id);

        box->setTooltip (tooltip);

        if (centredText)
            box->setJustificationType (juce::Justification::centred);

        return box;
    }

    std::unique_ptr<juce::ToggleButton> makeToggle (const juce::String& text)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (text);
        // The toggle is named by its text, like the other controls, so owners can find it by name.
        toggle->setName (text);
        return toggle;
    }

    std::unique_ptr<juce::Slider> makePercentSlider (const juce::String& name, double min, double max,
                                                     double doubleClickValue)
    {
        auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        slider->setName (name);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
        // A step of 1.0 keeps the value to whole percent, for example 0 to 100.
        slider->setRange (min, max, 1.0);
        slider->setTextValueSuffix (" %");
        // A double-click jumps back to doubleClickValue, for example 50 for the duty ratio.
        slider->setDoubleClickReturnValue (true, doubleClickValue);
        return slider;
    }
}
