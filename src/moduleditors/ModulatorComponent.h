#pragma once

#include <JuceHeader.h>

#include "engine/ModulatorBase.h"
#include "moduleditors/GestureTimeouter.h"
#include "widgets/RotarySliderTypeA.h"

#include <functional>
#include <memory>

/**
    Base of every modulator editor. It ties the editor to one modulator: it listens to
    it, owns the "Intensity" knob (the first intensity in percent), turns every user
    edit into the edit messages that the owning track makes undo steps of, and
    refreshes the editor when the modulator changes from elsewhere (undo, redo, the
    modulator button's wheel) without sending anything back.

    Once the modulator has been destroyed the editor forgets it; from then on every
    control of the editor is inert.
*/
class ModulatorComponent : public juce::Component,
                           public ModulatorChangeStateListener
{
public:
    ModulatorComponent (Modulator* modulatorToEdit, const juce::String& knobLabel);
    ~ModulatorComponent() override;

    void modulatorStateChanged (const Modulator* source, ModulationType type,
                                ModulationStateChangeType change) override;
    void modulatorAbandoned (const Modulator* abandoned) override;

    /** Copies the kind's own parameters into the controls, none of them notifying. */
    virtual void reflectModulatorParam() = 0;

    void paint (juce::Graphics& g) override;
    void userTriedToCloseWindow() override;

    /** The edited modulator, or nullptr once it has been destroyed. */
    Modulator* getModulator() const noexcept            { return modulator; }

    RotarySliderTypeA& getIntensityKnob() noexcept      { return *intensityKnob; }
    GestureTimeouter& getGestureTimeouter() noexcept    { return timeouter; }

protected:
    /** Sends the change, with the modulator's type, to every listener of the modulator. */
    void sendModulatorStateChange (ModulationStateChangeType type);

    /** A discrete control's edit (a committed number, a toggle, a choice): begin, the
        write, end at once. Ignored once the modulator is gone. */
    void applyDiscreteEdit (const std::function<void()>& write);

    /** One change of a continuous control (knob, slider): the burst timer opens or
        extends the gesture, then the write and a value-changed message. The timer ends
        the gesture 500 to 600 ms after the last change. Ignored once the modulator is gone. */
    void applyContinuousEdit (const std::function<void()>& write);

    /** Cuts a caption row, a control row and a gap from the top of the area. */
    void placeCaptionedControl (juce::Rectangle<int>& area, juce::Component& caption, juce::Component& control) const;

    Modulator* modulator = nullptr;
    std::unique_ptr<RotarySliderTypeA> intensityKnob;

    // Layout metrics of the editors, in pixels.
    int labelHeight = 22;       // a caption row
    int controlHeight = 20;     // a control row
    int spacing = 5;            // after a group of rows
    int groupSpacing = 5;       // in front of a toggle row
    int knobHeight = 150;       // the knob, and a knob-only editor

    GestureTimeouter timeouter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorComponent)
};
