#pragma once

// Intermediate bases for editors that share their controls and layout: a number with
// an optional toggle above the knob (swing, the humanize kinds, gate), the knob alone
// (shift, gain), and the wave
// shape controls of the two transformation kinds.

#include "moduleditors/EditorControls.h"
#include "moduleditors/ModulatorComponent.h"

#include <memory>
#include <type_traits>

class LargeFluctuationTiming;
class HumanizeTiming;
class HumanizeVelocity;
class ProbabilityGate;

// The knob alone, filling the editor: shift and gain.
class KnobOnlyEditor : public ModulatorComponent
{
public:
    ~KnobOnlyEditor() override;

    void reflectModulatorParam() override   {}
    void resized() override;

protected:
    explicit KnobOnlyEditor (Modulator* modulatorToEdit);
};

class NumberToggleEditor : public ModulatorComponent
{
public:
    ~NumberToggleEditor() override;

    void resized() override;

protected:
    // An empty toggle text builds the editor without a toggle.
    NumberToggleEditor (Modulator* modulatorToEdit, const juce::String& captionText, int min, int max,
                        const juce::String& suffix, const juce::String& toggleText);

    // Last step of a subclass's constructor: the first refresh, the children and the size.
    void finishConstruction();

    std::unique_ptr<juce::Label> caption;
    std::unique_ptr<TextEditorWithMinMaxIntWithUpDownButton> numberEditor;
    std::unique_ptr<juce::ToggleButton> toggle;
};

/** The seed of a kind with a random table, and for the kinds that have it the
    "Note independent" toggle: the two humanize kinds and gate. */
template <typename Kind, bool withNoteIndependent>
class SeedEditor : public NumberToggleEditor
{
public:
    ~SeedEditor() override = default;

    void reflectModulatorParam() override;

protected:
    explicit SeedEditor (Kind* modulatorToEdit);

    Kind& seeded;
};

/** Kind: a transformation modulator (wave shape parameters; timing ones also snap). */
template <typename Kind>
class TransformationEditor : public ModulatorComponent
{
public:
    ~TransformationEditor() override = default;

    void reflectModulatorParam() override;
    void resized() override;

protected:
    explicit TransformationEditor (Kind* modulatorToEdit);

    static constexpr bool hasSnap = std::is_same_v<Kind, LargeFluctuationTiming>;

    Kind& transformation;

    std::unique_ptr<juce::Label> typeCaption, intervalCaption, offsetCaption, dutyCaption, constraintCaption, snapCaption;
    std::unique_ptr<juce::ComboBox> typeBox;
    std::unique_ptr<TextEditorWithMinMaxIntWithUpDownButton> intervalEditor, offsetEditor;
    std::unique_ptr<juce::Slider> dutySlider;
    std::unique_ptr<juce::ComboBox> constraintBox;
    std::unique_ptr<juce::ComboBox> snapBox;     // timing only
};
