/*
 * Checks, by sampling pixels, how ParamController draws rotary knobs, linear sliders and labels
 * and how it lays out slider text boxes, then checks where RotarySliderTypeA and
 * GroupComponentWithRows place their children. Knob pictures come from drawKnob as 200 x 200
 * images on black, centred at (100, 100). pixelAt turns a distance and an angle, measured
 * clockwise from twelve o'clock, into the pixel to probe. decorated, countTicks and
 * arcBetweenTicks turn those probes into tick counts or the presence of the arc, all keyed on one
 * decoration grey. Layout tests call setSize, which runs the layout, and then compare exact
 * rectangles.
 */
#include "WidgetTestUtils.h"

#include "widgets/RotarySliderTypeA.h"

using namespace widgettest;

namespace
{
    // Given to the slider as its outline colour; the look derives the decoration grey below from
    // it.
    const auto outlineColour = juce::Colour (0xFF404040);
    const auto decorationColour = juce::Colour (0xFF767676);  // 255 - (255 - 64) / 1.4, truncated
    const auto pointerColour = juce::Colours::red;

    // The travel is 1.6 pi, or 288 degrees, clockwise. With pixelAt's zero at twelve o'clock, the
    // start sits at 216 degrees (lower left) and the end at 504, which is 144 degrees (lower
    // right).
    constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
    constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

    juce::Point<int> pixelAt (juce::Point<float> centre, float distance, float angle)
    {
        // Subtracting half pi puts angle 0 straight up. y grows downwards, so angles run
        // clockwise: centre (100, 100), distance 90 and angle 0 give a = -pi/2 and the pixel (100,
        // 10).
        const auto a = angle - juce::MathConstants<float>::halfPi;
        return juce::Point<float> (centre.x + distance * std::cos (a), centre.y + distance * std::sin (a)).toInt();
    }

    // Draws the knob of a slider with the given range into a 200 x 200 image.
    juce::Image drawKnob (ParamController& look, double min, double max, double interval, float position,
                          const juce::String& name)
    {
        // The slider is never shown on screen; it only carries the range and the colours that the
        // look reads while painting.
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        // An interval of 0 makes the range continuous, which the last check of the first test
        // relies on.
        slider.setRange (min, max, interval);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, outlineColour);
        slider.setColour (juce::Slider::thumbColourId, pointerColour);

        // The black background keeps untouched pixels from matching the decoration grey or the
        // pointer red.
        return paintWith (200, 200, name, [&] (juce::Graphics& g)
        {
            // position is the proportion 0..1 along the travel. The bounds cover the whole image,
            // so the knob centre is (100, 100) and its radius is 100.
            look.drawRotarySlider (g, 0, 0, 200, 200, position, startAngle, endAngle, slider);
        }, juce::Colours::black);
    }

    // Returns true if any of the 9 pixels around p is within tolerance 12 of the decoration grey.
    bool decorated (const juce::Image& image, juce::Point<int> p)
    {
        // A 3 x 3 neighbourhood absorbs rounding of the sample point.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (colourNear (image.getPixelAt (p.x + dx, p.y + dy), decorationColour, 12))
                    return true;
        return false;
    }

    // Probes steps + 1 evenly spaced angles at radius 90, from startAngle to endAngle inclusive.
    // For steps 7 that is 8 probes, each 1.6 pi / 7 apart; the result is how many of them found
    // the grey.
    int countTicks (const juce::Image& image, int steps)
    {
        const juce::Point<float> centre (100.0f, 100.0f);
        int found = 0;
        for (int i = 0; i <= steps; ++i)
            if (decorated (image, pixelAt (centre, 90.0f, startAngle + (float) i * (endAngle - startAngle) / (float) steps)))
                ++found;
        return found;
    }

    bool arcBetweenTicks (const juce::Image& image)
    {
        // Radius 100: the arc runs at 80, halfway between the start and the first sixteenth.
        const auto angle = startAngle + (endAngle - startAngle) / 32.0f;
        // Radius 80 is 0.8 of the knob radius, so a tick-only knob leaves this point black. The
        // angle is not a multiple of 1/7 or 1/15 of the travel, so no tick lands on it either.
        return decorated (image, pixelAt ({ 100.0f, 100.0f }, 80.0f, angle));
    }
}

