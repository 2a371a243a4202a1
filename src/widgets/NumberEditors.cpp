/*
 * Implements the value-entry widgets. Each keeps its accepted value in a public field and shows it
 * through formatValue. On commit it parses the text, stores and reports the value only when it is
 * in range, then rewrites the text from the stored value. setValue applies the same range test to
 * values set from code. The integer widgets can swap in custom text conversions, which the note
 * editor uses to show note names, and the up-down variant steps its inner editor by one.
 */
#include "widgets/NumberEditors.h"
#include "widgets/IntegerText.h"
#include "model/Tempello.h"

#include <cmath>
#include <limits>

TextEditorEx::TextEditorEx()
    : FocusedCaretTextEditor ({}, 0)
{
}

TextEditorEx::~TextEditorEx() = default;

void TextEditorEx::mouseEnter (const juce::MouseEvent& e)
{
    // The base handler runs first, so the editor's own hover handling happens before the owner is
    // told.
    juce::TextEditor::mouseEnter (e);

    if (onMouseEnterExit)
        onMouseEnterExit (true);
}

void TextEditorEx::mouseExit (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseExit (e);

    if (onMouseEnterExit)
        onMouseEnterExit (false);
}

//==============================================================================
TextEditorWithMinMaxInt::TextEditorWithMinMaxInt (int min, int max, int initial,
                                                  const juce::String& textPrefix,
                                                  const juce::String& textSuffix)
    : minValue (min),
      maxValue (max),
      prefix (textPrefix),
      suffix (textSuffix)
{
    setJustification (juce::Justification::centred);
    // An initial value outside [min, max] is ignored; value then stays 0 and the text stays empty.
    setValue (initial, false);
    // Only Return is wired to commitText here.
    onReturnKey = [this] { commitText(); };
}

TextEditorWithMinMaxInt::~TextEditorWithMinMaxInt() = default;

juce::String TextEditorWithMinMaxInt::formatValue (int v) const
{
    if (valueToText)
        return valueToText (v);

    return prefix + juce::String (v) + suffix;
}

void TextEditorWithMinMaxInt::setValue (int v, bool notify)
{
    if (v < minValue || v > maxValue)
        return;

    value = v;

    // The callback runs before the text is rewritten, so a handler that reads getText still sees
    // the old text.
    if (notify && onValueChanged)
        onValueChanged (v);

    // Passing false sends no text-change message, so showing a value does not feed back into the
    // editor's listeners.
    setText (formatValue (value), false);
}

void TextEditorWithMinMaxInt::commitText()
{
    const auto text = getText();
    int v = 0;

    if (textToValue)
        v = textToValue (text);
    else
        v = widgettext::readLeadingInteger (text.substring (prefix.length()));

    // Text without digits reads 0 and is accepted whenever 0 is in range; an out-of-range number
    // leaves value unchanged.
    if (v >= minValue && v <= maxValue)
    {
        value = v;

        if (onValueChanged)
            onValueChanged (v);
    }

    // This runs in both cases, replacing whatever was typed with the stored value's text.
    setText (formatValue (value), false);
}

//==============================================================================
TextEditorWithMinMaxIntWithUpDownButton::TextEditorWithMinMaxIntWithUpDownButton (int min, int max, int initial,
                                                                                  const juce::String& textPrefix,
                                                                                  const juce::String& textSuffix)
{
    editor = std::make_unique<TextEditorWithMinMaxInt> (min, max, initial, textPrefix, textSuffix);

    addAndMakeVisible (*editor);
    addAndMakeVisible (upDownButtons);

    // Stepping past a bound does nothing, because setValue ignores out-of-range values; at the
    // maximum, the up arrow leaves the value as it is.
    upDownButtons.onUp   = [this] { editor->setValue (editor->value + 1, true); };
    upDownButtons.onDown = [this] { editor->setValue (editor->value - 1, true); };
}

TextEditorWithMinMaxIntWithUpDownButton::~TextEditorWithMinMaxIntWithUpDownButton() = default;

void TextEditorWithMinMaxIntWithUpDownButton::resized()
{
    // The arrows take a fixed 20-pixel strip at the right, and the editor gets the rest of the
    // width.
    editor->setBounds (0, 0, getWidth() - 20, getHeight());
    upDownButtons.setBounds (getWidth() - 20, 0, 20, getHeight());
}

