// Loads a document file in a process of its own and reports what a user waits
// for and how much memory that took, as lines of "name value" (kilobytes and
// seconds): the first load in a fresh process (nothing of the program warmed
// up yet), and with --reload a second load of the same file into the open
// document, as opening it again does.
//
//   pulsewright_bench_memory <file.sng> [--reload]

#include "BenchEnvironment.h"

#include "model/Pattern.h"
#include "model/Track.h"
#include "model/TempelloDocument.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
    bool load (TempelloDocument& document, const juce::String& path, double& seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = document.loadFromFile (path);
        seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        return loaded;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp (argv[2], "--reload") != 0))
    {
        std::fprintf (stderr, "usage: %s <file.sng> [--reload]\n", argv[0]);
        return 2;
    }

    const auto path = juce::String::fromUTF8 (argv[1]);
    const bool reload = argc == 3;
    BenchEnvironment environment;

    TempelloDocument document (false);

    // The baseline: the framework and a new document, before the file is read.
    const auto baselinePeak = readProcStatusKb ("VmHWM");
    const auto baselineResident = readProcStatusKb ("VmRSS");

    double seconds = 0.0;

    if (! load (document, path, seconds))
    {
        std::fprintf (stderr, "could not load %s\n", argv[1]);
        return 1;
    }

    int tracks = 0;
    juce::int64 notes = 0, subNotes = 0, steps = 0;

    for (const auto& pattern : document.patterns)
    {
        tracks += (int) pattern->tracks.size();

        for (const auto& track : pattern->tracks)
        {
            notes += (juce::int64) track->grid.numCells();
            subNotes += (juce::int64) track->finalNoteEvents.size();
            steps += track->getNumSteps();
        }
    }

    std::printf ("tracks %d\n", tracks);
    std::printf ("notes %lld\n", (long long) notes);
    std::printf ("subnotes %lld\n", (long long) subNotes);
    std::printf ("steps %lld\n", (long long) steps);
    std::printf ("baseline_peak_kb %lld\n", (long long) baselinePeak);
    std::printf ("baseline_rss_kb %lld\n", (long long) baselineResident);
    std::printf ("load_seconds %.6f\n", seconds);
    std::printf ("peak_kb %lld\n", (long long) readProcStatusKb ("VmHWM"));
    std::printf ("rss_kb %lld\n", (long long) readProcStatusKb ("VmRSS"));

    if (reload)
    {
        if (! load (document, path, seconds))
        {
            std::fprintf (stderr, "could not load %s again\n", argv[1]);
            return 1;
        }

        std::printf ("reload_seconds %.6f\n", seconds);
        std::printf ("reload_peak_kb %lld\n", (long long) readProcStatusKb ("VmHWM"));
        std::printf ("reload_rss_kb %lld\n", (long long) readProcStatusKb ("VmRSS"));
    }

    std::fflush (stdout);
    return 0;
}
