#pragma once

// The figures the benchmarks measure, collected while they run and printed at
// the end as one table against their budgets.

#include <JuceHeader.h>

#include <map>

struct Figure
{
    enum class Verdict { none, met, missed };

    juce::String name;
    juce::String budget;      // what the figure is measured against
    juce::String measured;
    juce::String ratio;       // measured / budget
    juce::String target;
    Verdict verdict = Verdict::none;
};

class FigureTable
{
public:
    static FigureTable& get();

    // Rows print in the order of their keys; a later set of the same key wins.
    void set (int key, const Figure& figure);
    bool has (int key) const    { return rows.count (key) != 0; }

    // A line printed under the table, once however often it is added.
    void addNote (const juce::String& note)     { notes.addIfNotAlreadyThere (note); }

    // Prints the table and its notes and returns the number of targets missed.
    int print() const;

    // A row for a time against a budget time, with an optional target given as
    // the largest allowed share of the budget (0 for none).
    static Figure timeAgainstBudget (const juce::String& name, double seconds, double budgetSeconds,
                                     double targetShare);
    // A row for how much a time grows against the same time at a smaller size
    // (1x for none), with the most it may grow.
    static Figure growthAgainstTarget (const juce::String& name, double growth, double maxGrowth);

    static juce::String formatSeconds (double seconds);
    static juce::String formatBytes (double bytes);

private:
    std::map<int, Figure> rows;
    juce::StringArray notes;
};

// Row keys, in table order.
namespace figurekeys
{
    enum : int
    {
        blockPattern512Median = 100,
        blockPattern512P999,
        blockSong512Median,
        blockSong512P999,
        blockPattern64Median,
        blockPattern64P999,
        blockSong64Median,
        blockSong64P999,
        blockScaleMedian = 120,             // median and p99.9 for each of the four sizes
        blockScaleMedianGrowth = 130,
        blockAllPlayingMedian = 140,
        blockAllPlayingP999,
        clockPassPatternMedian = 150,
        clockPassPatternP999,
        clockPassSongMedian,
        clockPassSongP999,
        realtimeAllocations = 200,
        renderDensest = 300,
        refreshDensest,
        trackBenchFull,
        trackBenchRefresh,
        saveTime = 400,
        loadCold,
        loadWarm,
        fileSize,
        refuseLargest,
        refuseSlowest,
        refuseDeclaredHuge,
        pluginStateRestore = 410,
        memoryResident = 500,
        memoryReloadPeak,
        memoryFirstLoadPeak,
        memorySmallTracks,
        memoryPerNote = 510,
        memoryPerSubNote,
        memoryPerStep,
        editorPaintStepView = 600,
        editorPaintPianoRollView,
        editorCursorTimers,
        editorPatternView16,
        editorPatternStrip16 = 630,
        editorSongView256,
        chordWindowFirstOpen = 700,
        chordDatabaseRead,
        fileDialogListing2000 = 710,
        fileDialogHeavyFolder,
        midiImportLarge = 800,
        midiImportTracks64,
        midiImportTracks379Short,
        midiImportTracks379Long,
        midiImportTracks1024,
        midiImportTrackGrowth,
        appIdleCpu = 1000,
        appPlayingCpu,
        appSongIdleCpu,
        appAfterSongIdleCpu,
        appResident
    };
}
