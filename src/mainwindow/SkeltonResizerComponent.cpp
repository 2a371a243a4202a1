/*
 * A narrow handle that flips the document's shrinkModCtrl flag by drag or double click, tells
 * HeaderWidthChanged listeners, then marks the document modified. It paints a resizer bar only
 * while the mouse is over it.
 */
#include "mainwindow/SkeltonResizerComponent.h"

#include "model/TempelloDocument.h"

SkeltonResizerComponent::SkeltonResizerComponent (TempelloDocument& doc)
    : document (doc)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

SkeltonResizerComponent::~SkeltonResizerComponent() = default;

void SkeltonResizerComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SkeltonResizerComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void SkeltonResizerComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from where the drag started, so moving on past the opposite
    // threshold in the same drag switches back.
    const auto dx = juce::roundToInt (e.position.x - e.mouseDownPosition.x);

    // For example, a narrow header dragged 11 px right gives dx 11, so it widens. A wide header
    // needs dx of -11 or less before it narrows.
    if (document.shrinkModCtrl && dx >= switchDistance)
        setNarrow (false);
    else if (! document.shrinkModCtrl && dx <= -switchDistance)
        setNarrow (true);
}

void SkeltonResizerComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // A double click always switches to the other width, whatever the drag state.
    setNarrow (! document.shrinkModCtrl);
}

void SkeltonResizerComponent::setNarrow (bool narrow)
{
    document.shrinkModCtrl = narrow;
    document.notifyListeners (DocInfoUpdateListener::HeaderWidthChanged);
    document.touch();
}

void SkeltonResizerComponent::paint (juce::Graphics& g)
{
    // isMouseButtonDown gives the bar its pressed look during a drag.
    if (hovered)
        getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(), true, true,
                                                          isMouseButtonDown());
}
