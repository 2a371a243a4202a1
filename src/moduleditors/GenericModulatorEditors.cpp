/*
 * Builds the strum modulator's editor and the gate modulator's editor. The strum editor has a
 * direction box, two percent sliders for the timing and velocity slopes and a "Preserve note end"
 * toggle. Each control writes one field of the StrummingTiming through store, inside
 * applyDiscreteEdit or applyContinuousEdit. reflectModulatorParam copies the fields back into the
 * controls without notification, and resized stacks the three captioned controls above the toggle.
 * The gate editor is SeedEditor with its flag set to true.
 */
#include "moduleditors/GenericModulatorEditors.h"

using namespace EditorControls;

StrummingTiming::StrummingEditor::StrummingEditor (StrummingTiming* modulatorToEdit)
    : ModulatorComponent (modulatorToEdit, "Intensity"),
      strum (*modulatorToEdit),
      preserveEndToggle (makeToggle ("Preserve note end")),
      directionCaption (makeCaption ("Direction")),
      timingSlopeCaption (makeCaption ("Timing Slope")),
      velocitySlopeCaption (makeCaption ("Velocity Slope")),
      timingSlopeSlider (makePercentSlider ("Timing Slope", -100.0, 100.0, 0.0)),
      velocitySlopeSlider (makePercentSlider ("Velocity Slope", -100.0, 100.0, 0.0)),
      directionBox (makeComboBox ("Direction", { { "Up", 1 }, { "Down", 2 }, { "Alternate", 3 }, { "1 Step Alternate", 4 } },
                                  {}, false))
{
    directionBox->onChange = [this]
    {
        // The box ids 1 to 4 are stored as they are, so their order must match the direction
        // values the modulator uses.
        applyDiscreteEdit ([this] { strum.direction.store (directionBox->getSelectedId()); });
    };

    // A strum's intensities mirror its slopes, so the modulator button shows them.
    timingSlopeSlider->onValueChange = [this]
    {
        applyContinuousEdit ([this]
        {
            // The slider shows percent, and the modulator keeps a fraction: 25 is stored as 0.25
            // and -100 as -1.0. Refreshing the intensities inside the same edit keeps them from
            // lagging behind the slope.
            strum.timingSlope.store (timingSlopeSlider->getValue() / 100.0);
            strum.updateIntensities();
        });
    };

    velocitySlopeSlider->onValueChange = [this]
    {
        applyContinuousEdit ([this]
        {
            strum.velocitySlope.store (velocitySlopeSlider->getValue() / 100.0);
            strum.updateIntensities();
        });
    };

    preserveEndToggle->onClick = [this]
    {
        applyDiscreteEdit ([this] { strum.preserveNoteEnd.store (preserveEndToggle->getToggleState()); });
    };

    // This runs after the handlers are attached. Its dontSendNotification setters keep the
    // handlers from writing the values straight back.
    reflectModulatorParam();

    // The intensities follow the slopes: the knob has nothing to edit and stays out.
    addAndMakeVisible (*preserveEndToggle);
    addAndMakeVisible (*directionCaption);
    addAndMakeVisible (*timingSlopeCaption);
    addAndMakeVisible (*velocitySlopeCaption);
    addAndMakeVisible (*timingSlopeSlider);
    addAndMakeVisible (*velocitySlopeSlider);
    addAndMakeVisible (*directionBox);

    // The height mirrors resized: 20 for the 10-pixel margin at top and bottom, three
    // caption-and-control blocks, then the group gap and the toggle. A layout change needs both
    // places changed.
    setSize (200, 20 + 3 * (labelHeight + controlHeight + spacing) + spacing + controlHeight + groupSpacing);
}

StrummingTiming::StrummingEditor::~StrummingEditor() = default;

void StrummingTiming::StrummingEditor::reflectModulatorParam()
{
    // With no modulator, the controls keep whatever they showed before.
    if (modulator == nullptr)
        return;

    directionBox->setSelectedId (strum.direction.load(), juce::dontSendNotification);
    // This is the reverse of the slider handler's division, so 0.25 shows as 25.
    timingSlopeSlider->setValue (strum.timingSlope.load() * 100.0, juce::dontSendNotification);
    velocitySlopeSlider->setValue (strum.velocitySlope.load() * 100.0, juce::dontSendNotification);
    preserveEndToggle->setToggleState (strum.preserveNoteEnd.load(), juce::dontSendNotification);
}

void StrummingTiming::StrummingEditor::resized()
{
    auto area = getLocalBounds().reduced (10);

    placeCaptionedControl (area, *directionCaption, *directionBox);
    placeCaptionedControl (area, *timingSlopeCaption, *timingSlopeSlider);
    placeCaptionedControl (area, *velocitySlopeCaption, *velocitySlopeSlider);

    // The extra gap sets the toggle apart from the three captioned controls above it.
    area.removeFromTop (groupSpacing);
    preserveEndToggle->setBounds (area.removeFromTop (controlHeight));
}

//==============================================================================
ProbabilityGate::ProbabilityGateEditor::ProbabilityGateEditor (ProbabilityGate* modulatorToEdit)
    : SeedEditor<ProbabilityGate, true> (modulatorToEdit)
{
}

ProbabilityGate::ProbabilityGateEditor::~ProbabilityGateEditor() = default;
