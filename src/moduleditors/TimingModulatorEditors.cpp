/*
 * Builds the editors of the timing modulators on shared layouts. Shift uses the knob-only layout,
 * timing humanize a seed editor and the large fluctuation kind a transformation editor. Only swing
 * adds wiring of its own. Its interval field (1 to 8) and toggle write the modulator's atomics
 * through applyDiscreteEdit. reflectModulatorParam copies the atomics back.
 */
#include "moduleditors/TimingModulatorEditors.h"

ShiftModulator::ShiftModulatorEditor::ShiftModulatorEditor (ShiftModulator* modulatorToEdit)
    : KnobOnlyEditor (modulatorToEdit)
{
}

ShiftModulator::ShiftModulatorEditor::~ShiftModulatorEditor() = default;

//==============================================================================
SwingModulator::SwingModulatorEditor::SwingModulatorEditor (SwingModulator* modulatorToEdit)
    : NumberToggleEditor (modulatorToEdit, "Interval", 1, 8, " steps interval", "Apply to lower interval"),
      swing (*modulatorToEdit)
{
    // Each new interval is stored as one discrete edit.
    numberEditor->editor->onValueChanged = [this] (int value)
    {
        applyDiscreteEdit ([this, value] { swing.interval.store (value); });
    };

    toggle->onClick = [this]
    {
        // The toggle's state after the click is what gets stored.
        applyDiscreteEdit ([this] { swing.applyToLowerInterval.store (toggle->getToggleState()); });
    };

    finishConstruction();
}

SwingModulator::SwingModulatorEditor::~SwingModulatorEditor() = default;

void SwingModulator::SwingModulatorEditor::reflectModulatorParam()
{
    // Nothing is read once the base's modulator pointer is null, since swing refers to the same
    // object.
    if (modulator == nullptr)
        return;

    numberEditor->editor->setValue (swing.interval.load(), false);
    // No notification, so showing the value does not trigger onClick and store it again.
    toggle->setToggleState (swing.applyToLowerInterval.load(), juce::dontSendNotification);
}

//==============================================================================
HumanizeTiming::HumanizeTimingEditor::HumanizeTimingEditor (HumanizeTiming* modulatorToEdit)
    : SeedEditor<HumanizeTiming, true> (modulatorToEdit)
{
}

HumanizeTiming::HumanizeTimingEditor::~HumanizeTimingEditor() = default;

//==============================================================================
LargeFluctuationTiming::LargeFluctuationEditor::LargeFluctuationEditor (LargeFluctuationTiming* modulatorToEdit)
    : TransformationEditor<LargeFluctuationTiming> (modulatorToEdit)
{
}

LargeFluctuationTiming::LargeFluctuationEditor::~LargeFluctuationEditor() = default;
