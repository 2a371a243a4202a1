// One libFuzzer harness; PULSEWRIGHT_FUZZ_HARNESS names the reader it feeds
// (see FuzzTargets.h). The process plays the program's message thread: the
// framework is brought up once, with HOME in a private temporary folder so the
// settings, log and backup files the readers touch never reach a real user's.

#include "FuzzTargets.h"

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto problem = entry (*context, data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "\n==== %s reader: %s\n", PULSEWRIGHT_FUZZ_HARNESS, problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
