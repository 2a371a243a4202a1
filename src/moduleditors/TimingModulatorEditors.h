/*
 * Declares the timing modulators' editors as classes nested in their modulators, each a thin
 * subclass of a shared layout. Only the swing editor overrides reflectModulatorParam and keeps a
 * typed reference to its modulator.
 */
#pragma once

// The editors of the shift, swing, timing humanize and timing transformation kinds.

#include "engine/Modulator.h"
#include "moduleditors/EditorLayouts.h"

class ShiftModulator::ShiftModulatorEditor : public KnobOnlyEditor
{
public:
    explicit ShiftModulatorEditor (ShiftModulator* modulatorToEdit);
    ~ShiftModulatorEditor() override;
};

class SwingModulator::SwingModulatorEditor : public NumberToggleEditor
{
public:
    explicit SwingModulatorEditor (SwingModulator* modulatorToEdit);
    ~SwingModulatorEditor() override;

    void reflectModulatorParam() override;

private:
    // Bound once at construction to the same object the base's modulator pointer refers to.
    SwingModulator& swing;
};

class HumanizeTiming::HumanizeTimingEditor : public SeedEditor<HumanizeTiming, true>
{
public:
    explicit HumanizeTimingEditor (HumanizeTiming* modulatorToEdit);
    ~HumanizeTimingEditor() override;
};

class LargeFluctuationTiming::LargeFluctuationEditor : public TransformationEditor<LargeFluctuationTiming>
{
public:
    explicit LargeFluctuationEditor (LargeFluctuationTiming* modulatorToEdit);
    ~LargeFluctuationEditor() override;
};
