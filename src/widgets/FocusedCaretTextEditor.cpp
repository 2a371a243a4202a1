/*
 * Keeps the caret only while the editor holds the keyboard focus: it starts hidden, is shown
 * before the base class handles a focus gain, and is hidden again after the base class handles a
 * loss.
 */
#include "widgets/FocusedCaretTextEditor.h"

FocusedCaretTextEditor::FocusedCaretTextEditor (const juce::String& componentName, juce::juce_wchar passwordCharacter)
    : juce::TextEditor (componentName, passwordCharacter)
{
    setCaretVisible (false);
}

FocusedCaretTextEditor::~FocusedCaretTextEditor() = default;

void FocusedCaretTextEditor::focusGained (FocusChangeType cause)
{
    // Made before the editor places it.
    setCaretVisible (true);
    juce::TextEditor::focusGained (cause);
}

void FocusedCaretTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    setCaretVisible (false);
}
