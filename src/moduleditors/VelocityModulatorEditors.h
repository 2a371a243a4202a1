#pragma once

// The editors of the accent, velocity humanize, gain and velocity transformation kinds.

#include "engine/Modulator.h"
#include "moduleditors/EditorLayouts.h"

class AccentModulator::AccentVelocityEditor : public ModulatorComponent
{
public:
    explicit AccentVelocityEditor (AccentModulator* modulatorToEdit);
    ~AccentVelocityEditor() override;

    void reflectModulatorParam() override;
    void resized() override;

    // The "A:B Mix" knob shows grid B's share v in percent as "(100 - v):v"; typed
    // text is read as A's share, up to the first colon.
    static juce::String mixText (double bShare);
    static double mixValue (const juce::String& text);

private:
    AccentModulator& accent;

    std::unique_ptr<juce::Label> intervalACaption, offsetACaption, intervalBCaption, offsetBCaption;
    std::unique_ptr<TextEditorWithMinMaxIntWithUpDownButton> intervalAEditor, offsetAEditor, intervalBEditor, offsetBEditor;
    std::unique_ptr<RotarySliderTypeA> mixKnob;
};

class HumanizeVelocity::HumanizeVelocityEditor : public SeedEditor<HumanizeVelocity, false>
{
public:
    explicit HumanizeVelocityEditor (HumanizeVelocity* modulatorToEdit);
    ~HumanizeVelocityEditor() override;
};

class GainVelocity::GainVelocityEditor : public KnobOnlyEditor
{
public:
    explicit GainVelocityEditor (GainVelocity* modulatorToEdit);
    ~GainVelocityEditor() override;
};

class LargeFluctuationVelocity::LargeFluctuationVelocityEditor : public TransformationEditor<LargeFluctuationVelocity>
{
public:
    explicit LargeFluctuationVelocityEditor (LargeFluctuationVelocity* modulatorToEdit);
    ~LargeFluctuationVelocityEditor() override;
};
