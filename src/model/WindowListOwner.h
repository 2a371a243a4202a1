#pragma once

#include <JuceHeader.h>

#include <vector>

// Owns a list of windows and deletes them, in list order, when the owner goes.
// Tracks and track panels keep the floating editor windows that belong to them here.
class WindowListOwner
{
public:
    WindowListOwner() = default;

    ~WindowListOwner()
    {
        for (auto* window : windows)
            delete window;
    }

    WindowListOwner (const WindowListOwner&) = delete;
    WindowListOwner& operator= (const WindowListOwner&) = delete;

    // Owned; deleted in list order by the destructor.
    std::vector<juce::Component*> windows;
};