// Together these checks pin the switch from ticks to arc between 15 steps, which gets 16 ticks,
// and 16 steps, which gets the arc.
TEST (ParamController, CoarseRangesGetTicksAndFineRangesTheArc)
{
    ParamController look;

    {
        // Range 0..7 with interval 1 is 7 steps, so 8 ticks are expected, one at each end of the
        // travel.
        const auto image = drawKnob (look, 0, 7, 1, 0.5f, "knob_ticks_8");
        EXPECT_EQ (countTicks (image, 7), 8);
        EXPECT_FALSE (arcBetweenTicks (image));
        // Nothing between two ticks at the tick radius.
        EXPECT_FALSE (decorated (image, pixelAt ({ 100, 100 }, 90.0f, startAngle + (endAngle - startAngle) / 14.0f)));
    }

    {
        const auto image = drawKnob (look, 0, 15, 1, 0.5f, "knob_ticks_16");
        EXPECT_EQ (countTicks (image, 15), 16);
        EXPECT_FALSE (arcBetweenTicks (image));
    }

    // Both 16 and 100 steps exceed the largest tick count checked above, so each is drawn as an
    // arc.
    for (double max : { 16.0, 100.0 })
    {
        const auto image = drawKnob (look, 0, max, 1, 0.5f, "knob_arc_" + juce::String ((int) max));
        EXPECT_TRUE (arcBetweenTicks (image)) << max;
        // The arc marks the travel only: nothing outside 0.8 r.
        EXPECT_FALSE (decorated (image, pixelAt ({ 100, 100 }, 95.0f, startAngle + 0.3f))) << max;
    }

    // Steps are rounded: 0..7.4 by 1 is still 7 steps.
    EXPECT_EQ (countTicks (drawKnob (look, 0, 7.4, 1, 0.0f, "knob_ticks_rounded"), 7), 8);

    // A continuous range has no steps to mark and gets the arc.
    EXPECT_TRUE (arcBetweenTicks (drawKnob (look, 0, 1, 0, 0.5f, "knob_continuous")));
}

TEST (ParamController, PointerRunsFromTheCentreToTheArcAtTheValueAngle)
{
    ParamController look;
    const juce::Point<float> centre (100.0f, 100.0f);

    // Positions 0 and 1 test both ends of the travel; 0.25 tests a point between them.
    for (float position : { 0.0f, 0.25f, 1.0f })
    {
        const auto image = drawKnob (look, 0, 100, 1, position, "knob_pointer_" + juce::String (position));
        // The angle uses the same linear mapping the look gets. For position 0.25 it is 1.2 pi +
        // 0.25 * 1.6 pi = 1.6 pi.
        const auto angle = startAngle + position * (endAngle - startAngle);

        // All three distances lie inside 0.8 r = 80, where the pointer is expected.
        for (float distance : { 5.0f, 40.0f, 78.0f })
        {
            const auto p = pixelAt (centre, distance, angle);
            EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), pointerColour, 40))
                << "position " << position << " distance " << distance;
        }

        // It stops at 0.8 r.
        const auto beyond = pixelAt (centre, 86.0f, angle);
        // The wider tolerance of 60 makes this absence check stricter, since even a dimmed red
        // counts as pointer.
        EXPECT_FALSE (colourNear (image.getPixelAt (beyond.x, beyond.y), pointerColour, 60));
    }
}

TEST (ParamController, LinearSliderDrawsTrackAndThumb)
{
    ParamController look;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::blue);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);

    const auto image = paintWith (100, 20, "linear_slider", [&] (juce::Graphics& g)
    {
        // 30.0f is the thumb position in pixels, and 0 and 100 are the pixel ends of the track;
        // these are not slider values.
        look.drawLinearSlider (g, 0, 0, 100, 20, 30.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    }, juce::Colours::black);

    // The thumb is 2 pixels wide starting at x 29, so it covers the position 30. It is 10 rows
    // tall and centred in the 20-pixel height.
    EXPECT_EQ (boundsOfColour (image, juce::Colours::white, 4), juce::Rectangle<int> (29, 5, 2, 10));
    EXPECT_TRUE (colourNear (image.getPixelAt (70, 10), juce::Colours::blue, 10));
    // Row 5 at x 70 is background, so the blue track is thinner than the thumb.
    EXPECT_TRUE (colourNear (image.getPixelAt (70, 5), juce::Colours::black));
}

TEST (ParamController, LabelHasNoOutlineAndDimsWhenDisabled)
{
    ParamController look;
    juce::Label label ({}, "42 %");
    label.setLookAndFeel (&look);
    label.setSize (60, 20);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::darkblue);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    auto image = render (label, "param_label");
    // The red outline colour is set but must never reach the picture.
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colours::red, 60), 0);
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), juce::Colours::darkblue));
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colours::white, 60), 5);

    label.setEnabled (false);
    image = render (label, "param_label_disabled");
    // When the label is disabled, no pixel stays close to the white text colour.
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colours::white, 60), 0);

    label.setLookAndFeel (nullptr);
}

