// How long the document reader takes to refuse files that ask for more than the
// document budget allows. A file from someone else must not freeze the program:
// it is refused within a second, and nothing is built for it.
//
// Three files. The largest: text just under the text limit whose last elements
// ask for too much, so the check reads all of it first. The slowest: elements
// as dense as markup allows, up to the node limit, then too much. And the small
// file with the most behind it: tracks of the longest length, 16 GiB of memory
// declared in a couple of hundred kilobytes.

#include "DocumentBench.h"
#include "FigureTable.h"

#include "model/DocumentBudget.h"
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

    // The tracks that take any document over the budget, as a pattern.
    void writePatternOfLongTracks (juce::OutputStream& out, int count)
    {
        out << "<Pattern numBeats=\"4096\" uuid=\"p\">";

        for (int i = 0; i < count; ++i)
            out << "<Track size=\"16384\"/>";

        out << "</Pattern>";
    }

    void writeTooManyLongTracks (juce::OutputStream& out, int count)
    {
        out << "<Patterns>";
        writePatternOfLongTracks (out, count);
        out << "</Patterns>";
    }

    // Track names of a mebibyte each up to just under the text limit, then the
    // tracks that go over the memory budget.
    juce::File largestFile()
    {
        return writeOnce ("largest-over-budget-2.sng", [] (juce::OutputStream& out)
        {
            const auto name = juce::String::repeatedString ("x", (1 << 20) - 64);

            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                << "<Pulsewright xmlver=\"1\"><Extra>";

            for (int i = 0; i < (int) (documentbudget::nominalTextLimit >> 20) - 1; ++i)
                out << "<Name value=\"" << name << "\"/>";

            out << "</Extra>";
            writeTooManyLongTracks (out, 1000);
            out << "</Pulsewright>";
        });
    }

    // Elements as small as markup allows, as many as the node limit lets
    // through, then the tracks that go over the memory budget.
    juce::File slowestFile()
    {
        return writeOnce ("slowest-over-budget-2.sng", [] (juce::OutputStream& out)
        {
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Pulsewright xmlver=\"1\"><Patterns>";

            const auto elements = (int) documentbudget::nominalNodeLimit - 100000;
            const auto pattern = "<P><T size=\"1\">" + juce::String::repeatedString ("<n/>", 1000) + "</T></P>";

            for (int i = 0; i < elements / 1000; ++i)
                out << pattern;

            writePatternOfLongTracks (out, 1000);
            out << "</Patterns></Pulsewright>";
        });
    }

    // 13,000 tracks of 16,384 steps: 16 GiB by the per-step, per-track and
    // per-modulator costs, in 230 KB.
    juce::File declaredHugeFile()
    {
        return writeOnce ("declares-16-GiB.sng", [] (juce::OutputStream& out)
        {
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Pulsewright xmlver=\"1\">";
            writeTooManyLongTracks (out, 13000);
            out << "</Pulsewright>";
        });
    }

    void refuse (benchmark::State& state, const juce::File& file, int key, const juce::String& figureName)
    {
        const documentbudget::ScopedLimits nominal (documentbudget::nominalMemoryLimit);
        TempelloDocument document (false);
        std::vector<double> times;
        documentbudget::Verdict verdict;

        for (auto _ : state)
        {
            auto problem = documentfile::ReadProblem::none;
            const auto start = Clock::now();
            bool read = true;

            if (auto in = file.createInputStream())
                read = document.importFromXML (*in, &problem, &verdict);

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
        state.counters["declared_GiB"] = (double) verdict.needed / (double) (1 << 30);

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

    void RefuseSmallFileDeclaring16GiB (benchmark::State& state)
    {
        refuse (state, declaredHugeFile(), figurekeys::refuseDeclaredHuge, "Refuse a small file declaring 16 GiB");
    }
}

BENCHMARK (RefuseLargestOverBudgetDocument)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (RefuseSlowestOverBudgetDocument)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (RefuseSmallFileDeclaring16GiB)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
