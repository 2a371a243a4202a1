// Loads a document file and reports how much memory that took, as lines of
// "name value" (kilobytes). Runs as a process of its own so that nothing else
// lives in the memory it measures.
//
//   pulsewright_bench_memory <file.sng>

#include "BenchEnvironment.h"

#include "model/Pattern.h"
#include "model/TempelloDocument.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <file.sng>\n", argv[0]);
        return 2;
    }

    const auto path = juce::String::fromUTF8 (argv[1]);
    BenchEnvironment environment;

    TempelloDocument document (false);

    // The baseline: the framework and a new document, before the file is read.
    const auto baselinePeak = readProcStatusKb ("VmHWM");
    const auto baselineResident = readProcStatusKb ("VmRSS");

    auto in = juce::File (path).createInputStream();

    if (in == nullptr || ! document.importFromXML (*in))
    {
        std::fprintf (stderr, "could not load %s\n", argv[1]);
        return 1;
    }

    in.reset();

    int tracks = 0;
    for (const auto& pattern : document.patterns)
        tracks += (int) pattern->tracks.size();

    std::printf ("tracks %d\n", tracks);
    std::printf ("baseline_peak_kb %lld\n", (long long) baselinePeak);
    std::printf ("baseline_rss_kb %lld\n", (long long) baselineResident);
    std::printf ("peak_kb %lld\n", (long long) readProcStatusKb ("VmHWM"));
    std::printf ("rss_kb %lld\n", (long long) readProcStatusKb ("VmRSS"));
    std::fflush (stdout);
    return 0;
}
