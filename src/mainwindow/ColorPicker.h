#pragma once

#include <JuceHeader.h>

#include "widgets/TempelloDefaultLaF.h"

class TempelloDocument;

// The content of the track-colour dialog: a colour-space area with its hue strip
// and an "OK" button that gives every selected track of the selected pattern the
// chosen colour as one undo step. The editor root keeps one for its whole life
// and shows it in a window titled "Select track color"; closing the window any
// other way applies nothing.
class ColorPicker : public juce::Component
{
public:
    ColorPicker();
    ~ColorPicker() override;

    void resized() override;

    // Opens the modal dialog (it returns at once) with its top-left corner half the
    // picker's size left of and above the screen position, starting from the
    // colour (made opaque). "OK" recolours the document's selected tracks.
    void show (TempelloDocument& document, juce::Point<int> screenPosition, juce::Colour colour);

    // The window showing the picker, or null while it is closed.
    juce::DialogWindow* getWindow() const noexcept          { return window.getComponent(); }

    // The selector's colour, opaque: what "OK" applies.
    juce::Colour getChosenColour() const;

    // Gives every selected track of the document's selected pattern the colour
    // as one undo step (an empty one when no track is selected) and marks the
    // document modified when a colour changed. Announcing it is the caller's.
    static void recolourSelectedTracks (TempelloDocument& document, juce::Colour colour);

    juce::ColourSelector selector { juce::ColourSelector::showColourspace, 4 };
    juce::TextButton okButton { "OK" };

private:
    TempelloDefaultLaF lookAndFeel;
    juce::Component::SafePointer<juce::DialogWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPicker)
};
