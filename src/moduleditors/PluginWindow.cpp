/*
 * Draws the title bar of the modulator editor windows and runs each window's late building,
 * placing and hiding. PluginWindowLaF fills the bar and fits the icon and name into the range
 * titleTextSpan gives, so the square at the bar's right end stays free for the pin. It also lines
 * up the framework's title bar buttons as squares from one side. A PluginWindow keeps its editor
 * maker until makeEditorIfStillToCome runs. That happens in the editor-pointer constructor or in
 * the first openAt, and it builds the title bar and pin first. openAt makes the window a child of
 * the main component, places it at the click and gives it the focus; losing the focus hides it
 * unless pinned.
 */
#include "moduleditors/PluginWindow.h"
#include "resources/IconPathData.h"

#include <algorithm>
#include <cmath>

void PluginWindowLaF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                  int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                  bool drawTitleTextOnLeft)
{
    // A bar with no width or no height has nothing to draw.
    if (w * h == 0)
        return;

    g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::widgetBackground));
    g.fillAll();

    // The font is 65% of the bar height, so a 20-pixel bar gets a 13-pixel font.
    const juce::Font font ((float) h * 0.65f, juce::Font::plain);
    g.setFont (font);

    int iconWidth = 0;
    int iconHeight = 0;

    // The icon is scaled to the font height, keeping its aspect, plus a 4-pixel gap: a 32x16 icon
    // with a 13-pixel font gives 32*13/16 = 26, then 30. The height check keeps the division off
    // zero.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconHeight = (int) font.getHeight();
        iconWidth = icon->getWidth() * iconHeight / icon->getHeight() + 4;
    }

    // Rounded up so the name is not clipped by a fraction of a pixel.
    const auto nameWidth = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    // Icon and name are placed as one block, so centring covers both.
    const auto span = titleTextSpan (nameWidth + iconWidth, w, h, titleSpaceX, titleSpaceW, drawTitleTextOnLeft);
    auto textX = span.getStart();
    auto textWidth = span.getLength();

    if (icon != nullptr && iconWidth > 0)
    {
        // The icon is dimmed while the window is inactive.
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconHeight) / 2, iconWidth, iconHeight,
                           juce::RectanglePlacement::centred, false);
        textX += iconWidth;
        textWidth -= iconWidth;
    }

    // A text colour set on the window or on this look wins; otherwise the scheme's default text
    // colour is used.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::defaultText));

    // The span may be shorter than icon plus name (it is capped at titleSpaceW - h), so the width
    // left after the icon can go negative and is clamped to zero.
    g.drawText (window.getName(), textX, 0, std::max (0, textWidth), h, juce::Justification::centredLeft, true);
}

// The width is clamped to 0..titleSpaceW - h. The text is centred across the whole bar width w but
// never starts before titleSpaceX, then is pushed left if it would reach the pin square. With
// w=300, h=20, titleSpaceX=30, titleSpaceW=240: text 100 gives x=max(30,100)=100, range 100..200.
// Text 230 is cut to 220, x=40, and 260 > limit 250 pulls it to 30, range 30..250.
juce::Range<int> PluginWindowLaF::titleTextSpan (int textWidth, int w, int h, int titleSpaceX, int titleSpaceW,
                                                 bool drawTitleTextOnLeft)
{
    // The pin button's square at the right end of the title space is never covered.
    const int limit = titleSpaceX + titleSpaceW - h;
    textWidth = std::max (0, std::min (textWidth, titleSpaceW - h));

    auto x = drawTitleTextOnLeft ? titleSpaceX : std::max (titleSpaceX, (w - textWidth) / 2);

    if (x + textWidth > limit)
        x = limit - textWidth;

    return { x, x + textWidth };
}

// Each button is a square of the bar's height, stepping inward from the chosen end; a null button
// is skipped and takes no slot. From the outer edge the order is close, then minimise and maximise
// on the left, or close, maximise, minimise on the right.
void PluginWindowLaF::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                     int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                     juce::Button* maximiseButton, juce::Button* closeButton,
                                                     bool positionTitleBarButtonsOnLeft)
{
    const int side = titleBarH;
    int x = positionTitleBarButtonsOnLeft ? titleBarX : titleBarX + titleBarW - side;
    const int step = positionTitleBarButtonsOnLeft ? side : -side;

    const auto place = [&] (juce::Button* button)
    {
        if (button == nullptr)
            return;

        button->setBounds (x, titleBarY, side, side);
        x += step;
    };

    place (closeButton);

    if (positionTitleBarButtonsOnLeft)
    {
        place (minimiseButton);
        place (maximiseButton);
    }
    else
    {
        place (maximiseButton);
        place (minimiseButton);
    }
}

//==============================================================================
PluginWindow::PluginWindow (const juce::String& title, juce::Component* editor, WindowList* list)
    : PluginWindow (title, EditorMaker ([editor] { return editor; }), list)
{
    // Delegates to the maker constructor, then builds at once, so the window owns the given editor
    // from the start.
    makeEditorIfStillToCome();
}

