// Runs the document benchmarks, then the memory probe and the track rendering
// suite as separate processes, and prints every figure against its budget.
//
//   pulsewright_bench_document [Google Benchmark flags]
//
// With --benchmark_filter only the chosen benchmarks run and the other
// processes are skipped.

#include "AllocationCounter.h"
#include "BenchEnvironment.h"
#include "DocumentBench.h"
#include "FigureTable.h"
#include "HeavyDocument.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace
{
    juce::File sibling (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    }

    // Runs a program and returns what it wrote to its standard output, or an
    // empty string when it could not run or failed.
    juce::String runAndCapture (const juce::StringArray& command, int timeoutMs)
    {
        juce::ChildProcess child;

        if (! child.start (command, juce::ChildProcess::wantStdOut))
            return {};

        auto output = child.readAllProcessOutput();

        if (! child.waitForProcessToFinish (timeoutMs) || child.getExitCode() != 0)
            return {};

        return output;
    }

    void measureMemory()
    {
        const auto probe = sibling ("pulsewright_bench_memory");
        const auto file = documentbench::heavyFile();

        if (! probe.existsAsFile() || file == juce::File())
            return;

        // A process of its own, so that its peak holds nothing but the framework,
        // a new document and the loaded file.
        const auto text = runAndCapture ({ probe.getFullPathName(), file.getFullPathName() }, 600000);
        std::map<juce::String, double> values;

        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const auto key = line.upToFirstOccurrenceOf (" ", false, false);
            const auto value = line.fromFirstOccurrenceOf (" ", false, false);

            if (key.isNotEmpty() && value.isNotEmpty())
                values[key] = value.getDoubleValue();
        }

        const auto tracks = values["tracks"];

        if (! (tracks > 0.0) || values.count ("peak_kb") == 0)
        {
            std::fprintf (stderr, "The memory probe gave no figures:\n%s\n", text.toRawUTF8());
            return;
        }

        auto row = [tracks] (const juce::String& name, double kilobytes)
        {
            Figure f;
            f.name = name;
            f.budget = "-";
            f.measured = juce::String (kilobytes / 1024.0 / tracks, 2) + " MiB/track";
            f.ratio = "-";
            return f;
        };

        FigureTable::get().set (figurekeys::memoryPeak,
                                row ("Peak RSS growth loading the heavy document (peak "
                                         + juce::String (juce::roundToInt (values["peak_kb"] / 1024.0)) + " MiB)",
                                     values["peak_kb"] - values["baseline_peak_kb"]));
        FigureTable::get().set (figurekeys::memoryResident,
                                row ("Resident memory of the heavy document once loaded",
                                     values["rss_kb"] - values["baseline_rss_kb"]));
    }

    void measureTrackRenderSuite()
    {
        const auto suite = sibling ("pulsewright_bench");

        if (! suite.existsAsFile())
            return;

        const auto json = juce::JSON::parse (runAndCapture ({ suite.getFullPathName(), "--benchmark_format=json" }, 600000));

        if (auto* list = json["benchmarks"].getArray())
        {
            for (const auto& run : *list)
            {
                const auto name = run["name"].toString();
                auto seconds = (double) run["real_time"];
                const auto unit = run["time_unit"].toString();

                seconds *= unit == "ns" ? 1.0e-9 : unit == "us" ? 1.0e-6 : unit == "ms" ? 1.0e-3 : 1.0;

                if (name == "TrackFullRender")
                    FigureTable::get().set (figurekeys::trackBenchFull,
                                            FigureTable::timeAgainstBudget ("TrackFullRender (1,000 notes, pulsewright_bench)",
                                                                            seconds, 1.0e-3, 1.0));
                else if (name == "TrackRefreshRender")
                    FigureTable::get().set (figurekeys::trackBenchRefresh,
                                            FigureTable::timeAgainstBudget ("TrackRefreshRender (1,000 notes, pulsewright_bench)",
                                                                            seconds, 1.0e-3, 0.0));
            }
        }
    }

    bool hasFilter (int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp (argv[i], "--benchmark_filter", 18) == 0)
                return true;

        return false;
    }
}

int main (int argc, char** argv)
{
    const bool filtered = hasFilter (argc, argv);

    alloccount::prepare();

    int missed = 0;

    {
        BenchEnvironment environment;
        documentbench::setScratchFolder (environment.getScratchFolder());

        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        benchmark::RunSpecifiedBenchmarks();

        if (! filtered)
        {
            measureMemory();
            measureTrackRenderSuite();
        }

        documentbench::releaseHeavyDocument();
        benchmark::Shutdown();

        std::printf ("\nHeavy document: %d patterns x %d tracks, %d beats at %d steps per beat, "
                     "%d song entries, %.0f bpm\n\n",
                     heavydoc::numPatterns, heavydoc::tracksPerPattern, heavydoc::beatsPerPattern,
                     heavydoc::stepsPerBeat, heavydoc::numSongEntries, heavydoc::tempo);

        missed = FigureTable::get().print();

        if (alloccount::numTraces() > 0)
        {
            std::fflush (stdout);
            std::printf ("\nWhere the first real-time allocations came from:\n");
            std::fflush (stdout);
            alloccount::printTraces (STDOUT_FILENO);
        }
    }

    if (missed > 0)
        std::printf ("\n%d target%s missed.\n", missed, missed == 1 ? "" : "s");

    return 0;
}
