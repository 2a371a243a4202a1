// How long the document reader takes to refuse the most expensive files it
// refuses. A file from someone else that asks for more than the budget must not
// freeze the program: it is refused within a second.
//
// Two files make the worst cases. The largest: text just under the size limit
// whose last elements go over a count, so the check reads all of it first. The
// slowest: a tree just under the node limit whose track lengths are spelled with
// character references, which only the parsed tree reveals.

#include "DocumentBench.h"
#include "FigureTable.h"

#include "model/DocumentFileFormat.h"
#include "model/TempelloDocument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    namespace budget = documentfile::budget;

    juce::File scratchFile (const juce::String& name)
    {
        return documentbench::heavyFilePath().getSiblingFile (name);
    }

    juce::File writeOnce (const juce::String& name, const std::function<void (juce::OutputStream&)>& write)
    {
        const auto file = scratchFile (name);

        if (! file.existsAsFile())
        {
            juce::FileOutputStream out (file, 1 << 20);
            write (out);
        }

        return file;
    }

    // 127 track names of a mebibyte less a byte each, then one song entry too many.
    juce::File largestFile()
    {
        return writeOnce ("largest-over-budget.sng", [] (juce::OutputStream& out)
        {
            const auto name = juce::String::repeatedString ("x", (int) budget::maxValueBytes - 1);

            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                << "<Pulsewright xmlver=\"1\"><Patterns><Pattern numBeats=\"4\" uuid=\"p\">";

            for (int i = 0; i < 127; ++i)
                out << "<Track size=\"16\" name=\"" << name << "\"/>";

            out << "</Pattern></Patterns><Songs><Song>";

            for (int i = 0; i <= budget::maxSongEntries; ++i)
                out << "<PatternInstance patternUuid=\"p\"/>";

            out << "</Song></Songs></Pulsewright>";
        });
    }

    // Nearly as many elements as the node limit allows, then a memo over its
    // budget in three runs of character data: the most text the check reads
    // before it can refuse.
    juce::File slowestFile()
    {
        return writeOnce ("slowest-over-budget.sng", [] (juce::OutputStream& out)
        {
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Pulsewright xmlver=\"1\"><Extra>";

            const auto elements = (int) budget::maxNodes - 1000;
            const auto chunk = juce::String::repeatedString ("<n/>", 1000);

            for (int i = 0; i < elements / 1000; ++i)
                out << chunk;

            out << "</Extra><Memo>";

            const auto run = juce::String::repeatedString ("x", (int) budget::maxValueBytes / 2);

            for (int i = 0; i < 3; ++i)
                out << "<![CDATA[" << run << "]]>";

            out << "</Memo><Patterns><Pattern numBeats=\"4\"><Track size=\"4\"/></Pattern></Patterns></Pulsewright>";
        });
    }

    void refuse (benchmark::State& state, const juce::File& file, int key, const juce::String& figureName)
    {
        TempelloDocument document (false);
        std::vector<double> times;

        for (auto _ : state)
        {
            auto problem = documentfile::ReadProblem::none;
            const auto start = Clock::now();
            bool read = true;

            if (auto in = file.createInputStream())
                read = document.importFromXML (*in, &problem);

            const auto end = Clock::now();

            if (read || problem != documentfile::ReadProblem::tooLarge)
            {
                state.SkipWithError ("the file was not refused as too large");
                return;
            }

            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());
        }

        std::sort (times.begin(), times.end());
        state.counters["file_MiB"] = (double) file.getSize() / (1024.0 * 1024.0);

        FigureTable::get().set (key, FigureTable::timeAgainstBudget (figureName + " ("
                                                                         + FigureTable::formatBytes ((double) file.getSize())
                                                                         + ", median)",
                                                                     times[times.size() / 2], 1.0, 1.0));
    }

    void RefuseLargestOverBudgetDocument (benchmark::State& state)
    {
        refuse (state, largestFile(), figurekeys::refuseLargest, "Refuse largest over-budget file");
    }

    void RefuseSlowestOverBudgetDocument (benchmark::State& state)
    {
        refuse (state, slowestFile(), figurekeys::refuseSlowest, "Refuse slowest over-budget file");
    }
}

BENCHMARK (RefuseLargestOverBudgetDocument)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (RefuseSlowestOverBudgetDocument)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