TEST (ParamController, TextBoxKeepsItsFullSizeAndTheThumbTakesNoRoom)
{
    ParamController look;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&look);
    slider.setSize (80, 30);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 25);

    // A thumb radius of 0 means no space is reserved for the thumb around the knob.
    EXPECT_EQ (look.getSliderThumbRadius (slider), 0);

    // The framework would keep 15 pixels for the knob; this look does not.
    const auto layout = look.getSliderLayout (slider);
    // The 60 x 25 box is centred across the 80 width, at x (80 - 60) / 2 = 10, and sits at the
    // bottom, at y 30 - 25 = 5.
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (10, 5, 60, 25));
    // The knob keeps only the 5-pixel strip above the box.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 80, 5));

    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 10);
    const auto left = look.getSliderLayout (slider);
    // On the left, the 30 x 10 box is centred vertically at y (30 - 10) / 2 = 10, and the knob
    // gets the other 50 pixels of width.
    EXPECT_EQ (left.textBoxBounds, juce::Rectangle<int> (0, 10, 30, 10));
    EXPECT_EQ (left.sliderBounds, juce::Rectangle<int> (30, 0, 50, 30));

    slider.setSliderStyle (juce::Slider::LinearBar);
    const auto bar = look.getSliderLayout (slider);
    // In LinearBar style the text box covers the whole slider, and the bar is inset by 1 pixel on
    // each side.
    EXPECT_EQ (bar.textBoxBounds, juce::Rectangle<int> (0, 0, 80, 30));
    EXPECT_EQ (bar.sliderBounds, juce::Rectangle<int> (1, 1, 78, 28));

    std::unique_ptr<juce::Label> textBox (look.createSliderTextBox (slider));
    // The text box font is 15 pixels high, the same as the title font of RotarySliderTypeA.
    EXPECT_FLOAT_EQ (textBox->getFont().getHeight(), 15.0f);

    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (RotarySliderTypeA, DefaultLayoutSplitsTheInnerHeightIntoQuarters)
{
    // The default proportions give the title, the knob and the text box 1/4, 1/2 and 1/4 of the
    // inner height.
    RotarySliderTypeA knob ("Intensity");
    knob.setSize (80, 100);

    auto* slider = knob.getSlider();
    ASSERT_NE (slider, nullptr);
    auto* title = knob.getTitleLabel();
    ASSERT_NE (title, nullptr);

    // Margins and paddings of 2 on every side: inner area (4, 4, 72, 92).
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (4, 4, 72, 23));
    // The slider takes the remaining 3/4 of the inner height, 92 - 23 = 69 pixels, and includes
    // its text box.
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (4, 27, 72, 69));
    EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (slider->getTextBoxWidth(), 72);
    // The text box height is 92 / 4 = 23.
    EXPECT_EQ (slider->getTextBoxHeight(), 23);
    EXPECT_TRUE (slider->isTextBoxEditable());
    // The knob area left after the text box is 69 - 23 = 46, half of 92.
    EXPECT_EQ (slider->getLookAndFeel().getSliderLayout (*slider).sliderBounds.getHeight(), 46);

    EXPECT_EQ (title->getText(), "Intensity");
    EXPECT_EQ (title->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FLOAT_EQ (title->getFont().getHeight(), 15.0f);
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // The slider uses ParamController as its look.
    EXPECT_NE (dynamic_cast<ParamController*> (&slider->getLookAndFeel()), nullptr);

    // The knob is rendered once more under the program's default look to produce a picture;
    // nothing about that picture is asserted.
    TempelloDefaultLaF look;
    knob.setLookAndFeel (&look);
    slider->setRange (0.0, 100.0, 1.0);
    slider->setValue (35.0);
    render (knob, "rotary_slider", juce::Colour (0xFF1F1F1F));
    // Removes the knob's reference to the look before the stack-allocated look goes out of scope.
    knob.setLookAndFeel (nullptr);
}

