#pragma once

#include <JuceHeader.h>

#include <functional>

// A drag handle that resizes another component from one of its edges. The
// handle never owns its target; once the target is gone it does nothing.
class ResizableEdgeComponentFlex : public juce::Component
{
public:
    enum Edge
    {
        leftEdge = 0,
        rightEdge = 1,
        topEdge = 2,
        bottomEdge = 3
    };

    ResizableEdgeComponentFlex (juce::Component* targetComponent,
                                juce::ComponentBoundsConstrainer* boundsConstrainer,
                                int whichEdge);
    ~ResizableEdgeComponentFlex() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onResized;
    std::function<void()> onDoubleClick;

private:
    juce::WeakReference<juce::Component> target;
    juce::ComponentBoundsConstrainer* constrainer;
    juce::Rectangle<int> boundsAtPress;
    int edge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizableEdgeComponentFlex)
};
