#pragma once

#include <JuceHeader.h>

#include <functional>

// Turns the system's request to end the program (SIGTERM, as a session ends or
// `kill` asks) into a call on the message thread, so it is answered like any
// other quit request. One at a time per process.
class TerminationRequest
{
public:
    explicit TerminationRequest (std::function<void()> onRequest);
    ~TerminationRequest();

private:
    std::function<void()> onRequest;
    int pipeEnds[2] = { -1, -1 };
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (TerminationRequest)
};
