/*
 * Provides a look-and-feel for compact parameter controls and a titled knob that uses it.
 * ParamController draws a rotary knob as one tick per interval step or as a plain arc, then adds a
 * pointer. It draws linear sliders as a line with a small rectangular thumb, and labels with their
 * text fitted into the bordered area. RotarySliderTypeA owns a title label and an
 * InnerRotarySlider and lays them out by proportions inside margins and padding; it passes hover
 * events on, and the inner slider takes custom text conversions. GroupComponentWithRows stacks its
 * children as equal rows.
 */
#include "widgets/RotarySliderTypeA.h"

#include <cmath>

namespace
{
    juce::Point<float> pointOnCircle (juce::Point<float> centre, float distance, float angle)
    {
        // Angles run clockwise from twelve o'clock.
        const auto a = angle - juce::MathConstants<float>::halfPi;
        // Screen y grows downward, so subtracting a quarter turn maps angle 0 straight up and pi/2
        // to the right; angle 0 at distance 10 gives (cx, cy - 10).
        return { centre.x + distance * std::cos (a), centre.y + distance * std::sin (a) };
    }

    void strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness)
    {
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        // Rounded caps make each end extend past its endpoint by half the thickness.
        g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
}

ParamController::ParamController() = default;
ParamController::~ParamController() = default;

int ParamController::getSliderThumbRadius (juce::Slider&)
{
    // A zero radius means getSliderLayout reduces the slider bounds by nothing, so linear tracks
    // run to the edges.
    return 0;
}

juce::Label* ParamController::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label; only its font changes here, to 15 pixels plain.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (juce::Font (15.0f, juce::Font::plain));
    return label;
}

juce::Slider::SliderLayout ParamController::getSliderLayout (juce::Slider& slider)
{
    // The framework's layout, except that the text box keeps its full size
    // instead of leaving a minimum of room for the knob.
    const auto textBoxPos = slider.getTextBoxPosition();
    const auto localBounds = slider.getLocalBounds();
    const int textBoxWidth = slider.getTextBoxWidth();
    const int textBoxHeight = slider.getTextBoxHeight();

    juce::Slider::SliderLayout layout;

    if (textBoxPos != juce::Slider::NoTextBox)
    {
        if (slider.isBar())
        {
            // A bar slider shows its text over the whole bar, so the box takes all of the bounds.
            layout.textBoxBounds = localBounds;
        }
        else
        {
            layout.textBoxBounds.setWidth (textBoxWidth);
            layout.textBoxBounds.setHeight (textBoxHeight);

            if (textBoxPos == juce::Slider::TextBoxLeft)        layout.textBoxBounds.setX (0);
            else if (textBoxPos == juce::Slider::TextBoxRight)  layout.textBoxBounds.setX (localBounds.getWidth() - textBoxWidth);
            else                                                layout.textBoxBounds.setX ((localBounds.getWidth() - textBoxWidth) / 2);

            // Vertically the rule mirrors the horizontal one: left and right boxes are centred,
            // the others sit at the top or bottom.
            if (textBoxPos == juce::Slider::TextBoxAbove)       layout.textBoxBounds.setY (0);
            else if (textBoxPos == juce::Slider::TextBoxBelow)  layout.textBoxBounds.setY (localBounds.getHeight() - textBoxHeight);
            else                                                layout.textBoxBounds.setY ((localBounds.getHeight() - textBoxHeight) / 2);
        }
    }

    layout.sliderBounds = localBounds;

    if (slider.isBar())
    {
        // The bar keeps a 1-pixel inset on every side.
        layout.sliderBounds.reduce (1, 1);
    }
    else
    {
        // The box's full width or height is cut from the knob area; for example, a 100-pixel-high
        // slider with a 30-pixel box below leaves 70 for the knob.
        if (textBoxPos == juce::Slider::TextBoxLeft)        layout.sliderBounds.removeFromLeft (textBoxWidth);
        else if (textBoxPos == juce::Slider::TextBoxRight)  layout.sliderBounds.removeFromRight (textBoxWidth);
        else if (textBoxPos == juce::Slider::TextBoxAbove)  layout.sliderBounds.removeFromTop (textBoxHeight);
        else if (textBoxPos == juce::Slider::TextBoxBelow)  layout.sliderBounds.removeFromBottom (textBoxHeight);

        const int thumbIndent = getSliderThumbRadius (slider);

        // Rotary styles are neither horizontal nor vertical, so only linear sliders get this
        // indent, and with a zero thumb radius it is nothing.
        if (slider.isHorizontal())      layout.sliderBounds.reduce (thumbIndent, 0);
        else if (slider.isVertical())   layout.sliderBounds.reduce (0, thumbIndent);
    }

    return layout;
}

