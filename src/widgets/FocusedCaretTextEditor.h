#pragma once

#include <JuceHeader.h>

// A text editor whose caret exists only while it has the keyboard focus.
//
// The framework's caret blinks from a timer of its own that runs for as long as
// the caret exists, which is the editor's whole life, focused or not: every text
// box on screen would wake the app about three times a second for a caret nobody
// sees. Without the focus the caret is not drawn anyway, so nothing shown changes.
class FocusedCaretTextEditor : public juce::TextEditor
{
public:
    explicit FocusedCaretTextEditor (const juce::String& componentName = {}, juce::juce_wchar passwordCharacter = 0);
    ~FocusedCaretTextEditor() override;

protected:
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
};
