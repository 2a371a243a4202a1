/*
 * Ties an editor to one modulator. The constructor registers the editor as a listener and maps the
 * first intensity to a percent knob. User edits go through applyDiscreteEdit or
 * applyContinuousEdit, which wrap the write in gesture messages. Incoming state changes refresh
 * the knob and the subclass's controls without notifying, and once modulatorAbandoned clears the
 * pointer every edit path returns early.
 */
#include "moduleditors/ModulatorComponent.h"
#include "moduleditors/ModulatorMessages.h"
#include "widgets/Palette.h"

ModulatorComponent::ModulatorComponent (Modulator* modulatorToEdit, const juce::String& knobLabel)
    : modulator (modulatorToEdit),
      intensityKnob (std::make_unique<RotarySliderTypeA> (knobLabel))
{
    setOpaque (true);

    // Without a modulator the knob stays unconfigured and the editor listens to nothing.
    if (modulator == nullptr)
        return;

    ModulatorMessages::startListening (*modulator, this);

    auto* slider = intensityKnob->getSlider();
    slider->setTextValueSuffix (" %");
    slider->textFromValueFunction = [] (double value)
    {
        // Example: 12.4 shows as "+12 %", -5 as "-5 %" and 0 as "0 %".
        return (value > 0.0 ? "+" : "") + juce::String (juce::roundToInt (value));
    };
    slider->setRange (modulator->intensityMin * 100.0, modulator->intensityMax * 100.0,
                      modulator->intensityStep * 100.0);
    slider->setDoubleClickReturnValue (true, modulator->intensityDefault * 100.0);
    // Set without notification, so opening the editor sends no edit message.
    slider->setValue (modulator->getIntensities()[0] * 100.0, juce::dontSendNotification);

    slider->onValueChange = [this]
    {
        applyContinuousEdit ([this]
        {
            // Undoes the percent scaling: 25 on the knob writes 0.25.
            modulator->setIntensity (intensityKnob->getSlider()->getValue() * 0.01);
        });
    };

    timeouter.sendGesturesThrough ([this] (ModulationStateChangeType change) { sendModulatorStateChange (change); });
}

ModulatorComponent::~ModulatorComponent()
{
    if (modulator != nullptr)
        ModulatorMessages::stopListening (*modulator, this);

    timeouter.shutDown();
}

void ModulatorComponent::sendModulatorStateChange (ModulationStateChangeType type)
{
    if (modulator != nullptr)
        ModulatorMessages::sendStateChange (*modulator, modulator->getType(), type);
}

void ModulatorComponent::applyDiscreteEdit (const std::function<void()>& write)
{
    if (modulator == nullptr)
        return;

    sendModulatorStateChange (ModulationStateChangeType::GestureBegin);
    write();
    sendModulatorStateChange (ModulationStateChangeType::GestureEnd);
}

void ModulatorComponent::applyContinuousEdit (const std::function<void()>& write)
{
    if (modulator == nullptr)
        return;

    timeouter.touch();
    write();
    sendModulatorStateChange (ModulationStateChangeType::ValueChanged);
}

void ModulatorComponent::placeCaptionedControl (juce::Rectangle<int>& area, juce::Component& caption,
                                                juce::Component& control) const
{
    caption.setBounds (area.removeFromTop (labelHeight));
    control.setBounds (area.removeFromTop (controlHeight));
    area.removeFromTop (spacing);
}

void ModulatorComponent::modulatorStateChanged (const Modulator* source, ModulationType,
                                                ModulationStateChangeType change)
{
    // The editor also hears its own messages, being a listener of the same modulator; setting the
    // knob without notification keeps that from looping back. A gesture begin carries no new
    // value, so it is skipped.
    if (change == ModulationStateChangeType::GestureBegin || source == nullptr || source != modulator)
        return;

    intensityKnob->getSlider()->setValue (source->getIntensities()[0] * 100.0, juce::dontSendNotification);
    reflectModulatorParam();
}

void ModulatorComponent::modulatorAbandoned (const Modulator* abandoned)
{
    if (abandoned == modulator)
        modulator = nullptr;
}

void ModulatorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}

void ModulatorComponent::userTriedToCloseWindow()
{
    setVisible (false);
}
