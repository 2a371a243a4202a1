// What showing a folder in the "File" dialog costs: a folder of 2,000 documents
// listed (every ".sng" file read by the document's own file test, as each
// listing does) and sorted by title into the dialog's table, against 100 ms; and
// a folder of a few heavy documents against one of as many small ones, in time
// and in peak memory, which the documents' sizes must not change.

#include "BenchEnvironment.h"
#include "DocumentBench.h"
#include "FigureTable.h"

#include "mainwindow/FileSaver.h"
#include "model/TempelloDocument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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

namespace
{
    constexpr int numFolderDocuments = 4;

    // A folder holding copies of one document file.
    juce::File folderOfCopies (const juce::String& name, const juce::File& document)
    {
        const auto folder = documentbench::heavyFilePath().getSiblingFile (name);
        folder.deleteRecursively();
        folder.createDirectory();

        for (int i = 0; i < numFolderDocuments; ++i)
            if (document == juce::File()
                || ! document.copyFileTo (folder.getChildFile ("Song " + juce::String (i + 1) + APP_EXTENSION)))
                return {};

        return folder;
    }

    // The highest resident memory from here on is measured from what is resident now.
    bool resetPeakResident()
    {
        auto* file = std::fopen ("/proc/self/clear_refs", "w");

        if (file == nullptr)
            return false;

        const bool written = std::fputs ("5", file) >= 0;
        return std::fclose (file) == 0 && written;
    }

    // A new document, as small as a document gets.
    juce::File smallDocument()
    {
        const auto file = documentbench::heavyFilePath().getSiblingFile ("small.sng");

        if (! file.existsAsFile() && ! TempelloDocument (true).saveToFile (file.getFullPathName(), true))
            return {};

        return file;
    }

    // One folder's listing as the dialog makes it at each opening.
    struct FolderListing
    {
        FolderListing (TempelloDocument& glancer, const juce::File& folderToList)
            : folder (folderToList),
              dialog (glancer, folder, folder.getSiblingFile ("dialog-backup"))
        {
        }

        ~FolderListing()    { folder.deleteRecursively(); }

        void list()
        {
            const auto resident = readProcStatusKb ("VmRSS");
            const bool peakReset = resetPeakResident();

            const auto start = Clock::now();
            dialog.refreshListing();
            const auto end = Clock::now();

            if (peakReset)
                peakKiB = std::max (peakKiB, (double) (readProcStatusKb ("VmHWM") - resident));

            times.push_back (std::chrono::duration<double> (end - start).count());
        }

        const juce::File folder;
        CategorizedFileChooserSaver dialog;
        std::vector<double> times;
        double peakKiB = 0.0;       // the largest rise of resident memory over a listing
    };

    // Four heavy documents against four new ones, listed in turn so that both
    // see the same machine: the time and the memory a listing takes must not
    // grow with the documents' sizes.
    void ListFoldersOfFourHeavyAndFourNewDocuments (benchmark::State& state)
    {
        const auto heavyFile = documentbench::heavyFile();
        const auto heavyFolder = folderOfCopies ("dialog-heavy-documents", heavyFile);
        const auto smallFolder = folderOfCopies ("dialog-new-documents", smallDocument());

        if (heavyFolder == juce::File() || smallFolder == juce::File())
        {
            state.SkipWithError ("the folders could not be written");
            return;
        }

        TempelloDocument glancer (true);
        FolderListing heavy (glancer, heavyFolder), small (glancer, smallFolder);

        for (auto _ : state)
        {
            small.list();
            heavy.list();
            state.SetIterationTime (heavy.times.back());
        }

        if (heavy.dialog.getNumRows() != numFolderDocuments || small.dialog.getNumRows() != numFolderDocuments)
        {
            state.SkipWithError ("a folder did not list every document");
            return;
        }

        const auto heavyMedian = documentbench::percentile (heavy.times, 0.5);
        const auto smallMedian = documentbench::percentile (small.times, 0.5);
        state.counters["new_us"] = smallMedian * 1.0e6;
        state.counters["peak_KiB"] = heavy.peakKiB;
        state.counters["new_peak_KiB"] = small.peakKiB;

        Figure f;
        f.name = "File dialog: list a folder of 4 documents of " + FigureTable::formatBytes ((double) heavyFile.getSize())
                 + " against one of 4 new ones (median; peak memory +" + FigureTable::formatBytes (heavy.peakKiB * 1024.0)
                 + ", new ones +" + FigureTable::formatBytes (small.peakKiB * 1024.0) + ")";
        f.budget = FigureTable::formatSeconds (smallMedian);
        f.measured = FigureTable::formatSeconds (heavyMedian);
        f.ratio = juce::String (heavyMedian / smallMedian * 100.0, 1) + " %";
        // A listing of four files takes some 150 us: a tenth over is the noise of
        // one machine, not the documents' sizes (reading them whole took 1 s).
        f.target = "<= 110 %";
        f.verdict = heavyMedian <= 1.1 * smallMedian ? Figure::Verdict::met : Figure::Verdict::missed;
        FigureTable::get().set (figurekeys::fileDialogHeavyFolder, f);
    }
}

BENCHMARK (ListFoldersOfFourHeavyAndFourNewDocuments)->Iterations (500)->UseManualTime()->Unit (benchmark::kMicrosecond);
