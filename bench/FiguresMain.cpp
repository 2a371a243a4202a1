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

#include "model/NoteGrid.h"
#include "model/NoteNumberSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <unistd.h>

namespace
{
    // Resolves a helper program by name in the folder of the running executable, so the probes and
    // the suite are found beside this binary wherever it was started from.
    juce::File sibling (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    }

    // Runs a program and returns what it wrote to its standard output, or an
    // empty string when it could not run or failed.
    juce::String runAndCapture (const juce::StringArray& command, int timeoutMs)
    {
        juce::ChildProcess child;

        // A program that cannot start, ends with a nonzero exit code or outlasts timeoutMs all
        // give the same empty string, so callers cannot tell these failures apart.
        if (! child.start (command, juce::ChildProcess::wantStdOut))
            return {};

        // Reads until the child's output ends, so the wait below mostly just collects the exit
        // code; whatever was read is dropped if that wait fails.
        auto output = child.readAllProcessOutput();

        if (! child.waitForProcessToFinish (timeoutMs) || child.getExitCode() != 0)
            return {};

        return output;
    }

    using ProbeValues = std::map<juce::String, double>;

    // Runs the memory probe on a file in a process of its own, so that its
    // figures hold nothing but the framework, a new document and the file.
    bool runProbe (const juce::File& file, bool reload, ProbeValues& values)
    {
        const auto probe = sibling ("pulsewright_bench_memory");

        // With no probe program beside this one, or no file to load, nothing runs and the caller
        // records none of the figures that need this probe.
        if (! probe.existsAsFile() || file == juce::File())
            return false;

        juce::StringArray command { probe.getFullPathName(), file.getFullPathName() };

        if (reload)
            command.add ("--reload");

        // Allows the probe up to 600,000 ms, ten minutes, for one load.
        const auto text = runAndCapture (command, 600000);
        // Callers reuse one map across runs, so it is cleared first; keys from an earlier run
        // cannot survive into this one.
        values.clear();

        // Each output line is a key, a space and a number: "peak_kb 51234" stores 51234 under
        // "peak_kb". A line with no space yields an empty value and is skipped.
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const auto key = line.upToFirstOccurrenceOf (" ", false, false);
            const auto value = line.fromFirstOccurrenceOf (" ", false, false);

            if (key.isNotEmpty() && value.isNotEmpty())
                values[key] = value.getDoubleValue();
        }

        // operator[] inserts 0 for a missing "tracks", so a probe that reports no tracks fails
        // here. The reload peak is required only when a reload was asked for.
        if (! (values["tracks"] > 0.0) || values.count ("peak_kb") == 0 || (reload && values.count ("reload_peak_kb") == 0))
        {
            std::fprintf (stderr, "The memory probe gave no figures:\n%s\n", text.toRawUTF8());
            return false;
        }