void ParamController::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    const auto range = slider.getRange();
    const double interval = slider.getInterval();

    // A continuous range (interval 0) has no countable steps and gets the arc.
    const double steps = interval > 0.0 ? std::round (range.getLength() / interval) : -1.0;

    // Ticks and the arc share the outline colour, brightened by 0.4.
    const auto decoration = slider.findColour (juce::Slider::rotarySliderOutlineColourId).brighter (0.4f);

    const float w = (float) juce::jmax (0, width);
    const float h = (float) juce::jmax (0, height);
    // The knob fits the smaller side and is centred in the given box. Ticks run from 0.8 of the
    // radius out to the edge, and the pointer stops at 0.8.
    const float radius = juce::jmin (w, h) / 2.0f;
    const juce::Point<float> centre ((float) x + w / 2.0f, (float) y + h / 2.0f);
    const float innerRadius = 0.8f * radius;

    g.setColour (decoration);

    // The negated test also sends the -1 of a continuous range to the arc; ranges with more than
    // maxTickSteps steps get the arc too.
    if (steps > (double) maxTickSteps || ! (steps >= 0.0))
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, innerRadius, innerRadius, 0.0f,
                           rotaryStartAngle, rotaryEndAngle, true);
        g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }
    else
    {
        // The n + 1 ticks mark both ends; 4 steps from -2.4 to 2.4 radians put a tick every 1.2
        // radians.
        const int n = (int) steps;

        for (int i = 0; i <= n; ++i)
        {
            // A range narrower than half a step has the single tick at its start.
            const float angle = n == 0 ? rotaryStartAngle
                                       : rotaryStartAngle + (float) i * (rotaryEndAngle - rotaryStartAngle) / (float) n;
            strokeLine (g, pointOnCircle (centre, innerRadius, angle), pointOnCircle (centre, radius, angle), 2.0f);
        }
    }

    // The pointer is drawn last, over the ticks. Position 0.5 points midway between the start and
    // end angles.
    const float pointerAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    strokeLine (g, centre, pointOnCircle (centre, innerRadius, pointerAngle), 3.0f);
}

void ParamController::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float, float,
                                        juce::Slider::SliderStyle, juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));

    if (horizontal)
        strokeLine (g, { fx, fy + fh / 2.0f }, { fx + fw, fy + fh / 2.0f }, 3.0f);
    else
        strokeLine (g, { fx + fw / 2.0f, fy + fh }, { fx + fw / 2.0f, fy }, 3.0f);

    // sliderPos is already a pixel coordinate along the track, so it is used as is.
    const auto thumbCentre = horizontal ? juce::Point<float> (sliderPos, fy + fh / 2.0f)
                                        : juce::Point<float> (fx + fw / 2.0f, sliderPos);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    // The thumb is always 3 wide and 10 high, for vertical sliders as well.
    g.fillRect (juce::Rectangle<float> (3.0f, 10.0f).withCentre (thumbCentre));
}

void ParamController::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, only the background is drawn, because its editor shows the
    // text.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    g.setColour (label.findColour (juce::Label::textColourId)
                     .withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    // The line count is how many font heights fit the area, at least one; a 40-pixel area with a
    // 15-pixel font allows 2 lines.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

//==============================================================================
RotarySliderTypeA::InnerRotarySlider::InnerRotarySlider (RotarySliderTypeA* ownerComponent)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow),
      owner (ownerComponent)
{
}

RotarySliderTypeA::InnerRotarySlider::~InnerRotarySlider() = default;

void RotarySliderTypeA::InnerRotarySlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    // The null check covers an inner slider built without an owner.
    if (owner != nullptr && owner->onMouseEnterExit)
        owner->onMouseEnterExit (true);
}

void RotarySliderTypeA::InnerRotarySlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (owner != nullptr && owner->onMouseEnterExit)
        owner->onMouseEnterExit (false);
}

double RotarySliderTypeA::InnerRotarySlider::getValueFromText (const juce::String& text)
{
    if (textToValue)
        return textToValue (text);

    // Without textToValue, the framework's parser runs.
    return juce::Slider::getValueFromText (text);
}

juce::String RotarySliderTypeA::InnerRotarySlider::getTextFromValue (double v)
{
    if (valueToText)
        return valueToText (v);

    return juce::Slider::getTextFromValue (v);
}

