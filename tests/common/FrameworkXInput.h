#pragma once

// Pointer input and exposes for one of this process's windows, sent through the X
// server on the framework's own connection, and a round trip on it (WindowEventBacklog
// counts what that leaves in the X library's queue): for tests of
// what the framework does with input that arrives at an awkward moment. Kept
// apart from the tests' sources (the X headers' macros clash with other code);
// on other platforms nothing is sent and available() is false.

#include <JuceHeader.h>

namespace frameworkx
{
    // Whether the framework talks to an X display in this process.
    bool available();

    // Sends the left button's release at the point of the component (in its own
    // coordinates) to the component's window, as the server delivers real input;
    // false when the component has no window.
    bool sendRelease (juce::Component& component, juce::Point<int> local);

    // Sends the window an expose of the component's area, as the server sends one
    // when something that covered it goes; false when the component has no window.
    bool sendExpose (juce::Component& component);

    // A round trip on the framework's connection, made outside the framework's
    // reading of it: what the server sent before the reply is then in the X
    // library's queue and no longer waiting on the connection.
    void roundTrip();
}
