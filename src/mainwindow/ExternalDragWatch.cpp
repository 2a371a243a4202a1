#include "mainwindow/ExternalDragWatch.h"

#include "mainwindow/WindowEventBacklog.h"

ExternalDragWatch::~ExternalDragWatch()
{
    stopTimer();
}

void ExternalDragWatch::dragStarted (juce::Component& sourceComponent)
{
    source = &sourceComponent;
    startTimer (intervalMs);
}

void ExternalDragWatch::dragEnded()
{
    stopTimer();
    source = nullptr;
}

void ExternalDragWatch::timerCallback()
{
    check();
}

void ExternalDragWatch::check()
{
    auto* component = source.getComponent();

    if (component == nullptr || component->getPeer() == nullptr)
    {
        dragEnded();
        return;
    }

    // Input that waits unseen in the X library's queue is handed to the
    // framework now; the look after this one decides.
    if (WindowEventBacklog::dispatchQueued())
        return;

    // The release has been handled, and the pointer let go with it: what the
    // drag still waits for (the drop's answer) is handled with the program's next
    // input at the latest.
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        dragEnded();
}
