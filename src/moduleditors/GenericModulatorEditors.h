/*
 * Declares the editors nested in StrummingTiming and ProbabilityGate. The strum editor owns its
 * captions and controls through unique_ptrs and keeps its modulator as the concrete type.
 */
#pragma once

// The editors of the strum and gate kinds (the cycle editor has its own file).

#include "engine/Modulator.h"
#include "moduleditors/EditorLayouts.h"

class StrummingTiming::StrummingEditor : public ModulatorComponent
{
public:
    explicit StrummingEditor (StrummingTiming* modulatorToEdit);
    ~StrummingEditor() override;

    void reflectModulatorParam() override;
    void resized() override;

private:
    // It is bound by dereferencing the constructor's argument, so that pointer must not be null.
    StrummingTiming& strum;

    std::unique_ptr<juce::ToggleButton> preserveEndToggle;
    std::unique_ptr<juce::Label> directionCaption, timingSlopeCaption, velocitySlopeCaption;
    std::unique_ptr<juce::Slider> timingSlopeSlider, velocitySlopeSlider;
    std::unique_ptr<juce::ComboBox> directionBox;
};

class ProbabilityGate::ProbabilityGateEditor : public SeedEditor<ProbabilityGate, true>
{
public:
    explicit ProbabilityGateEditor (ProbabilityGate* modulatorToEdit);
    ~ProbabilityGateEditor() override;
};
