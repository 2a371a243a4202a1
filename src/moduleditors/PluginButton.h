#pragma once

#include <JuceHeader.h>

#include "engine/ModulatorBase.h"
#include "moduleditors/GestureTimeouter.h"
#include "widgets/TempelloDefaultLaF.h"

#include <functional>
#include <memory>
#include <vector>

/**
    The look of a modulator button: a power symbol in the square at the left (dimmed
    while the modulator is bypassed), one thin bar per intensity growing to the right
    (blue for a positive, maroon for a negative intensity), and the label right of the
    square.
*/
class ButtonWithIntensityMarkerLookAndFeel : public TempelloDefaultLaF
{
public:
    ButtonWithIntensityMarkerLookAndFeel();
    ~ButtonWithIntensityMarkerLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static const juce::Colour positiveColour;       // dodger blue
    static const juce::Colour negativeColour;       // maroon
    static const juce::Colour activeIconColour;     // turquoise
    static juce::Colour bypassedIconColour();

    std::vector<double> intensities;    // each scaled to -1..1
    bool bypassed = false;

    // The colours of the button this look belongs to, as it last found them: finding
    // a colour of a component looks its name up in the framework's string pool, and
    // a pattern view paints well over a hundred of these buttons. Other buttons drawn
    // with this look have their colours found as usual.
    struct ButtonColours
    {
        const juce::Button* button = nullptr;
        juce::Colour outline, textOff, textOn;
    };

    ButtonColours knownColours;

private:
    juce::Colour colourOf (const juce::Button& button, int colourId) const;

    // Outlines of the power symbol for the button sizes drawn so far, shared by every
    // button: a pattern view paints well over a hundred buttons of one size.
    class PowerSymbolOutlines;
    juce::SharedResourcePointer<PowerSymbolOutlines> powerSymbols;

    class ButtonFonts;
    juce::SharedResourcePointer<ButtonFonts> buttonFonts;
};

/**
    A modulator's button in its track panel. The power square toggles the bypass, a
    click on the label opens the editor (onOpenEditor), and Command with the wheel
    changes the intensity as one gesture. It listens to the modulator and redraws on
    every change, whoever made it.
*/
class PluginButton : public juce::TextButton,
                     public ModulatorChangeStateListener
{
public:
    PluginButton (const juce::String& name, Modulator* modulatorToShow);
    ~PluginButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void colourChanged() override;
    void lookAndFeelChanged() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void modulatorStateChanged (const Modulator* source, ModulationType type,
                                ModulationStateChangeType change) override;
    void modulatorAbandoned (const Modulator* abandoned) override;

    /** The shown modulator, or nullptr once it has been destroyed. */
    Modulator* getModulator() const noexcept                            { return modulator; }
    const ButtonWithIntensityMarkerLookAndFeel& getLook() const noexcept { return *look; }
    GestureTimeouter& getGestureTimeouter() noexcept                    { return timeouter; }

    std::function<void (const juce::MouseEvent&)> onOpenEditor;

private:
    void send (ModulationStateChangeType change);
    void copyModulatorState (const Modulator& source);

    // A look of a button that has gone is kept for the next button made: a look holds
    // a whole set of the framework's colours and costs more to make than the rest of
    // its button, and switching patterns takes down and makes hundreds of buttons.
    struct ReturnLookForReuse
    {
        void operator() (ButtonWithIntensityMarkerLookAndFeel* look) const noexcept;
    };

    static std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel, ReturnLookForReuse> takeLook();

    std::unique_ptr<ButtonWithIntensityMarkerLookAndFeel, ReturnLookForReuse> look;
    Modulator* modulator = nullptr;
    GestureTimeouter timeouter;

    // The button's own colours, found again after any change of them or of the look.
    bool coloursKnown = false;
    juce::Colour buttonColour, buttonOnColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginButton)
};
