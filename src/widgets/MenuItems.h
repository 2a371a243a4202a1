#pragma once

#include <JuceHeader.h>

#include <functional>

// A popup-menu entry that shows its shortcut key at the right edge.
class MenuItemWithShortCutKey : public juce::PopupMenu::CustomComponent
{
public:
    MenuItemWithShortCutKey (const juce::String& itemText, const juce::String& itemShortcutText);
    ~MenuItemWithShortCutKey() override;

    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    juce::String text;
    juce::String shortcutText;
    juce::Font font;
};

// A ready menu item around a MenuItemWithShortCutKey: choosing it runs the
// action and closes the menu.
juce::PopupMenu::Item getMenuItemWithShoftCutKey (const juce::String& text,
                                                  const juce::String& shortcutText,
                                                  std::function<void()> action);

// The entry that opens a submenu, drawn with a chevron at its right.
class SubmenuHeaderItem : public juce::PopupMenu::CustomComponent
{
public:
    explicit SubmenuHeaderItem (const juce::String& itemText);
    ~SubmenuHeaderItem() override;

    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    juce::String text;
    juce::Font font;
};
