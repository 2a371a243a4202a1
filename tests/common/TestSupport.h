#pragma once

#include <JuceHeader.h>

namespace testsupport
{
    // The temporary folder that stands in for the user's home during a test run.
    juce::File getTestHome();

    // Where tests may write pictures for a reviewer (PULSEWRIGHT_TEST_IMAGES), or an
    // invalid file when no one asked for them.
    juce::File getImageOutputFolder();

    // Writes the image as PNG into the image folder when one was asked for.
    void saveImageIfRequested (const juce::Image& image, const juce::String& name);

    // From here on a failed framework assertion (debug builds) fails the running
    // test, on whatever thread it fires. The test runner installs it around the run.
    void installAssertionFailureHandler();
    void removeAssertionFailureHandler();

    // For a test that provokes an assertion on purpose: while it lives, assertions
    // are counted instead of failing the test.
    class ScopedExpectedAssertions
    {
    public:
        ScopedExpectedAssertions();
        ~ScopedExpectedAssertions();

        int count() const;

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedExpectedAssertions)
    };
}
