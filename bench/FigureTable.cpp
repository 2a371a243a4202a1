/*
 * Collects benchmark results as named rows and text notes in one table shared by the whole
 * process, and prints them as aligned columns. Benchmarks build a row with timeAgainstBudget or
 * growthAgainstTarget, or fill a Figure by hand, then store it under a key with set; a later set
 * with the same key replaces the row. print sizes every column to its widest cell, then writes the
 * header, a rule, the rows and the notes, and returns how many rows missed their target.
 */
#include "FigureTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

FigureTable& FigureTable::get()
{
    // A function-local static, built on the first call.
    static FigureTable table;
    return table;
}

void FigureTable::set (int key, const Figure& figure)
{
    // Replaces any row already stored under this key.
    rows[key] = figure;
}

// 0.00042 gives "420.00 us" and 0.25 gives "250.00 ms".
juce::String FigureTable::formatSeconds (double seconds)
{
    if (seconds < 1.0e-3)
        return juce::String (seconds * 1.0e6, 2) + " us";

    if (seconds < 1.0)
        return juce::String (seconds * 1.0e3, 2) + " ms";

    return juce::String (seconds, 2) + " s";
}

// 1536 gives "1.5 KiB"; below 1024 the count is truncated to whole bytes.
juce::String FigureTable::formatBytes (double bytes)
{
    if (bytes >= 1024.0 * 1024.0)
        return juce::String (bytes / (1024.0 * 1024.0), 1) + " MiB";

    if (bytes >= 1024.0)
        return juce::String (bytes / 1024.0, 1) + " KiB";

    return juce::String ((juce::int64) bytes) + " B";
}

// Example: 0.5 ms against 1 ms with a target of 1.0 gives a ratio of "50.0 %", a target of "<= 100
// %" and the verdict met. Shares under 10 % get two decimals, and a target of 0 or less leaves the
// target and verdict as a default Figure has them.
Figure FigureTable::timeAgainstBudget (const juce::String& name, double seconds, double budgetSeconds,
                                       double targetShare)
{
    Figure f;
    f.name = name;
    f.budget = formatSeconds (budgetSeconds);
    f.measured = formatSeconds (seconds);

    const auto share = seconds / budgetSeconds;
    f.ratio = share < 0.1 ? juce::String (share * 100.0, 2) + " %" : juce::String (share * 100.0, 1) + " %";

    if (targetShare > 0.0)
    {
        f.target = "<= " + juce::String (juce::roundToInt (targetShare * 100.0)) + " %";
        f.verdict = share <= targetShare ? Figure::Verdict::met : Figure::Verdict::missed;
    }

    return f;
}

Figure FigureTable::growthAgainstTarget (const juce::String& name, double growth, double maxGrowth)
{
    Figure f;
    f.name = name;
    f.budget = "1x";
    f.measured = juce::String (growth, 2) + "x";
    f.ratio = "-";
    f.target = "<= " + juce::String (maxGrowth, 0) + "x";
    f.verdict = growth <= maxGrowth ? Figure::Verdict::met : Figure::Verdict::missed;
    return f;
}

int FigureTable::print() const
{
    const char* headers[] = { "Figure", "Budget", "Measured", "Ratio", "Target", "" };
    size_t widths[6] = {};

    for (int i = 0; i < 6; ++i)
        widths[i] = std::strlen (headers[i]);

    // Gives empty text for rows with no verdict.
    auto verdictText = [] (Figure::Verdict v)
    {
        return v == Figure::Verdict::met ? juce::String ("met") : v == Figure::Verdict::missed ? juce::String ("MISSED") : juce::String();
    };

    // The first pass only measures column widths.
    for (const auto& [key, f] : rows)
    {
        const juce::String cells[] = { f.name, f.budget, f.measured, f.ratio, f.target, verdictText (f.verdict) };

        for (int i = 0; i < 6; ++i)
            widths[i] = std::max (widths[i], (size_t) cells[i].length());
    }

    auto printRow = [&] (const juce::String* cells)
    {
        juce::String line;

        for (int i = 0; i < 6; ++i)
            line << (i == 0 ? "" : "  ") << cells[i].paddedRight (' ', (int) widths[i]);

        // trimEnd drops the padding after the last cell, such as an empty verdict column.
        std::printf ("%s\n", line.trimEnd().toRawUTF8());
    };

    const juce::String headerCells[] = { headers[0], headers[1], headers[2], headers[3], headers[4], headers[5] };
    printRow (headerCells);

    juce::String rule;
    for (int i = 0; i < 6; ++i)
        rule << (i == 0 ? "" : "  ") << juce::String::repeatedString ("-", (int) widths[i]);
    std::printf ("%s\n", rule.trimEnd().toRawUTF8());

    int missed = 0;

    for (const auto& [key, f] : rows)
    {
        const juce::String cells[] = { f.name, f.budget, f.measured, f.ratio, f.target, verdictText (f.verdict) };
        printRow (cells);

        if (f.verdict == Figure::Verdict::missed)
            ++missed;
    }

    if (! notes.isEmpty())
        std::printf ("\n");

    for (const auto& note : notes)
        std::printf ("%s\n", note.toRawUTF8());

    std::fflush (stdout);
    // The number of rows marked missed; notes do not count.
    return missed;
}
