#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

// Insets from a component's edges; margins and paddings simply add up.
struct MarginPaddingSystem
{
    int marginTop = 2;
    int marginRight = 2;
    int marginBottom = 2;
    int marginLeft = 2;
    int paddingTop = 2;
    int paddingRight = 2;
    int paddingBottom = 2;
    int paddingLeft = 2;
};

// The look of the knobs: tick marks for coarse ranges, an arc for fine ones, and
// a pointer for the value.
class ParamController : public juce::LookAndFeel_V4
{
public:
    ParamController();
    ~ParamController() override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // Ranges with more whole steps than this get a continuous arc instead of ticks.
    static constexpr int maxTickSteps = 15;
};

// A titled knob: a title label above a rotary slider that shows its value as
// editable text below.
class RotarySliderTypeA : public juce::Component
{
public:
    class InnerRotarySlider : public juce::Slider
    {
    public:
        explicit InnerRotarySlider (RotarySliderTypeA* ownerComponent);
        ~InnerRotarySlider() override;

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        double getValueFromText (const juce::String& text) override;
        juce::String getTextFromValue (double value) override;

        RotarySliderTypeA* owner;
        std::function<double (const juce::String&)> textToValue;
        std::function<juce::String (double)> valueToText;
    };

    // proportions: shares of the inner height for title, knob and value text; taken
    // only when it holds exactly three entries.
    explicit RotarySliderTypeA (const juce::String& title,
                                const std::vector<float>& proportions = {},
                                MarginPaddingSystem margins = {});
    ~RotarySliderTypeA() override;

    void resized() override;

    virtual InnerRotarySlider* getSlider();

    juce::Label* getTitleLabel() const noexcept     { return titleLabel.getComponent(); }

    std::function<void (bool entered)> onMouseEnterExit;

private:
    juce::Component::SafePointer<juce::Label> titleLabel;
    juce::Component::SafePointer<InnerRotarySlider> knob;
    ParamController look;
    float titleProportion = 0.25f;
    float knobProportion = 0.5f;
    float valueTextProportion = 0.25f;
    MarginPaddingSystem marginPadding;
    int titleFontHeight = 15;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySliderTypeA)
};

// A framed group box that stacks its children in equal rows.
class GroupComponentWithRows : public juce::GroupComponent
{
public:
    GroupComponentWithRows() = default;
    ~GroupComponentWithRows() override = default;

    void resized() override;
};
