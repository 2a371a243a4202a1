/*
 * Builds the shared editor layouts for the modulators: the knob alone, a captioned number with an
 * optional toggle above the knob, and the wave shape controls of the transformation kinds. Each
 * control's callback wraps its write to the modulator in applyDiscreteEdit or applyContinuousEdit.
 * reflectModulatorParam copies the modulator back into the controls without notification, so
 * mirroring starts no edit. The templates are defined here and built only for the kinds named at
 * the end of each section.
 */
#include "moduleditors/EditorLayouts.h"
#include "engine/Modulator.h"

#include <type_traits>

using namespace EditorControls;

//==============================================================================
KnobOnlyEditor::KnobOnlyEditor (Modulator* modulatorToEdit)
    : ModulatorComponent (modulatorToEdit, "Intensity")
{
    addAndMakeVisible (*intensityKnob);
    // The knob takes all of the editor, so the height is the knob's own height.
    setSize (200, knobHeight);
}

KnobOnlyEditor::~KnobOnlyEditor() = default;

void KnobOnlyEditor::resized()
{
    intensityKnob->setBounds (getLocalBounds());
}

//==============================================================================
NumberToggleEditor::NumberToggleEditor (Modulator* modulatorToEdit, const juce::String& captionText, int min, int max,
                                        const juce::String& suffix, const juce::String& toggleText)
    : ModulatorComponent (modulatorToEdit, "Intensity"),
      caption (makeCaption (captionText)),
      numberEditor (makeNumberEditor (captionText, min, max, suffix))
{
    // An empty text leaves toggle null, and the methods below test for that before touching it.
    if (toggleText.isNotEmpty())
        toggle = makeToggle (toggleText);
}

NumberToggleEditor::~NumberToggleEditor() = default;

void NumberToggleEditor::finishConstruction()
{
    // Mirroring runs here, not in the base constructor, because a virtual call made while the base
    // is built reaches only the base version, not the subclass override.
    reflectModulatorParam();

    addAndMakeVisible (*intensityKnob);
    addAndMakeVisible (*caption);
    addAndMakeVisible (*numberEditor);

    if (toggle != nullptr)
        addAndMakeVisible (*toggle);

    // 20 + caption + number + (gap + toggle + gap) + knob, or without the toggle row
    // a single gap.
    const int height = toggle != nullptr
                         ? 20 + labelHeight + groupSpacing + knobHeight + 2 * (spacing + controlHeight)
                         : 20 + labelHeight + controlHeight + spacing + knobHeight;
    setSize (200, height);
}

void NumberToggleEditor::resized()
{
    auto area = getLocalBounds().reduced (10);

    // The caption and number take the top of the area; the toggle row, when there is one, follows,
    // and the knob gets whatever height is left.
    placeCaptionedControl (area, *caption, *numberEditor);

    if (toggle != nullptr)
    {
        area.removeFromTop (groupSpacing);
        toggle->setBounds (area.removeFromTop (controlHeight));
        area.removeFromTop (spacing);
    }

    intensityKnob->setBounds (area);
}

//==============================================================================
template <typename Kind, bool withNoteIndependent>
SeedEditor<Kind, withNoteIndependent>::SeedEditor (Kind* modulatorToEdit)
    : NumberToggleEditor (modulatorToEdit, "Seed:", 0, 100000000, {},
                          withNoteIndependent ? "Note independent" : ""),
      seeded (*modulatorToEdit)
{
    // The table is rebuilt before the end of the edit, so the track renders with it.
    numberEditor->editor->onValueChanged = [this] (int value)
    {
        // Seed and table change in one edit, and the table is rebuilt after the store so it
        // follows the new seed.
        applyDiscreteEdit ([this, value]
        {
            seeded.seed.store (value);
            seeded.regenerateRandomTable();
        });
    };

    // Only the kinds built with the toggle get this callback, so toggle is never null here.
    if constexpr (withNoteIndependent)
    {
        toggle->onClick = [this]
        {
            applyDiscreteEdit ([this] { seeded.noteIndependent.store (toggle->getToggleState()); });
        };
    }

    finishConstruction();
}

template <typename Kind, bool withNoteIndependent>
void SeedEditor<Kind, withNoteIndependent>::reflectModulatorParam()
{
    if (modulator == nullptr)
        return;

    // An editor reads its values when it opens, so reopening one shows the modulator's current
    // seed.
    numberEditor->editor->setValue (seeded.seed.load(), false);

    if constexpr (withNoteIndependent)
        toggle->setToggleState (seeded.noteIndependent.load(), juce::dontSendNotification);
}

// Only these three kinds can use SeedEditor: the two with true get the Note independent toggle,
// velocity gets none.
template class SeedEditor<HumanizeTiming, true>;
template class SeedEditor<HumanizeVelocity, false>;
template class SeedEditor<ProbabilityGate, true>;

