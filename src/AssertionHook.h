#pragma once

// Included ahead of every translation unit of the shared library in debug builds
// (see cmake/PulsewrightCore.cmake), the framework's own sources among them.
//
// The framework only logs a failed assertion and carries on, so a run that hits one
// looks like a pass. With a handler installed (the test runner installs one) every
// failed assertion is reported as well; without one nothing changes.

namespace pulsewright
{
    using AssertionHandler = void (*) (const char* file, int line);

    inline AssertionHandler assertionHandler = nullptr;

    inline void reportAssertion (const char* file, int line) noexcept
    {
        if (auto handler = assertionHandler)
            handler (file, line);
    }
}

#define PULSEWRIGHT_ASSERTION_HOOK 1
#define JUCE_LOG_CURRENT_ASSERTION  juce::logAssertion (__FILE__, __LINE__); ::pulsewright::reportAssertion (__FILE__, __LINE__);
