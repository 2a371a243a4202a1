#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The floating "Chord" window. It lives hidden inside the editor root, which
// owns it; its close button only hides it, so the panel keeps its state.
class ChordInputWindow : public juce::DocumentWindow
{
public:
    // Drawn with `look`, the look the editor root has when it builds the window.
    ChordInputWindow (TempelloDocument& document, juce::LookAndFeel& look);
    ~ChordInputWindow() override;

    void moved() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    // What the pattern bar's chord button does: centred on the editor root,
    // shown, on top of its siblings and given the focus.
    void showCentredIn (juce::Component& editorRoot);

private:
    // Dragged by its title bar the window never rises above the editor root,
    // keeps two thirds of its width inside it and its title bar above its bottom.
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordInputWindow)
};
