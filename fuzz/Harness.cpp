// One libFuzzer harness; PULSEWRIGHT_FUZZ_HARNESS names the reader it feeds
// (see FuzzTargets.h). The process plays the program's message thread: the
// framework is brought up once, with HOME in a private temporary folder so the
// settings, log and backup files the readers touch never reach a real user's.

#include "FuzzTargets.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    std::string temporaryHome;
    juce::ScopedJuceInitialiser_GUI* framework = nullptr;
    fuzztargets::Context* context = nullptr;
    fuzztargets::Entry entry = nullptr;

    void removeTemporaryHome()
    {
        if (! temporaryHome.empty())
            juce::File (temporaryHome).deleteRecursively();
    }

    // Set while an input is being read.
    std::atomic<bool> readingInput { false };

   #ifdef PULSEWRIGHT_ASSERTION_HOOK
    // An input that reaches one of the framework's assertions is a finding: a
    // debug build of the program would stop on it. Outside an input nothing
    // counts: the framework and the context are left to the process's end on
    // purpose, and its leak counters say so as it exits.
    void stopAtAssertion (const char* file, int line)
    {
        if (! readingInput.load())
            return;

        std::fprintf (stderr, "\n==== %s reader: framework assertion failed at %s:%d\n", PULSEWRIGHT_FUZZ_HARNESS, file, line);
        std::abort();
    }
   #endif
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    char pattern[] = "/tmp/pulsewright-fuzz-home-XXXXXX";

    if (auto* made = ::mkdtemp (pattern))
        temporaryHome = made;
    else
        std::abort();

    ::setenv ("HOME", temporaryHome.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (temporaryHome + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (temporaryHome + "/.local/share").c_str(), 1);
    std::atexit (removeTemporaryHome);

    // Lives until the process ends: the harness never returns to a point where
    // tearing the framework down would be safe to measure.
    framework = new juce::ScopedJuceInitialiser_GUI();

    entry = fuzztargets::findEntry (PULSEWRIGHT_FUZZ_HARNESS);

    if (entry == nullptr)
        std::abort();

    context = new fuzztargets::Context();

   #ifdef PULSEWRIGHT_ASSERTION_HOOK
    pulsewright::assertionHandler = stopAtAssertion;
   #else
    #error "The harnesses are built in debug mode, where the framework's assertions can be counted"
   #endif

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    readingInput = true;
    const auto problem = entry (*context, data, size);
    readingInput = false;

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "\n==== %s reader: %s\n", PULSEWRIGHT_FUZZ_HARNESS, problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
