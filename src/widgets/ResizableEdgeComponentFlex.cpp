/*
 * Resizes a target component from one of its edges. mouseDown records the target's bounds, and
 * each drag rebuilds the bounds from that record plus the total mouse offset. The result goes to
 * the constrainer if there is one, otherwise to the target's positioner, otherwise to setBounds. A
 * constrainer is told when the resize starts and ends. mouseDown and mouseDrag do nothing once the
 * weak reference to the target has cleared.
 */
#include "widgets/ResizableEdgeComponentFlex.h"

ResizableEdgeComponentFlex::ResizableEdgeComponentFlex (juce::Component* targetComponent,
                                                        juce::ComponentBoundsConstrainer* boundsConstrainer,
                                                        int whichEdge)
    : target (targetComponent),
      constrainer (boundsConstrainer),
      edge (whichEdge)
{
    setRepaintsOnMouseActivity (true);
    // Left and right edges get the horizontal cursor; any other value, including an unknown one,
    // gets the vertical cursor.
    setMouseCursor (edge == leftEdge || edge == rightEdge ? juce::MouseCursor::LeftRightResizeCursor
                                                          : juce::MouseCursor::UpDownResizeCursor);
}

ResizableEdgeComponentFlex::~ResizableEdgeComponentFlex() = default;

void ResizableEdgeComponentFlex::mouseDown (const juce::MouseEvent&)
{
    auto* t = target.get();

    if (t == nullptr)
        return;

    boundsAtPress = t->getBounds();

    // resizeStart comes before any setBoundsForComponent call of this drag, so the constrainer can
    // prepare for the resize.
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void ResizableEdgeComponentFlex::mouseDrag (const juce::MouseEvent& e)
{
    auto* t = target.get();

    if (t == nullptr)
        return;

    // Always measured from the press, so the result does not depend on how many
    // drag steps arrive.
    const int dx = e.getDistanceFromDragStartX();
    const int dy = e.getDistanceFromDragStartY();
    auto bounds = t->getBounds();

    switch (edge)
    {
        case leftEdge:
        {
            // The left edge stops at the original right edge, so the right side stays put. For
            // example, x 100, width 50 and dx +80 give a left of 150 and a width of 0.
            const int newLeft = juce::jmin (boundsAtPress.getRight(), boundsAtPress.getX() + dx);
            bounds.setX (newLeft);
            bounds.setWidth (juce::jmax (0, boundsAtPress.getRight() - newLeft));
            break;
        }

        case rightEdge:
            // Dragging left past the start clamps the width to 0; the left side does not move.
            bounds.setWidth (juce::jmax (0, boundsAtPress.getWidth() + dx));
            break;

        case topEdge:
        {
            // Works like the left edge, but vertically: the bottom stays where it was at the
            // press.
            const int newTop = juce::jmin (boundsAtPress.getBottom(), boundsAtPress.getY() + dy);
            bounds.setY (newTop);
            bounds.setHeight (juce::jmax (0, boundsAtPress.getBottom() - newTop));
            break;
        }

        case bottomEdge:
            bounds.setHeight (juce::jmax (0, boundsAtPress.getHeight() + dy));
            break;

        // For an unknown edge value the bounds stay as they are, but they are still applied and
        // onResized still fires.
        default:
            break;
    }

    if (constrainer != nullptr)
    {
        // The flags tell the constrainer which side is being dragged, so that side is the one it
        // adjusts when limiting the size.
        constrainer->setBoundsForComponent (t, bounds,
                                            edge == topEdge, edge == leftEdge,
                                            edge == bottomEdge, edge == rightEdge);
    }
    else if (auto* targetPositioner = t->getPositioner())
    {
        targetPositioner->applyNewBounds (bounds);
    }
    else
    {
        t->setBounds (bounds);
    }

    // This fires after every drag step, even when the bounds did not change.
    if (onResized)
        onResized();
}

void ResizableEdgeComponentFlex::mouseUp (const juce::MouseEvent&)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();
}

void ResizableEdgeComponentFlex::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void ResizableEdgeComponentFlex::paint (juce::Graphics& g)
{
    // The bar is drawn vertical for left and right edges, and highlighted while hovered and while
    // pressed.
    getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(),
                                                      edge == leftEdge || edge == rightEdge,
                                                      isMouseOver(), isMouseButtonDown());
}
