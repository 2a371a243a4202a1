#include "mainwindow/TooltipPresence.h"

TooltipPresence::TooltipPresence (juce::Component& editorToWatch, int restMsToUse)
    : editor (editorToWatch), restMs (restMsToUse)
{
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    ensureWindow();
}

TooltipPresence::~TooltipPresence()
{
    stopTimer();
    cancelPendingUpdate();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
}

void TooltipPresence::ensureWindow()
{
    if (! window.has_value())
        window.emplace (nullptr, delayMs);

    startTimer (restMs);
}

void TooltipPresence::mouseEnter (const juce::MouseEvent&)
{
    ensureWindow();
}

void TooltipPresence::mouseMove (const juce::MouseEvent&)
{
    ensureWindow();
}

void TooltipPresence::mouseUp (const juce::MouseEvent&)
{
    ensureWindow();
}

void TooltipPresence::timerCallback()
{
    // The pointer has rested: the window goes, unless another window of the
    // program shows (its tips come through this one too) or a button is held.
    stopTimer();

    if (window.has_value() && ! anotherWindowShown()
        && ! juce::Desktop::getInstance().getMainMouseSource().isDragging())
        window.reset();
}

void TooltipPresence::mouseExit (const juce::MouseEvent&)
{
    // Moving from one of the editor's components to the next leaves one before it
    // enters the other: decided once the move is over.
    triggerAsyncUpdate();
}

void TooltipPresence::globalFocusChanged (juce::Component*)
{
    triggerAsyncUpdate();
}

void TooltipPresence::handleAsyncUpdate()
{
    settle();
}

void TooltipPresence::settle()
{
    if (window.has_value() && ! editor.isMouseOverOrDragging (true) && ! anotherWindowShown())
    {
        stopTimer();
        window.reset();
    }
}

bool TooltipPresence::anotherWindowShown() const
{
    const auto* own = editor.getTopLevelComponent();
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c != nullptr && c != own && c->isVisible() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            return true;
    }

    return false;
}
