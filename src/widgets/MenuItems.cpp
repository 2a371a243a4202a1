/*
 * Draws two custom popup-menu entries that share a 15-pixel font and a text area inset 5 pixels on
 * each side. One shows its label at the left and its shortcut at the right; the other shows its
 * label and a chevron. getIdealSize reports the measured text widths plus 20 pixels and the font
 * height plus 6, and the menu sizes each row from that. getMenuItemWithShoftCutKey wraps the
 * shortcut entry in a menu item ready to add.
 */
#include "widgets/MenuItems.h"

#include <cmath>

namespace
{
    constexpr float menuFontHeight = 15.0f;

    juce::Rectangle<int> textArea (const juce::Component& item)
    {
        // Clamped at 0, so a component narrower than 10 pixels gets an empty area rather than a
        // negative width.
        return { 5, 0, juce::jmax (0, item.getWidth() - 10), juce::jmax (0, item.getHeight()) };
    }

    int widthOf (const juce::Font& font, const juce::String& text)
    {
        // Rounded up, so the ideal width never cuts off a partial pixel of the text.
        return (int) std::ceil (font.getStringWidthFloat (text));
    }
}

MenuItemWithShortCutKey::MenuItemWithShortCutKey (const juce::String& itemText,
                                                  const juce::String& itemShortcutText)
    : text (itemText),
      shortcutText (itemShortcutText),
      font (menuFontHeight)
{
}

MenuItemWithShortCutKey::~MenuItemWithShortCutKey() = default;

void MenuItemWithShortCutKey::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        g.fillAll (juce::Colours::black);

    juce::Graphics::ScopedSaveState saved (g);
    g.setFont (font);
    g.setColour (juce::Colours::white);

    const auto area = textArea (*this);
    g.drawFittedText (text, area, juce::Justification::centredLeft, 1);
    g.drawFittedText (shortcutText, area, juce::Justification::centredRight, 1);
}

void MenuItemWithShortCutKey::getIdealSize (int& idealWidth, int& idealHeight)
{
    // The 20 pixels cover the 10 pixels of side insets plus the gap between label and shortcut;
    // for example, widths 80 and 30 give 130.
    idealWidth = widthOf (font, text) + widthOf (font, shortcutText) + 20;
    idealHeight = (int) (font.getHeight() + 6.0f);
}

juce::PopupMenu::Item getMenuItemWithShoftCutKey (const juce::String& text,
                                                  const juce::String& shortcutText,
                                                  std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    item.itemID = -1;
    item.action = std::move (action);
    item.isEnabled = true;
    item.isTicked = false;
    // The item holds the component through its reference-counted pointer, so this new component is
    // released together with the item.
    item.customComponent = new MenuItemWithShortCutKey (text, shortcutText);
    return item;
}

//==============================================================================
SubmenuHeaderItem::SubmenuHeaderItem (const juce::String& itemText)
    : text (itemText),
      font (menuFontHeight)
{
}

SubmenuHeaderItem::~SubmenuHeaderItem() = default;

void SubmenuHeaderItem::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        g.fillAll (juce::Colours::black);

    juce::Graphics::ScopedSaveState saved (g);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, textArea (*this), juce::Justification::centredLeft, 1);

    // A right-pointing chevron whose two strokes are 2 pixels thick.
    const float h = 0.6f * (float) getHeight();
    // c is the vertical middle of the chevron and its tip sits 1.2c to the right; for a 20-pixel
    // row, h = 12, c = 6 and the tip is at x = 7.2.
    const float c = h / 2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (0.0f, 0.0f);
    chevron.lineTo (1.2f * c, c);
    chevron.lineTo (0.0f, h);
    // The outer edge runs to the tip and back down, and the inner edge returns 2 pixels inside it,
    // so filling the closed path looks like a stroke.
    chevron.lineTo (0.0f, h - 2.0f);
    chevron.lineTo (1.2f * c - 2.0f, c);
    chevron.lineTo (0.0f, 2.0f);
    chevron.closeSubPath();

    // The shape is shifted 4 pixels down, and its tip lands 7 - 0.2c pixels from the right edge,
    // which is 5.8 for a 20-pixel row.
    g.fillPath (chevron, juce::AffineTransform::translation ((float) getWidth() - c - 7.0f, 4.0f));
}

void SubmenuHeaderItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = widthOf (font, text) + 20;
    idealHeight = (int) (font.getHeight() + 6.0f);
}
