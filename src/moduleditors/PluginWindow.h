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

/** The title bar look shared by every modulator window. A window holds it in a base
    that comes before its framework bases, so the look outlives every part of the
    window that draws with it and need not be taken off when the window goes. */
struct SharedPluginWindowLook
{
    juce::SharedResourcePointer<PluginWindowLaF> look;
};

/**
    The floating window of one modulator's editor. It is not a desktop window: the
    first opening makes it a child of the editor's main component, placed at the click.
    It hides as soon as the keyboard focus goes elsewhere unless "Pin" is on; closing
    only hides it (and unpins it).
*/
class PluginWindow : private SharedPluginWindowLook,
                     public juce::DocumentWindow
{
public:
    using WindowList = juce::OwnedArray<PluginWindow>;

    using EditorMaker = std::function<juce::Component*()>;

    // Takes ownership of the editor and appends itself to the list, which owns it.
    PluginWindow (const juce::String& title, juce::Component* editor, WindowList* windowList);

    // The same, with the editor made on the first opening. A track panel holds a
    // window per modulator and most are never opened: building every editor with its
    // knobs and text fields up front made opening a pattern take several frames.
    PluginWindow (const juce::String& title, EditorMaker makeEditor, WindowList* windowList);
    ~PluginWindow() override;

    /** Shows the window for a click: on first use it becomes a child of mainComponent;
        its top-left corner goes to the click, kept within the main component's height.
        Then it comes to the front, always on top, with the keyboard focus. A window
        made with an editor maker makes its editor first, once. */
    void openAt (juce::Component& mainComponent, const juce::MouseEvent& click);

    /** The top-left corner for a click at clickInMain (main component coordinates). */
    static juce::Point<int> placementFor (juce::Point<int> clickInMain, int windowHeight, int mainHeight);

    void visibilityChanged() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void resized() override;
    void moved() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    bool isPinned() const noexcept      { return pinButton != nullptr && pinButton->getToggleState(); }
    // The pin at the right of the title bar (the title bar is made with the editor).
    SVGButton& getPinButton();

    std::function<void (bool isActive)> onActiveWindowStatusChanged;

private:
    void makeEditorIfStillToCome();
    void makeTitleBarIfStillToCome();

    WindowList* windowList;
    EditorMaker editorMaker;
    std::unique_ptr<SVGButton> pinButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