//==============================================================================
TextEditorForNoteNoWithUpDownButton::TextEditorForNoteNoWithUpDownButton (int initial)
    : TextEditorWithMinMaxIntWithUpDownButton (0, 127, initial, {}, {})
{
    editor->valueToText = [] (int note) { return getNoteString (note, nullptr); };

    // A name is read from its first characters; an empty text has none, so it is
    // turned into a value that the range rejects.
    editor->textToValue = [] (const juce::String& name)
    {
        if (name.isEmpty())
            return -1;

        return getNoteNumber (name);
    };

    // The base constructor formatted the initial value as a plain number before valueToText was
    // set; this call redraws it as a note name.
    editor->setValue (editor->value, false);
}

TextEditorForNoteNoWithUpDownButton::~TextEditorForNoteNoWithUpDownButton() = default;

//==============================================================================
TextEditorWithMinMaxDouble::TextEditorWithMinMaxDouble (double min, double max, int numDecimals,
                                                        const juce::String& textSuffix)
    : FocusedCaretTextEditor ({}, 0),
      value (min),
      minValue (min),
      maxValue (max),
      decimals (numDecimals),
      suffix (textSuffix)
{
    setJustification (juce::Justification::centred);
    // Unlike the integer editor, no initial text is shown; value starts at min, but the text stays
    // empty until setValue or a commit.
    onReturnKey = [this] { commitText(); };
}

TextEditorWithMinMaxDouble::~TextEditorWithMinMaxDouble() = default;

juce::String TextEditorWithMinMaxDouble::formatValue (double v) const
{
    return widgettext::formatFixed (v, decimals) + suffix;
}

void TextEditorWithMinMaxDouble::setValue (double v, bool notify)
{
    // Written so that NaN fails the test as well.
    if (! (v >= minValue && v <= maxValue))
        return;

    value = v;

    if (notify && onValueChanged)
        onValueChanged (v);

    setText (formatValue (value), false);
}

void TextEditorWithMinMaxDouble::commitText()
{
    // getDoubleValue reads the number at the start of the text and gives 0 when nothing parses, so
    // the suffix is ignored and "abc" commits 0 when 0 is in range.
    const double v = getText().getDoubleValue();

    if (v >= minValue && v <= maxValue)
    {
        value = v;

        if (onValueChanged)
            onValueChanged (v);
    }

    setText (formatValue (value), false);
}

//==============================================================================
EditableLabelWithMinMaxDouble::EditableLabelWithMinMaxDouble (double min, double max, int numDecimals,
                                                              const juce::String& textSuffix)
    : juce::Label ({}, {}),
      value (min),
      minValue (min),
      maxValue (max),
      decimals (numDecimals),
      suffix (textSuffix)
{
    // Single click edits; losing the focus keeps what was typed, so clicking
    // elsewhere commits just like Return.
    setEditable (true, false, false);
    // commitText sets its own text with dontSendNotification, so it does not trigger this callback
    // again.
    onTextChange = [this] { commitText(); };
}

EditableLabelWithMinMaxDouble::~EditableLabelWithMinMaxDouble() = default;

juce::String EditableLabelWithMinMaxDouble::formatValue (double v) const
{
    return widgettext::formatFixed (v, decimals) + suffix;
}

void EditableLabelWithMinMaxDouble::setValue (double v)
{
    if (! (v >= minValue && v <= maxValue))
        return;

    value = v;
    // Nothing is notified: this setter calls neither onValueChanged nor onTextChange.
    setText (formatValue (value), juce::dontSendNotification);
}

void EditableLabelWithMinMaxDouble::commitText()
{
    // The label keeps single precision, so a typed 120.1 is stored as the float
    // nearest to it.
    auto v = getText().getDoubleValue();

    // Values beyond float's range skip the cast, which could not represent them. Within range,
    // 120.1 becomes 120.09999847412109375.
    if (std::abs (v) <= (double) std::numeric_limits<float>::max())
        v = (double) (float) v;

    if (v >= minValue && v <= maxValue)
    {
        value = v;

        if (onValueChanged)
            onValueChanged (v);
    }

    setText (formatValue (value), juce::dontSendNotification);
}
