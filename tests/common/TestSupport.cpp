/*
 * Gives the test run its home folder and optional image output. It also turns framework assertions
 * into test failures, unless a ScopedExpectedAssertions is alive, in which case they are only
 * counted. The scope depth and the count are atomics, so an assertion on any thread sees the
 * current scope state.
 */
#include "common/TestSupport.h"

namespace testsupport
{
    juce::File getTestHome()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    juce::File getImageOutputFolder()
    {
        auto path = juce::SystemStats::getEnvironmentVariable ("PULSEWRIGHT_TEST_IMAGES", {});
        // An unset or relative path turns image output off.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return {};
        return juce::File (path);
    }

    void saveImageIfRequested (const juce::Image& image, const juce::String& name)
    {
        auto folder = getImageOutputFolder();
        if (folder == juce::File())
            return;

        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        // FileOutputStream appends to an existing file, so any older picture is removed first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
        {
            juce::PNGImageFormat png;
            png.writeImageToStream (image, out);
        }
    }
}

#include <gtest/gtest.h>
#include <atomic>

namespace testsupport
{
    namespace
    {
        std::atomic<int> expectedAssertionScopes { 0 };
        std::atomic<int> expectedAssertionCount { 0 };

        void failOnAssertion (const char* file, int line)
        {
            // While any expected-assertions scope is open, the assertion is counted and the test
            // goes on.
            if (expectedAssertionScopes.load() > 0)
            {
                ++expectedAssertionCount;
                return;
            }

            ADD_FAILURE_AT (file, line) << "framework assertion failed";
        }
    }

    void installAssertionFailureHandler()
    {
       #ifdef PULSEWRIGHT_ASSERTION_HOOK
        pulsewright::assertionHandler = failOnAssertion;
       #endif
    }

    void removeAssertionFailureHandler()
    {
       #ifdef PULSEWRIGHT_ASSERTION_HOOK
        pulsewright::assertionHandler = nullptr;
       #endif
    }

    ScopedExpectedAssertions::ScopedExpectedAssertions()
    {
        // Only the outermost scope resets the count, so nested scopes share one tally. For
        // example, two nested scopes and three assertions give a count of 3 in both.
        if (expectedAssertionScopes++ == 0)
            expectedAssertionCount = 0;
    }

    ScopedExpectedAssertions::~ScopedExpectedAssertions()   { --expectedAssertionScopes; }
    int ScopedExpectedAssertions::count() const              { return expectedAssertionCount.load(); }
}
