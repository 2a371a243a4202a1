#pragma once

#include <JuceHeader.h>

#include "widgets/SVGButton.h"
#include "widgets/TempelloDefaultLaF.h"

#include <functional>
#include <memory>

/** The title bar of the modulator editor windows: the framework's, with the square at
    the right kept free for the pin button. */
class PluginWindowLaF : public TempelloDefaultLaF
{
public:
    PluginWindowLaF() = default;
    ~PluginWindowLaF() override = default;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    // Square buttons of the title bar's height, close first, from the chosen side.
    void positionDocumentWindowButtons (juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** Where the title text goes: {x, width} inside the bar, leaving the pin square free. */
    static juce::Range<int> titleTextSpan (int textWidth, int w, int h, int titleSpaceX, int titleSpaceW,
                                           bool drawTitleTextOnLeft);
};

/**
    The floating window of one modulator's editor. It is not a desktop window: the
    first opening makes it a child of the editor's main component, placed at the click.
    It hides as soon as the keyboard focus goes elsewhere unless "Pin" is on; closing
    only hides it (and unpins it).
*/
class PluginWindow : public juce::DocumentWindow,
                     private juce::Timer
{
public:
    using WindowList = juce::OwnedArray<PluginWindow>;

    // Takes ownership of the editor and appends itself to the list, which owns it.
    PluginWindow (const juce::String& title, juce::Component* editor, WindowList* windowList);
    ~PluginWindow() override;

    /** Shows the window for a click: on first use it becomes a child of mainComponent;
        its top-left corner goes to the click, kept within the main component's height.
        Then it comes to the front, always on top, with the keyboard focus. */
    void openAt (juce::Component& mainComponent, const juce::MouseEvent& click);

    /** The top-left corner for a click at clickInMain (main component coordinates). */
    static juce::Point<int> placementFor (juce::Point<int> clickInMain, int windowHeight, int mainHeight);

    void visibilityChanged() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void resized() override;
    void moved() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    bool isPinned() const noexcept      { return pinButton.getToggleState(); }
    SVGButton& getPinButton() noexcept  { return pinButton; }

    std::function<void (bool isActive)> onActiveWindowStatusChanged;

private:
    void timerCallback() override;

    WindowList* windowList;
    std::unique_ptr<PluginWindowLaF> look;
    SVGButton pinButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