// No title bar buttons (0) and not placed on the desktop (false); the background colour comes from
// the default look.
PluginWindow::PluginWindow (const juce::String& title, EditorMaker makeEditor, WindowList* list)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            0, false),
      windowList (list),
      editorMaker (std::move (makeEditor))
{
    // The look lives in the base listed before DocumentWindow, so it is built before the framework
    // parts use it.
    setLookAndFeel (&look.get());

    // The list owns the window from here on.
    if (windowList != nullptr)
        windowList->add (this);
}

void PluginWindow::makeTitleBarIfStillToCome()
{
    // The pin button doubles as the mark that the title bar has been made, so this runs once.
    if (pinButton != nullptr)
        return;

    // The title bar buttons are rebuilt on every change of look or of the buttons
    // asked for, so they are asked for once, after the look: the close button sits
    // at the left on every platform, the pin at the right. Made with the editor: a
    // track panel holds a window per modulator, and most are never opened.
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, true);

    // The pin toggles on each click, and isPinned reads that toggle state.
    pinButton = std::make_unique<SVGButton> ("Pin", pinIconPathData, (int) sizeof (pinIconPathData),
                                             juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                                             juce::Colours::white);
    pinButton->setClickingTogglesState (true);
    juce::Component::addAndMakeVisible (*pinButton);
    // Lays the new pin into its title bar square right away.
    resized();
}

SVGButton& PluginWindow::getPinButton()
{
    // Building the title bar here means the reference is valid even before the editor exists.
    makeTitleBarIfStillToCome();
    return *pinButton;
}

void PluginWindow::makeEditorIfStillToCome()
{
    // The title bar comes first, so the pin exists for toFront below.
    makeTitleBarIfStillToCome();

    if (editorMaker == nullptr)
        return;

    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly; the
    // maker then runs at most once.
    const auto make = std::move (editorMaker);
    editorMaker = nullptr;

    // If the maker returns null, the window stays without content.
    if (auto* editor = make())
    {
        // The window takes ownership of the editor and resizes to fit it.
        setContentOwned (editor, true);

        // The pin stays above the editor, where it would be had the editor come first.
        pinButton->toFront (false);
    }
}

PluginWindow::~PluginWindow()
{
    // Nothing the callback captured is reached while the window comes apart.
    onActiveWindowStatusChanged = nullptr;
    // Deletes the owned editor while the window is still whole.
    clearContentComponent();
}

// x is kept; y is clamped so the window's bottom stays within the main component and its top at 0
// or below. Click y=500, window 200, main 600 gives min(500,400)=400. A window taller than the
// main component goes to 0.
juce::Point<int> PluginWindow::placementFor (juce::Point<int> clickInMain, int windowHeight, int mainHeight)
{
    return { clickInMain.x, std::max (0, std::min (clickInMain.y, mainHeight - windowHeight)) };
}

void PluginWindow::openAt (juce::Component& mainComponent, const juce::MouseEvent& click)
{
    // Built before getHeight is read, so placement uses the editor-sized window.
    makeEditorIfStillToCome();

    // Only the first opening adds the window to the main component; later ones reuse that parent.
    if (getParentComponent() == nullptr)
    {
        setVisible (true);
        mainComponent.addAndMakeVisible (this);
    }

    // The click is turned from the clicked component's coordinates into the main component's.
    const auto clickInMain = mainComponent.getLocalPoint (click.eventComponent, click.getPosition());
    setTopLeftPosition (placementFor (clickInMain, getHeight(), mainComponent.getHeight()));

    setVisible (true);
    setAlwaysOnTop (true);
    toFront (true);

    // Focus is taken only when showing. Its later loss is what hides the window in
    // focusOfChildComponentChanged.
    if (isShowing())
        grabKeyboardFocus();
}

void PluginWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
}

void PluginWindow::focusOfChildComponentChanged (FocusChangeType cause)
{
    juce::DocumentWindow::focusOfChildComponentChanged (cause);

    // With true the check includes child components, so focus inside the editor keeps the window
    // open.
    if (hasKeyboardFocus (true))
        return;

    // An unpinned window hides once the focus has left it and its editor.
    if (! isPinned())
        setVisible (false);
}

void PluginWindow::resized()
{
    juce::DocumentWindow::resized();

    // The pin sits in the square at the bar's right end, inset 2 pixels. A bar at 0,0 of 300x20
    // gives bounds 282,2,16,16.
    const auto bar = getTitleBarArea();
    const int side = std::min (bar.getWidth(), bar.getHeight());

    if (pinButton != nullptr)
        pinButton->setBounds (bar.getRight() - side + 2, bar.getY() + 2,
                              std::max (0, side - 4), std::max (0, bar.getHeight() - 4));
}

void PluginWindow::moved()
{
}

void PluginWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    // Passes the new active state on, only when a callback is set.
    if (onActiveWindowStatusChanged)
        onActiveWindowStatusChanged (isActiveWindow());
}

void PluginWindow::closeButtonPressed()
{
    // Closing only hides. The pin is reset without notification, so the next opening hides again
    // on focus loss.
    setVisible (false);
    if (pinButton != nullptr)
        pinButton->setToggleState (false, juce::dontSendNotification);
}