        return true;
    }

    // Converts kilobytes to MiB and sets the target at the whole budget: 30,720 kB is 30.0 MiB,
    // which against 40 MiB gives 75.0 % and is met.
    Figure memoryAgainstBudget (const juce::String& name, double kilobytes, double budgetMiB)
    {
        const auto mib = kilobytes / 1024.0;

        Figure f;
        f.name = name;
        f.budget = juce::String (budgetMiB, 0) + " MiB";
        f.measured = juce::String (mib, 1) + " MiB";
        f.ratio = juce::String (mib / budgetMiB * 100.0, 1) + " %";
        f.target = "<= 100 %";
        f.verdict = mib <= budgetMiB ? Figure::Verdict::met : Figure::Verdict::missed;
        return f;
    }

    void measureMemory()
    {
        const auto file = documentbench::heavyFile();
        ProbeValues values;

        // The first load in a fresh process is what a user waits for; three
        // processes, the median of their times.
        std::vector<double> loadSeconds, resident, firstPeak;

        // Any failed probe run returns before a figure is set, so the memory rows are all missing
        // rather than partly filled.
        for (int i = 0; i < 3; ++i)
        {
            if (! runProbe (file, false, values))
                return;

            loadSeconds.push_back (values["load_seconds"]);
            // Both figures are differences against the probe's own baseline values, so they
            // measure the growth from loading rather than the process's starting size.
            resident.push_back (values["rss_kb"] - values["baseline_rss_kb"]);
            firstPeak.push_back (values["peak_kb"] - values["baseline_peak_kb"]);
        }

        auto& table = FigureTable::get();
        // A budget of 0.3 s with a target share of 1.0: the median must fit inside the whole
        // budget. The median of three runs is the middle one.
        table.set (figurekeys::loadCold,
                   FigureTable::timeAgainstBudget ("Load heavy document, first load in a fresh process (median of 3 processes)",
                                                   documentbench::percentile (loadSeconds, 0.5), 0.3, 1.0));
        table.set (figurekeys::memoryResident,
                   memoryAgainstBudget ("Resident memory of the heavy document once loaded",
                                        documentbench::percentile (resident, 0.5), 40.0));

        // What the notes and steps cost: the structures, and everything the
        // loaded document holds shared out over its notes.
        const auto notes = values["notes"], subNotes = values["subnotes"], steps = values["steps"];

        // Guards the per-note divisions below; a probe that reports no notes or steps leaves these
        // three rows out.
        if (notes > 0.0 && steps > 0.0)
        {
            const auto bytesRow = [] (const juce::String& name, double bytes)
            {
                Figure f;
                f.name = name;
                f.budget = "-";
                f.measured = juce::String (bytes, 0) + " B";
                f.ratio = "-";
                return f;
            };

            // The row's measured value is the grid cell's size. Its name also shares the whole
            // document's resident memory out per note: 20,480 KiB over 100,000 notes is about 210
            // B.
            table.set (figurekeys::memoryPerNote,
                       bytesRow ("Memory per note: its cell (" + juce::String ((int) sizeof (NoteEvent))
                                     + " B) and list entry; all the loaded document, per note: "
                                     + juce::String (juce::roundToInt (documentbench::percentile (resident, 0.5) * 1024.0 / notes))
                                     + " B (" + juce::String ((juce::int64) notes) + " notes)",
                                 (double) NoteGrid::bytesPerCell()));
            // Estimates a map node as its value plus four pointer-sized words for the key and tree
            // links and one for the allocator; on a 64-bit build that is the value's size plus 40
            // B.
            table.set (figurekeys::memoryPerSubNote,
                       bytesRow ("Memory per rendered sub-note: event (" + juce::String ((int) sizeof (FinalNoteEvent))
                                     + " B), key, tree links, allocator's word (" + juce::String (subNotes / notes, 2)
                                     + " per note)",
                                 (double) (sizeof (FinalNoteEventMap::value_type) + 4 * sizeof (void*) + sizeof (void*))));
            table.set (figurekeys::memoryPerStep,
                       bytesRow ("Memory per step: the bits of its note set (" + juce::String ((juce::int64) steps) + " steps)",
                                 (double) sizeof (NoteNumberSet)));
        }

        // Built with the usual helper for its formatting, then stripped of its target and verdict,
        // so the first-load peak is shown without a pass or fail.
        auto peakRow = memoryAgainstBudget ("Peak memory during the first load", documentbench::percentile (firstPeak, 0.5), 128.0);
        peakRow.target = {};
        peakRow.verdict = Figure::Verdict::none;
        table.set (figurekeys::memoryFirstLoadPeak, peakRow);

        // A separate probe run that loads the file a second time while it is open; its peak is
        // measured against the probe's baseline peak.
        if (runProbe (file, true, values))
            table.set (figurekeys::memoryReloadPeak,
                       memoryAgainstBudget ("Peak memory loading it again while it is open",
                                            values["reload_peak_kb"] - values["baseline_peak_kb"], 128.0));

        // Many small tracks: what a track costs whatever it holds.
        const auto smallTracks = documentbench::smallTracksFile();

        // The row's name takes its track count from what the probe reports, not from a constant
        // here.
        if (runProbe (smallTracks, false, values))
            table.set (figurekeys::memorySmallTracks,
                       memoryAgainstBudget ("Resident memory of a document of " + juce::String ((int) values["tracks"])
                                                + " four-step tracks",
                                            values["rss_kb"] - values["baseline_rss_kb"], 200.0));
    }

    // A share of one core against a target share.
    Figure cpuAgainstCore (const juce::String& name, double percent, double targetPercent)
    {
        // The budget is one core, so a share of a core is already the ratio and is shown twice:
        // 0.75 % against a 1 % target is met.
        Figure f;
        f.name = name;
        f.budget = "1 core";
        f.measured = juce::String (percent, 2) + " %";
        f.ratio = f.measured;
        f.target = "<= " + juce::String (targetPercent, 0) + " %";
        f.verdict = percent <= targetPercent ? Figure::Verdict::met : Figure::Verdict::missed;
        return f;
    }

    // The built program itself with the heavy document open in pattern view and
    // then in song view, measured by the app probe from outside the process.
    void measureRunningApp()
    {
       #ifdef PULSEWRIGHT_APP_PROGRAM
        // Compiled only when PULSEWRIGHT_APP_PROGRAM is defined; otherwise this function does
        // nothing.
        const auto probe = sibling ("pulsewright_bench_app");
        const auto file = documentbench::heavyFile();

        if (! probe.existsAsFile() || file == juce::File())
            return;

        // The probe's output also when it fails: it then says why.
        juce::ChildProcess child;
        juce::String text;

        if (child.start (juce::StringArray { probe.getFullPathName(), PULSEWRIGHT_APP_PROGRAM, file.getFullPathName() },
                         juce::ChildProcess::wantStdOut))
        {
            text = child.readAllProcessOutput();
            // The result of the wait is not checked; whatever the probe wrote is parsed either
            // way.
            child.waitForProcessToFinish (600000);
        }

        ProbeValues values;

        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const auto key = line.upToFirstOccurrenceOf (" ", false, false);
            const auto value = line.fromFirstOccurrenceOf (" ", false, false);

            if (key.isNotEmpty() && value.isNotEmpty())
                values[key] = value.getDoubleValue();
        }

        // Only idle CPU and resident memory are required. Other keys read through operator[] and
        // come out as 0 when missing, including the track count in the labels.
        if (values.count ("idle_cpu_percent") == 0 || values.count ("rss_kb") == 0)
        {
            std::fprintf (stderr, "The app probe gave no figures:\n%s\n", text.toRawUTF8());
            return;
        }

        const auto shown = juce::String ((int) values["tracks_shown"]) + " tracks shown";
        auto& table = FigureTable::get();
        table.set (figurekeys::appIdleCpu,
                   cpuAgainstCore ("App CPU over 10 s, heavy document in pattern view (" + shown + "), idle",
                                   values["idle_cpu_percent"], 1.0));
        table.set (figurekeys::appPlayingCpu,
                   cpuAgainstCore ("App CPU over 10 s, heavy document in pattern view (" + shown + "), playing",
                                   values["playing_cpu_percent"], 5.0));

        // Song view, stopped: before the song played, and after it played on from
        // the shown pattern's entry into the next one.
        if (values.count ("song_idle_cpu_percent") != 0 && values.count ("after_song_idle_cpu_percent") != 0)
        {
            // The two song-view rows are set only if the probe reported both of them.
            table.set (figurekeys::appSongIdleCpu,
                       cpuAgainstCore ("App CPU over 10 s, heavy document in song view, stopped, idle",
                                       values["song_idle_cpu_percent"], 1.0));
            table.set (figurekeys::appAfterSongIdleCpu,
                       cpuAgainstCore ("App CPU over 10 s, song view, idle after the song played on from the shown pattern's entry and stopped",
                                       values["after_song_idle_cpu_percent"], 1.0));
        }

        // Takes rss_kb as it is, with no baseline subtracted, so the whole app process counts
        // against 150 MiB.
        table.set (figurekeys::appResident,
                   memoryAgainstBudget ("App resident memory with the heavy document open (framework and fonts included)",
                                        values["rss_kb"], 150.0));
       #endif
    }

    // The 1, 5 and 15 minute load averages.
    juce::String loadAverage()
    {
        // The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages; the rest
        // are dropped. A missing file gives an empty string.
        auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", {});
        fields.removeRange (3, fields.size());
        return fields.joinIntoString (" ");
    }

    void measureTrackRenderSuite()
    {
        const auto suite = sibling ("pulsewright_bench");

        if (! suite.existsAsFile())
            return;

        // A failed run captures an empty string, which parses to nothing. Then there is no
        // "benchmarks" array and no row is set.
        const auto json = juce::JSON::parse (runAndCapture ({ suite.getFullPathName(), "--benchmark_format=json" }, 600000));

        if (auto* list = json["benchmarks"].getArray())
        {
            for (const auto& run : *list)
            {
                const auto name = run["name"].toString();
                auto seconds = (double) run["real_time"];
                const auto unit = run["time_unit"].toString();

                // Brings real_time to seconds from its unit: 850 in "us" becomes 0.00085 s, 85 %
                // of the 1 ms budget. An unknown unit is taken as seconds.
                seconds *= unit == "ns" ? 1.0e-9 : unit == "us" ? 1.0e-6 : unit == "ms" ? 1.0e-3 : 1.0;

                // The full render is held to the whole budget. The refresh render's target share
                // of 0 gives it no target.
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

    // Compares only the first 18 characters, the length of "--benchmark_filter", so it matches the
    // flag with or without "=pattern".
    bool hasFilter (int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp (argv[i], "--benchmark_filter", 18) == 0)
                return true;

        return false;
    }

    // --benchmark_filter=RunningApp: the running app's figures alone.
    bool filterNamesRunningApp (int argc, char** argv)
    {
        // Only this exact argument counts; any other filter that happens to select the app gives
        // no app run.
        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], "--benchmark_filter=RunningApp") == 0)
                return true;

        return false;
    }
}