TEST (RotarySliderTypeA, ProportionsAreTakenOnlyAsThreeEntries)
{
    // A list of two entries and a list of four both fall back to the default quarters, so the
    // title stays at 23.
    for (const auto& proportions : { std::vector<float> { 0.5f, 0.5f }, std::vector<float> { 0.5f, 0.2f, 0.2f, 0.1f } })
    {
        RotarySliderTypeA knob ("t", proportions);
        knob.setSize (80, 100);
        EXPECT_EQ (knob.getTitleLabel()->getHeight(), 23);
        EXPECT_EQ (knob.getSlider()->getTextBoxHeight(), 23);
    }

    RotarySliderTypeA knob ("t", { 0.5f, 0.3f, 0.2f });
    knob.setSize (80, 100);
    // With {0.5, 0.3, 0.2}, the title gets 0.5 * 92 = 46.
    EXPECT_EQ (knob.getTitleLabel()->getHeight(), 46);
    // The slider starts below the title, at 4 + 46 = 50, and takes the other 46 rows.
    EXPECT_EQ (knob.getSlider()->getBounds(), juce::Rectangle<int> (4, 50, 72, 46));
    // The text box gets 0.2 * 92 = 18.4, which becomes 18.
    EXPECT_EQ (knob.getSlider()->getTextBoxHeight(), 18);

    MarginPaddingSystem margins;
    margins.marginLeft = 10;
    margins.paddingTop = 6;
    // Only two fields change; the others keep the default of 2. So x = 10 + 2 = 12, width = 80 -
    // 12 - 4 = 64, y = 2 + 6 = 8, and height = 100 - 8 - 4 = 88.
    RotarySliderTypeA inset ("t", {}, margins);
    inset.setSize (80, 100);
    // Inner area: x 12, y 8, width 64, height 88.
    EXPECT_EQ (inset.getTitleLabel()->getBounds(), juce::Rectangle<int> (12, 8, 64, 22));
    // The title gets 88 / 4 = 22, and the slider gets the other 66 rows starting at y 8 + 22 = 30.
    EXPECT_EQ (inset.getSlider()->getBounds(), juce::Rectangle<int> (12, 30, 64, 66));
}

TEST (RotarySliderTypeA, ConvertersReplaceTheSlidersOwnText)
{
    RotarySliderTypeA knob ("Swing");
    knob.setSize (80, 100);
    auto* slider = knob.getSlider();
    slider->setRange (0.0, 100.0, 1.0);

    // With no converters set, the slider's ordinary text conversion is used.
    EXPECT_DOUBLE_EQ (slider->getValueFromText ("42"), 42.0);
    EXPECT_EQ (slider->getTextFromValue (42.0), "42");

    slider->valueToText = [] (double v) { return juce::String (v, 1) + " %"; };
    // Once set, the two converters take over both directions; "21" parses to 42 because the
    // converter doubles it.
    slider->textToValue = [] (const juce::String& text) { return text.getDoubleValue() * 2.0; };
    EXPECT_EQ (slider->getTextFromValue (12.0), "12.0 %");
    EXPECT_DOUBLE_EQ (slider->getValueFromText ("21"), 42.0);

    slider->setValue (30.0, juce::dontSendNotification);
    slider->updateText();
    // After a silent value change and updateText, the displayed text still comes from valueToText.
    EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "30.0 %");
}

//==============================================================================
TEST (GroupComponentWithRows, StacksChildrenInEqualRows)
{
    GroupComponentWithRows group;
    juce::Component a, b, c;
    group.addAndMakeVisible (a);
    group.addAndMakeVisible (b);
    group.addAndMakeVisible (c);

    // setSize triggers the layout. The rows start at y 21 below the title band and are 10 pixels
    // in from each side, so each is 180 wide.
    group.setSize (200, 100);

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (10, 21, 180, 21));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (10, 44, 180, 21));
    // The rows step 23 and then 22 pixels, so the row pitch is fractional and each edge is
    // rounded.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (10, 66, 180, 21));
}

TEST (GroupComponentWithRows, SmallOrEmptyGroupsStayInBounds)
{
    GroupComponentWithRows empty;
    empty.setSize (100, 100);   // no children: nothing to do

    GroupComponentWithRows tiny;
    juce::Component a, b;
    tiny.addAndMakeVisible (a);
    tiny.addAndMakeVisible (b);
    // These bounds are set beforehand so the checks below show that the layout overwrote them.
    a.setBounds (1, 2, 3, 4);
    tiny.setSize (10, 15);

    // No room below the 20-pixel top: the rows have no height.
    EXPECT_EQ (a.getWidth(), 0);
    EXPECT_EQ (a.getHeight(), 0);
    EXPECT_EQ (b.getHeight(), 0);
    // The left inset of 10 stays; the width, 10 - 20 in this 10-pixel group, is clamped to 0.
    EXPECT_EQ (a.getX(), 10);
}
