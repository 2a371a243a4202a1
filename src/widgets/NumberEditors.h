#pragma once

#include <JuceHeader.h>

#include "widgets/ConitguousButton.h"
#include "widgets/FocusedCaretTextEditor.h"
#include "widgets/MouseEnterExitCallback.h"

#include <functional>
#include <memory>

// The small value-entry widgets. They share one rule: typed text is read when it
// is committed, a value outside the range is dropped without a message, and the
// widget then shows its current value again, formatted.

// A text editor that reports the mouse entering and leaving.
class TextEditorEx : public FocusedCaretTextEditor,
                     public MouseEnterExitCallback
{
public:
    TextEditorEx();
    ~TextEditorEx() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
};

// A bounded integer shown as prefix + number + suffix (or through valueToText).
// Return commits the typed text.
class TextEditorWithMinMaxInt : public TextEditorEx
{
public:
    TextEditorWithMinMaxInt (int min, int max, int initial,
                             const juce::String& textPrefix, const juce::String& textSuffix);
    ~TextEditorWithMinMaxInt() override;

    // Values outside [minValue, maxValue] are ignored, not clamped.
    void setValue (int v, bool notify);

    // The text the widget shows for a value.
    juce::String formatValue (int v) const;

    // What Return does: reads the text, accepts it when in range, and shows the
    // current value again in every case.
    void commitText();

    int value = 0;
    int minValue;
    int maxValue;
    juce::String prefix;
    juce::String suffix;
    std::function<void (int)> onValueChanged;
    std::function<juce::String (int)> valueToText;
    std::function<int (const juce::String&)> textToValue;
};

// The integer editor with a pair of step arrows at its right.
class TextEditorWithMinMaxIntWithUpDownButton : public juce::Component
{
public:
    TextEditorWithMinMaxIntWithUpDownButton (int min, int max, int initial,
                                             const juce::String& textPrefix, const juce::String& textSuffix);
    ~TextEditorWithMinMaxIntWithUpDownButton() override;

    void resized() override;

    std::unique_ptr<TextEditorWithMinMaxInt> editor;
    UpDownButtons upDownButtons { 2.0f };
};

// A MIDI note number 0..127 shown and typed as a note name (C3 = 60).
class TextEditorForNoteNoWithUpDownButton : public TextEditorWithMinMaxIntWithUpDownButton
{
public:
    explicit TextEditorForNoteNoWithUpDownButton (int initial);
    ~TextEditorForNoteNoWithUpDownButton() override;
};

// A bounded decimal number shown with a fixed number of decimals and a suffix.
class TextEditorWithMinMaxDouble : public FocusedCaretTextEditor
{
public:
    TextEditorWithMinMaxDouble (double min, double max, int numDecimals, const juce::String& textSuffix);
    ~TextEditorWithMinMaxDouble() override;

    void setValue (double v, bool notify);
    juce::String formatValue (double v) const;
    void commitText();

    double value;
    double minValue;
    double maxValue;
    int decimals;
    juce::String suffix;
    std::function<void (double)> onValueChanged;
};

// A label showing a bounded decimal number that turns into an editor when
// clicked; clicking elsewhere commits like Return.
class EditableLabelWithMinMaxDouble : public juce::Label
{
public:
    EditableLabelWithMinMaxDouble (double min, double max, int numDecimals, const juce::String& textSuffix);
    ~EditableLabelWithMinMaxDouble() override;

    // Shows v when it lies in the range; reports nothing.
    void setValue (double v);
    juce::String formatValue (double v) const;
    void commitText();

    double value;
    double minValue;
    double maxValue;
    int decimals;
    juce::String suffix;
    std::function<void (double)> onValueChanged;
};