int main (int argc, char** argv)
{
    // Read before benchmark::Initialize, which removes the flags it recognises from argv.
    const bool filtered = hasFilter (argc, argv);
    const bool runningAppOnly = filterNamesRunningApp (argc, argv);

    alloccount::prepare();

    int missed = 0;
    // Taken before any benchmark runs, so the closing note can show how busy the machine was at
    // the start against the end.
    const auto loadAtStart = loadAverage();

    {
        // The block ends the environment's life before the final missed-target line and the
        // return.
        BenchEnvironment environment;
        documentbench::setScratchFolder (environment.getScratchFolder());

        benchmark::Initialize (&argc, argv);

        // An unrecognised argument stops the run with exit code 1 before any benchmark runs.
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        benchmark::RunSpecifiedBenchmarks();

        // A filtered run does only the chosen in-process benchmarks; the RunningApp filter is the
        // one case that still runs the app probe.
        if (! filtered)
        {
            measureMemory();
            measureTrackRenderSuite();
        }

        if (! filtered || runningAppOnly)
            measureRunningApp();

        documentbench::releaseHeavyDocument();
        benchmark::Shutdown();

        std::printf ("\nHeavy document: %d patterns x %d tracks, %d beats at %d steps per beat, "
                     "%d song entries, %.0f bpm\n\n",
                     heavydoc::numPatterns, heavydoc::tracksPerPattern, heavydoc::beatsPerPattern,
                     heavydoc::stepsPerBeat, heavydoc::numSongEntries, heavydoc::tempo);

        FigureTable::get().addNote ("Load average (1, 5, 15 min) when the run started: " + loadAtStart
                                    + "; when it ended: " + loadAverage() + " (" + juce::String (juce::SystemStats::getNumCpus())
                                    + " processors).");

        // The count of missed targets is only reported below; the program still returns 0.
        missed = FigureTable::get().print();

        if (alloccount::numTraces() > 0)
        {
            // Flushes before and after the heading, so everything printf buffered reaches standard
            // output before printTraces writes straight to the descriptor, and lines stay in
            // order.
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
