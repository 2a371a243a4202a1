/*
 * Builds an icon button from serialised path data, reading each distinct outline once through a
 * cache that all buttons share, and showing it filled in the icon colour at rest and in
 * kelmOnColor while pressed. Painting stacks an optional background, the icon, an optional border
 * and the owner's overlay. The mouse and click overrides run the base behaviour first, then the
 * owner's callbacks.
 */
#include "widgets/SVGButton.h"
#include "widgets/KelmComponents.h"

#include <string>
#include <unordered_map>

class SVGButton::IconOutlines
{
public:
    // Returns the stored outline for these bytes, reading it only on the first request; the
    // reference stays valid because later inserts do not move existing map entries.
    const juce::Path& get (const void* pathData, int pathDataSize)
    {
        auto key = std::string (static_cast<const char*> (pathData), (size_t) pathDataSize);
        auto found = outlines.find (key);

        if (found == outlines.end())
        {
            juce::Path outline;
            outline.loadPathFromData (pathData, (size_t) pathDataSize);
            found = outlines.emplace (std::move (key), std::move (outline)).first;
        }

        return found->second;
    }

private:
    // Keyed by the data itself: the same icon may come from different buffers.
    std::unordered_map<std::string, juce::Path> outlines;
};

SVGButton::SVGButton (const juce::String& name, const void* pathData, int pathDataSize,
                      juce::Colour backgroundColour, juce::Colour borderColour, juce::Colour iconColour)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted),
      background (backgroundColour),
      border (borderColour),
      icon (iconColour)
{
    juce::Path outline;

    // Null or empty data leaves an empty outline, so no icon is visible.
    if (pathData != nullptr && pathDataSize > 0)
        outline = iconOutlines->get (pathData, pathDataSize);

    juce::DrawablePath restingIcon;
    restingIcon.setPath (outline);
    restingIcon.setFill (icon);
    restingIcon.setStrokeThickness (0.0f);

    juce::DrawablePath pressedIcon;
    pressedIcon.setPath (outline);
    pressedIcon.setFill (juce::Colour (kelmOnColor));
    pressedIcon.setStrokeThickness (0.0f);

    // The framework keeps its own copies of these drawables, so the locals may go out of scope.
    setImages (&restingIcon, nullptr, &pressedIcon);
    setEdgeIndent (4);
}

SVGButton::~SVGButton() = default;

void SVGButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseEnter (e);

    if (onMouseEnterExit)
        onMouseEnterExit (true);
}

void SVGButton::mouseExit (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseExit (e);

    if (onMouseEnterExit)
        onMouseEnterExit (false);
}

void SVGButton::clicked (const juce::ModifierKeys& modifiers)
{
    clicked();

    if (onClickedWithModifiers)
        onClickedWithModifiers (modifiers);
}

void SVGButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown)
{
    if (background.getARGB() != 0)
    {
        g.setColour (background);
        g.fillRect (getLocalBounds());
    }

    juce::DrawableButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // Drawn after the icon so the frame lies over it.
    if (border.getARGB() != 0)
    {
        g.setColour (border);
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }

    if (onPaintOverlay)
        onPaintOverlay (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
