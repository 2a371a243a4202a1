// What showing a large folder in the "File" dialog costs: a folder of 2,000
// documents listed (every ".sng" file read by the document's own file test, as
// each listing does) and sorted by title into the dialog's table, against 100 ms.

#include "DocumentBench.h"
#include "FigureTable.h"

#include "mainwindow/FileSaver.h"
#include "model/TempelloDocument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int numListedDocuments = 2000;

    // 2,000 new documents under names in no particular order, written once.
    juce::File folderOfDocuments (TempelloDocument& document)
    {
        const auto folder = documentbench::heavyFilePath().getSiblingFile ("dialog-folder");

        if (folder.getNumberOfChildFiles (juce::File::findFiles, "*.sng") == numListedDocuments)
            return folder;

        folder.deleteRecursively();
        folder.createDirectory();

        juce::MemoryOutputStream text;
        document.exportAsXML (text);
        juce::Random random (2000);

        for (int i = 0; i < numListedDocuments; ++i)
        {
            const auto name = "Take " + juce::String (random.nextInt (1000000)) + " " + juce::String (i);
            folder.getChildFile (name + APP_EXTENSION).replaceWithData (text.getData(), text.getDataSize());
        }

        return folder;
    }

    void ListAndSortAFolderOf2000Documents (benchmark::State& state)
    {
        TempelloDocument document (true);
        const auto folder = folderOfDocuments (document);

        CategorizedFileChooserSaver dialog (document, folder, folder.getSiblingFile ("dialog-backup"));
        std::vector<double> times;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            dialog.refreshListing();
            const auto end = Clock::now();

            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());
        }

        if (dialog.getNumRows() != numListedDocuments)
        {
            state.SkipWithError ("the folder did not list every document");
            return;
        }

        state.counters["documents"] = dialog.getNumRows();
        FigureTable::get().set (figurekeys::fileDialogListing2000, FigureTable::timeAgainstBudget (
            "File dialog: list and sort a folder of 2,000 documents (median)",
            documentbench::percentile (times, 0.5), 0.1, 1.0));
    }
}

BENCHMARK (ListAndSortAFolderOf2000Documents)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
