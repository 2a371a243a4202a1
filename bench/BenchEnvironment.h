#pragma once

// What every benchmark process sets up first: a private home folder (nothing a
// benchmark does may reach the real user's settings, logs or documents) and the
// framework's message manager, which the document needs.

#include <JuceHeader.h>

#include <memory>
#include <string>

class BenchEnvironment
{
public:
    BenchEnvironment();
    ~BenchEnvironment();

    // A scratch folder inside the private home, for files the benchmarks write.
    juce::File getScratchFolder() const;

private:
    std::string home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;

    JUCE_DECLARE_NON_COPYABLE (BenchEnvironment)
};

// The kilobyte figures of /proc/self/status (VmHWM, VmRSS, ...); -1 when missing.
juce::int64 readProcStatusKb (const char* field);
