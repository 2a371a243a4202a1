/*
 * Builds the velocity modulators' editors; all but the accent editor are thin subclasses of shared
 * layouts. The accent editor shows two interval/offset pairs, an A:B mix knob and the intensity
 * knob from ModulatorComponent. Each control writes one atomic of the modulator through
 * applyDiscreteEdit or applyContinuousEdit, and reflectModulatorParam copies the atomics back. The
 * knob holds B's share in percent, while abMix stores A's share as 0..1.
 */
#include "moduleditors/VelocityModulatorEditors.h"

using namespace EditorControls;

AccentModulator::AccentVelocityEditor::AccentVelocityEditor (AccentModulator* modulatorToEdit)
    : ModulatorComponent (modulatorToEdit, "Intensity"),
      accent (*modulatorToEdit),
      intervalACaption (makeCaption ("Interval(A)")),
      offsetACaption (makeCaption ("Offset(A)")),
      intervalBCaption (makeCaption ("Interval(B)")),
      offsetBCaption (makeCaption ("Offset(B)")),
      intervalAEditor (makeNumberEditor ("Interval(A)", 2, 256, " steps interval")),
      offsetAEditor (makeNumberEditor ("Offset(A)", 0, 255, " steps offset")),
      intervalBEditor (makeNumberEditor ("Interval(B)", 2, 256, " steps interval")),
      offsetBEditor (makeNumberEditor ("Offset(B)", 0, 255, " steps offset")),
      mixKnob (std::make_unique<RotarySliderTypeA> ("A:B Mix"))
{
    mixKnob->setName ("A:B Mix");

    auto* mix = mixKnob->getSlider();
    // Whole percent steps from 0 to 100.
    mix->setRange (0.0, 100.0, 1.0);
    mix->textFromValueFunction = [] (double value) { return mixText (value); };
    mix->valueFromTextFunction = [] (const juce::String& text) { return mixValue (text); };
    mix->onValueChange = [this]
    {
        // Knob at 30 stores abMix 0.7, which the knob shows as "70:30".
        applyContinuousEdit ([this] { accent.abMix.store (1.0 - mixKnob->getSlider()->getValue() / 100.0); });
    };

    // Ties one number field to one of the modulator's atomics; the parameter is captured by
    // reference, so each edit writes straight into the modulator.
    const auto numberEdit = [this] (TextEditorWithMinMaxIntWithUpDownButton& editor, std::atomic<int>& parameter)
    {
        editor.editor->onValueChanged = [this, &parameter] (int value)
        {
            applyDiscreteEdit ([&parameter, value] { parameter.store (value); });
        };
    };

    numberEdit (*intervalAEditor, accent.intervalA);
    numberEdit (*offsetAEditor, accent.offsetA);
    numberEdit (*intervalBEditor, accent.intervalB);
    numberEdit (*offsetBEditor, accent.offsetB);

    // Fills the fields from the modulator before they are shown.
    reflectModulatorParam();

    addAndMakeVisible (*intervalACaption);
    addAndMakeVisible (*offsetACaption);
    addAndMakeVisible (*intervalBCaption);
    addAndMakeVisible (*offsetBCaption);
    addAndMakeVisible (*intensityKnob);
    addAndMakeVisible (*mixKnob);
    addAndMakeVisible (*intervalAEditor);
    addAndMakeVisible (*offsetAEditor);
    addAndMakeVisible (*intervalBEditor);
    addAndMakeVisible (*offsetBEditor);

    // 20 covers the 10-pixel margin on each side, then the two knob rows and four
    // caption-plus-control rows.
    setSize (200, 20 + spacing + 2 * knobHeight + 4 * (labelHeight + controlHeight + spacing));
}

AccentModulator::AccentVelocityEditor::~AccentVelocityEditor() = default;

// Knob value 30.4 rounds to b=30 and shows "70:30".
juce::String AccentModulator::AccentVelocityEditor::mixText (double bShare)
{
    const auto b = juce::roundToInt (bShare);
    return juce::String (100 - b) + ":" + juce::String (b);
}

// Reads A's share before the colon and returns B's: "70:30" gives 30. Text without a colon is read
// whole, so "25" gives 75, and text with no number reads as 0 and gives 100.
double AccentModulator::AccentVelocityEditor::mixValue (const juce::String& text)
{
    const auto aShare = text.upToFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return 100.0 - aShare;
}

void AccentModulator::AccentVelocityEditor::reflectModulatorParam()
{
    if (modulator == nullptr)
        return;

    intervalAEditor->editor->setValue (accent.intervalA.load(), false);
    offsetAEditor->editor->setValue (accent.offsetA.load(), false);
    intervalBEditor->editor->setValue (accent.intervalB.load(), false);
    offsetBEditor->editor->setValue (accent.offsetB.load(), false);

    auto* mix = mixKnob->getSlider();
    mix->setValue (100.0, juce::dontSendNotification);
    // abMix 0.7 puts the knob at 30, without notification so nothing is written back.
    mix->setValue ((1.0 - accent.abMix.load()) * 100.0, juce::dontSendNotification);
}

void AccentModulator::AccentVelocityEditor::resized()
{
    // The intensity knob takes the bottom row and the four captioned fields are placed in order;
    // the mix knob takes the top of whatever area they leave.
    auto area = getLocalBounds().reduced (10);

    intensityKnob->setBounds (area.removeFromBottom (knobHeight));

    placeCaptionedControl (area, *intervalACaption, *intervalAEditor);
    placeCaptionedControl (area, *offsetACaption, *offsetAEditor);
    placeCaptionedControl (area, *intervalBCaption, *intervalBEditor);
    placeCaptionedControl (area, *offsetBCaption, *offsetBEditor);

    mixKnob->setBounds (area.removeFromTop (knobHeight));
}

//==============================================================================
HumanizeVelocity::HumanizeVelocityEditor::HumanizeVelocityEditor (HumanizeVelocity* modulatorToEdit)
    : SeedEditor<HumanizeVelocity, false> (modulatorToEdit)
{
}

HumanizeVelocity::HumanizeVelocityEditor::~HumanizeVelocityEditor() = default;

//==============================================================================
GainVelocity::GainVelocityEditor::GainVelocityEditor (GainVelocity* modulatorToEdit)
    : KnobOnlyEditor (modulatorToEdit)
{
}

GainVelocity::GainVelocityEditor::~GainVelocityEditor() = default;

//==============================================================================
LargeFluctuationVelocity::LargeFluctuationVelocityEditor::LargeFluctuationVelocityEditor (LargeFluctuationVelocity* modulatorToEdit)
    : TransformationEditor<LargeFluctuationVelocity> (modulatorToEdit)
{
}

LargeFluctuationVelocity::LargeFluctuationVelocityEditor::~LargeFluctuationVelocityEditor() = default;