//==============================================================================
template <typename Kind>
TransformationEditor<Kind>::TransformationEditor (Kind* modulatorToEdit)
    : ModulatorComponent (modulatorToEdit, "Intensity"),
      transformation (*modulatorToEdit),
      typeCaption (makeCaption ("Type")),
      intervalCaption (makeCaption ("Interval")),
      offsetCaption (makeCaption ("Offset")),
      dutyCaption (makeCaption ("Duty Ratio")),
      constraintCaption (makeCaption ("Constraints")),
      typeBox (makeComboBox ("Type", functionTypeItems(), functionTypeTooltip, true)),
      intervalEditor (makeNumberEditor ("Interval", 2, 256, " steps interval")),
      offsetEditor (makeNumberEditor ("Offset", 0, 255, " steps offset")),
      dutySlider (makePercentSlider ("Duty Ratio", 0.0, 100.0, 50.0)),
      constraintBox (makeComboBox ("Constraints", constraintItems(), constraintTooltip, true))
{
    // Snap is built only for timing; for velocity snapBox stays null and the layout and size skip
    // it.
    if constexpr (hasSnap)
    {
        snapCaption = makeCaption ("Snap");
        snapBox = makeComboBox ("Snap", { { "No Snap", -1 }, { "1 Step", 1 }, { "1/2 Step", 2 },
                                          { "1/3 Step", 3 }, { "1/4 Step", 4 } },
                                "Snapping", false);
    }

    typeBox->onChange = [this]
    {
        applyDiscreteEdit ([this]
        {
            transformation.functionType.store (typeBox->getSelectedId());
            // The duty ratio only applies to the square shape, so the slider is usable only when
            // SQUARE (id 4) is selected.
            dutySlider->setEnabled (typeBox->getSelectedId() == squareFunction);
        });
    };

    intervalEditor->editor->onValueChanged = [this] (int value)
    {
        applyDiscreteEdit ([this, value] { transformation.interval.store (value); });
    };

    offsetEditor->editor->onValueChanged = [this] (int value)
    {
        applyDiscreteEdit ([this, value] { transformation.offset.store (value); });
    };

    dutySlider->onValueChange = [this]
    {
        // The slider shows percent and the modulator keeps a fraction: 50 on the slider stores
        // 0.5.
        applyContinuousEdit ([this] { transformation.dutyRatio.store ((float) (dutySlider->getValue() / 100.0)); });
    };

    constraintBox->onChange = [this]
    {
        applyDiscreteEdit ([this] { transformation.constraint.store (constraintBox->getSelectedId()); });
    };

    if (snapBox != nullptr)
    {
        snapBox->onChange = [this]
        {
            applyDiscreteEdit ([this]
            {
                // The if constexpr keeps the snap member out of instantiations whose kind has no
                // snap, even though snapBox is already null there.
                if constexpr (hasSnap)
                    transformation.snap.store (snapBox->getSelectedId());
            });
        };
    }

    reflectModulatorParam();

    addAndMakeVisible (*intensityKnob);
    addAndMakeVisible (*typeBox);
    addAndMakeVisible (*intervalEditor);
    addAndMakeVisible (*offsetEditor);
    addAndMakeVisible (*typeCaption);
    addAndMakeVisible (*intervalCaption);
    addAndMakeVisible (*offsetCaption);
    addAndMakeVisible (*constraintBox);
    addAndMakeVisible (*dutySlider);
    addAndMakeVisible (*constraintCaption);
    addAndMakeVisible (*dutyCaption);

    if (snapBox != nullptr)
    {
        addAndMakeVisible (*snapBox);
        addAndMakeVisible (*snapCaption);
    }

    const int groups = snapBox != nullptr ? 6 : 5;
    // Each group is a caption, a control and a spacing; with snap there are six groups, otherwise
    // five, plus 20 for the margins and the knob's height.
    setSize (200, 20 + knobHeight + groups * (labelHeight + controlHeight + spacing));
}

template <typename Kind>
void TransformationEditor<Kind>::reflectModulatorParam()
{
    if (modulator == nullptr)
        return;

    typeBox->setSelectedId (transformation.functionType.load(), juce::dontSendNotification);
    intervalEditor->editor->setValue (transformation.interval.load(), false);
    offsetEditor->editor->setValue (transformation.offset.load(), false);
    // The stored fraction is scaled back to percent: 0.25 shows as 25.
    dutySlider->setValue (transformation.dutyRatio.load() * 100.0, juce::dontSendNotification);
    constraintBox->setSelectedId (transformation.constraint.load(), juce::dontSendNotification);

    if constexpr (hasSnap)
        snapBox->setSelectedId (transformation.snap.load(), juce::dontSendNotification);

    // The enabled state follows the type selected above, as in the type box's callback.
    dutySlider->setEnabled (typeBox->getSelectedId() == squareFunction);
}

template <typename Kind>
void TransformationEditor<Kind>::resized()
{
    auto area = getLocalBounds().reduced (10);

    placeCaptionedControl (area, *typeCaption, *typeBox);
    placeCaptionedControl (area, *intervalCaption, *intervalEditor);
    placeCaptionedControl (area, *offsetCaption, *offsetEditor);
    placeCaptionedControl (area, *dutyCaption, *dutySlider);
    placeCaptionedControl (area, *constraintCaption, *constraintBox);

    if (snapBox != nullptr)
        placeCaptionedControl (area, *snapCaption, *snapBox);

    intensityKnob->setBounds (area);
}

// Only these two kinds can use TransformationEditor, and only the timing one gets snap.
template class TransformationEditor<LargeFluctuationTiming>;
template class TransformationEditor<LargeFluctuationVelocity>;