//==============================================================================
RotarySliderTypeA::RotarySliderTypeA (const juce::String& title,
                                      const std::vector<float>& proportions,
                                      MarginPaddingSystem margins)
    : marginPadding (margins)
{
    // Any other count of proportions keeps the members' default proportions.
    if (proportions.size() == 3)
    {
        titleProportion = proportions[0];
        knobProportion = proportions[1];
        valueTextProportion = proportions[2];
    }

    // The children are held through SafePointers and deleted explicitly in the destructor.
    auto* label = new juce::Label ({}, {});
    label->setText (title, juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (juce::Font ((float) titleFontHeight, juce::Font::plain));
    titleLabel = label;

    auto* slider = new InnerRotarySlider (this);
    slider->setLookAndFeel (&look);
    knob = slider;

    addAndMakeVisible (label);
    addAndMakeVisible (slider);
}

RotarySliderTypeA::~RotarySliderTypeA()
{
    // The look is a member and must outlive the slider drawn with it.
    removeAllChildren();

    // getComponent gives null for a label already deleted, and deleting null does nothing.
    delete titleLabel.getComponent();

    if (auto* slider = knob.getComponent())
    {
        // The look-and-feel is cleared before the delete, undoing the setLookAndFeel done in the
        // constructor.
        slider->setLookAndFeel (nullptr);
        delete slider;
    }
}

RotarySliderTypeA::InnerRotarySlider* RotarySliderTypeA::getSlider()
{
    // Returns null once the slider has been deleted.
    return knob.getComponent();
}

void RotarySliderTypeA::resized()
{
    const auto& m = marginPadding;
    const int x = m.marginLeft + m.paddingLeft;
    const int y = m.marginTop + m.paddingTop;
    // A width of 100 with margin 5 and padding 3 on each side gives x 8 and innerWidth 84.
    const int innerWidth = getWidth() - m.marginLeft - m.paddingLeft - m.marginRight - m.paddingRight;
    const int innerHeight = getHeight() - m.marginTop - m.paddingTop - m.marginBottom - m.paddingBottom;

    // Proportions above 1 are capped, so the title never takes more than the inner height.
    const int titleHeight = juce::jmin (innerHeight, (int) (titleProportion * (float) innerHeight));

    if (auto* label = titleLabel.getComponent())
        label->setBounds (x, y, innerWidth, titleHeight);

    if (auto* slider = knob.getComponent())
    {
        slider->setBounds (x, y + titleHeight, innerWidth, innerHeight - titleHeight);
        // The value box is cut from the slider's own area by getSliderLayout. With an inner height
        // of 100, a title proportion of 0.2 and a value proportion of 0.25, the title is 20 high,
        // the slider 80 and the box 25, which leaves 55 for the knob.
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, innerWidth,
                                 (int) (valueTextProportion * (float) innerHeight));
    }
}

//==============================================================================
void GroupComponentWithRows::resized()
{
    const int numChildren = getNumChildComponents();

    // With no children there would be nothing to lay out and the row height below would divide by
    // zero.
    if (numChildren == 0)
        return;

    const float width = (float) juce::jmax (0, getWidth());
    const float height = (float) juce::jmax (0, getHeight());
    const float top = juce::jmin (20.0f, height);
    const float belowTop = height - top;
    // 20 pixels are kept at the top, 10 at the bottom and 10 at each side, each cut to what is
    // available; a height of 130 leaves an area 100 high.
    const float areaHeight = belowTop - juce::jmin (10.0f, belowTop);

    juce::Rectangle<float> area (10.0f, top, juce::jmax (0.0f, width - 20.0f), areaHeight);

    // Room for 1-pixel gaps is kept but the rows follow one another directly,
    // so the spare pixels collect at the bottom of the area.
    const float rowHeight = (areaHeight - (float) (numChildren - 1)) / (float) numChildren;

    // Halves go to the even neighbour.
    const auto roundEven = [] (float v) { return (int) std::nearbyint (v); };

    // Three children in a 100-pixel area get rowHeight 32.67 and rows at 20, 52.67 and 85.33,
    // which leaves 2 pixels unused at the bottom.
    for (auto* child : getChildren())
    {
        // The height is clamped to what is left, so float rounding cannot ask for more than the
        // area holds.
        const auto row = area.removeFromTop (juce::jlimit (0.0f, area.getHeight(), rowHeight));

        // Each child is inset 1 pixel at the top and bottom of its row; a row at 52.67 with height
        // 32.67 becomes y 54 and height 31.
        child->setBounds (roundEven (row.getX()),
                          roundEven (row.getY()) + 1,
                          juce::jmax (0, roundEven (row.getWidth())),
                          juce::jmax (0, roundEven (row.getHeight()) - 2));
    }
}
