#pragma once

#include <JuceHeader.h>

// Keeps the button's release reaching the program while a drag of a file out of
// one of its windows holds the pointer. Message thread.
//
// On X11 the framework's outgoing drag grabs the pointer for button motion and
// release only, and the framework takes in X input only when its connection has
// new data to read. A request with a reply made anywhere else (the tooltip window
// asking where the pointer is, a window taking in its finished draws) reads the
// input that came before the reply into the X library's queue, where the
// framework does not see it until more data arrives. With the pointer grabbed
// and the button up, none comes: a release read that way leaves the drag
// hanging, with no drop and the pointer held, until the next key or click.
//
// While the button is held after a drag began, this looks at that queue a few
// times a second and, when input waits there unseen, has the framework dispatch
// it as it would on new data (the same hand-over that brings in the expose of a
// closed window, see WindowEventBacklog).
class ExternalDragWatch : private juce::Timer
{
public:
    static constexpr int intervalMs = 40;

    ExternalDragWatch() = default;
    ~ExternalDragWatch() override;

    // A drag from the component's window began.
    void dragStarted (juce::Component& source);

    // The drag ended (the framework's completion callback).
    void dragEnded();

    bool isWatching() const noexcept    { return isTimerRunning(); }

    // One look, as the timer takes it: wakes the framework when input waits
    // unseen, and stops once the framework has seen every button go up.
    void check();

private:
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalDragWatch)
};
