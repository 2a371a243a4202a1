/*
 * Draws and wires the small widgets of the upper bar. PlayControlButtons paints each transport
 * cell's icon (a square, a triangle or a circle) clipped to its cell shape, in its lit colour
 * while its state is non-zero. NewButton paints the look-and-feel's button background and strokes
 * a page outline over it in place of text. InfoView edits the document's memo and writes every
 * change back to the document. TempelloModeBtnLaF only sets the two button colours of the mode
 * switch.
 */
#include "mainwindow/UpperBarButtons.h"

#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

//==============================================================================
PlayControlButtons::PlayControlButtons()
    : ConitguousButton (true, 3, 1, 5.0f)
{
    // The transport starts with the Stop cell lit.
    states[stopCell] = 1;
}

PlayControlButtons::~PlayControlButtons() = default;

juce::String PlayControlButtons::getTooltipString (int col, int)
{
    switch (col)
    {
        case stopCell: return "Stop";
        case playCell: return "Play";
        case recCell:  return "Rec";
        default:       return {};
    }
}

void PlayControlButtons::drawSubButton (int state, bool, bool, bool, int col, int, juce::Graphics& g,
                                        const juce::Path& cellShape, const juce::Rectangle<float>& cellBounds)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);

    // The icon is a square as wide as the cell's shorter side less iconMargin, centred on the
    // cell. A 30 by 24 cell with a margin of 8 gives a 16-pixel square whose corner lies 8 left of
    // and 8 above the centre.
    const auto side = (double) juce::jmin (cellBounds.getWidth(), cellBounds.getHeight()) - (double) iconMargin;
    const auto x0 = (float) ((double) cellBounds.getCentreX() - side / 2.0);
    const auto y0 = (float) ((double) cellBounds.getCentreY() - side / 2.0);
    const auto s = (float) side;

    // A column outside the three cells takes the Rec colour, which matches the circle it falls
    // through to below.
    const auto lit = col >= 0 && col < 3 ? litColours[col] : litColours[recCell];
    g.setColour (juce::Colour (state != 0 ? lit : unlitColour));

    juce::Path icon;

    if (col == stopCell)
    {
        icon.addRectangle (x0, y0, s, s);
    }
    else if (col == playCell)
    {
        // An equilateral triangle of side s whose tip touches the square's right edge.
        const auto h = (float) (1.7320508075688772 * side / 2.0);
        icon.addTriangle (x0, y0, x0 + h, y0 + s / 2.0f, x0, y0 + s);
        // Before the move, the tip sits at x0 + h, where h = s·√3/2. Moving the triangle right by
        // s − h puts the tip at x0 + s. For s = 16, h ≈ 13.86 and the shift is about 2.14.
        icon.applyTransform (juce::AffineTransform::translation (s - h, 0.0f));
    }
    else
    {
        // Rec, and any column other than Stop and Play, draws a circle filling the square.
        icon.addEllipse (x0, y0, s, s);
    }

    g.fillPath (icon);
}

//==============================================================================
NewButton::NewButton()
    : juce::TextButton ("NewButton")
{
}

NewButton::~NewButton() = default;

juce::Path NewButton::makePageIcon (int width, int height)
{
    // The page sits 7 pixels in from the left and 6 from the top. Its right edge xr ends 5 from
    // the right and its bottom yb 6 from the bottom. The fold cuts 5 pixels off the top-right
    // corner. A 30 by 24 button gives xr = 23, xf = 18 and yb = 18. The jmax clamps keep the sizes
    // from going negative on a button narrower or shorter than 12.
    const auto iw = (float) juce::jmax (width - 12, 0);
    const auto ih = (float) juce::jmax (height - 12, 0);
    const auto xr = juce::jmax (iw - 2.0f, 0.0f) + 7.0f;
    const auto xf = xr - 5.0f;
    const auto yb = ih + 6.0f;

    juce::Path page;
    page.startNewSubPath (7.0f, 6.0f);
    page.lineTo (xf, 6.0f);
    page.lineTo (xr, 11.0f);
    page.lineTo (xr, yb);
    page.lineTo (7.0f, yb);
    page.closeSubPath();

    // The fold's inner edges form a second, open sub-path. Stroking it draws only those two sides
    // and no line back along the diagonal.
    page.startNewSubPath (xf, 6.0f);
    page.lineTo (xf, 11.0f);
    page.lineTo (xr, 11.0f);
    return page;
}

void NewButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    getLookAndFeel().drawButtonBackground (g, *this,
                                           findColour (on ? buttonOnColourId : buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const juce::Graphics::ScopedSaveState saved (g);
    const auto colour = findColour (on ? textColourOnId : textColourOffId);
    // A disabled button shows its icon at half opacity.
    g.setColour (colour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.strokePath (makePageIcon (getWidth(), getHeight()),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
InfoView::InfoView (TempelloDocument& document)
    : doc (document)
{
    memoEditor.setTextToShowWhenEmpty ("<Free description>", juce::Colours::grey);
    // The memo is filled without a change message, and before onTextChange is set. Opening the
    // dialog therefore neither writes the memo back nor calls touch.
    memoEditor.setText (doc.memo, false);
    memoEditor.onTextChange = [this]
    {
        doc.memo = memoEditor.getText();
        doc.touch (true);
    };

    addAndMakeVisible (memoLabel);
    addAndMakeVisible (memoEditor);
    setSize (400, 400);
}

InfoView::~InfoView() = default;

void InfoView::resized()
{
    auto area = getLocalBounds().reduced (10);
    // The label's 20-pixel row is capped at the height left after the 10-pixel inset, so a tiny
    // dialog gets no negative size.
    memoLabel.setBounds (area.removeFromTop (juce::jmin (20, area.getHeight())));
    memoEditor.setBounds (area);
}

//==============================================================================
TempelloModeBtnLaF::TempelloModeBtnLaF()
{
    // The off colour is a touch brighter than the default component background; the on colour is
    // the common highlight.
    setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG).brighter (0.02f));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (gCommonBGHighlighted));
}

TempelloModeBtnLaF::~TempelloModeBtnLaF() = default;
