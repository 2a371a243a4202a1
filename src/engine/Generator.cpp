/*
 * Builds the default generator's preset figures and duration patterns, and turns one grid step
 * into notes. The constructor fills both preset lists before copying the first of each into the
 * live arpeggio and duration. generate reads only those live copies and divisionWeights, so
 * presets matter only once one is copied in. For a step, it takes the duration at step modulo the
 * grid width and draws a division from the weights. It then maps each lit row of the step's column
 * onto the note list, carrying rows beyond the list into other octaves.
 */
#include "engine/Generator.h"

#include <algorithm>
#include <numeric>

namespace
{
    // Keeps the remainder in 0..divisor-1 for negative values too, e.g. -3 with 16 gives 13.
    int positiveModulo (int value, int divisor)
    {
        const auto r = value % divisor;
        return r < 0 ? r + divisor : r;
    }

    // Lays a motif of lengths end to end over the 16 steps: each value is placed
    // at the current position, which then moves on by the value's whole part.
    DurationPattern makeDurationPattern (const std::vector<double>& motif)
    {
        DurationPattern pattern;
        auto& durations = pattern.durations;
        const auto size = (int) durations.size();

        int position = 0;
        for (size_t n = 0; position < size; ++n)
        {
            const auto value = motif[n % motif.size()];
            durations[(size_t) position] = value;
            // Values below 1 still advance one step, so the loop ends. Skipped slots stay 0 and
            // silent; {4, 3, 2, 3, 4} fills steps 0, 4, 7, 9 and 12, then stops at 16.
            position += std::max (1, (int) value);
        }

        return pattern;
    }

    void setRows (ArpegioPattern& pattern, int column, int firstRow, int lastRow)
    {
        for (int row = firstRow; row <= lastRow; ++row)
            pattern.cells[(size_t) column][(size_t) row] = 127;
    }
}

//==============================================================================
ArpegioPattern::ArpegioPattern()
    : cells ((size_t) numColumns, std::vector<int> ((size_t) numRows, 0))
{
}

DurationPattern::DurationPattern()
    : durations ((size_t) numSteps, 0.0)
{
}

//==============================================================================
DefaultTimingGenerator::DefaultTimingGenerator()
{
    // Only index 1 has weight, so pickDivision returns 1 until these change.
    divisionWeights = { 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };

    buildArpeggioPresets();
    buildDurationPresets();

    // The presets must exist first, since front() needs a non-empty list. This starts on a single
    // row-8 figure with a length of 1 on every step.
    arpeggio = arpeggioPresets.front();
    duration = durationPresets.front();
}

void DefaultTimingGenerator::buildArpeggioPresets()
{
    arpeggioPresets.clear();
    arpeggioPresets.reserve ((size_t) numArpeggioPresets);

    // Each figure is a run of k rows near row 8: k = 3 spans rows 7..9, and k = 16 spans 0..15, so
    // rows stay inside the grid.
    const auto baseRowFor = [] (int k) { return 8 - k / 2; };
    const auto upRow = [&] (int k, int column) { return baseRowFor (k) + column % k; };
    const auto downRow = [&] (int k, int column) { return baseRowFor (k) + k - 1 - column % k; };

    for (int k = 1; k <= 16; ++k)
    {
        ArpegioPattern pattern;
        for (int c = 0; c < ArpegioPattern::numColumns; ++c)
            setRows (pattern, c, upRow (k, c), upRow (k, c));
        arpeggioPresets.push_back (pattern);
    }

    for (int k = 2; k <= 16; ++k)
    {
        ArpegioPattern pattern;
        for (int c = 0; c < ArpegioPattern::numColumns; ++c)
            setRows (pattern, c, downRow (k, c), downRow (k, c));
        arpeggioPresets.push_back (pattern);
    }

    // For k = 3, column 0 lights rows 7 and 9, and column 1 only row 8, where both directions
    // meet.
    for (int k = 3; k <= 16; ++k)
    {
        ArpegioPattern pattern;
        for (int c = 0; c < ArpegioPattern::numColumns; ++c)
        {
            setRows (pattern, c, upRow (k, c), upRow (k, c));
            setRows (pattern, c, downRow (k, c), downRow (k, c));
        }
        arpeggioPresets.push_back (pattern);
    }

    const std::pair<int, int> blocks[] = { { 7, 9 }, { 6, 9 }, { 6, 10 }, { 5, 10 } };
    for (const auto& [low, high] : blocks)
    {
        ArpegioPattern pattern;
        for (int c = 0; c < ArpegioPattern::numColumns; ++c)
            setRows (pattern, c, low, high);
        arpeggioPresets.push_back (pattern);
    }

    jassert ((int) arpeggioPresets.size() == numArpeggioPresets);
}

void DefaultTimingGenerator::buildDurationPresets()
{
    durationPresets.clear();
    durationPresets.reserve ((size_t) numDurationPresets);

    const std::vector<std::vector<double>> motifs = {
        { 1 }, { 2 }, { 3 }, { 4 },
        { 1, 2 }, { 2, 1 },
        { 1, 1, 2 }, { 1, 2, 1 }, { 2, 1, 1 },
        { 4, 3, 2, 3, 4 }
    };

    for (const auto& motif : motifs)
        durationPresets.push_back (makeDurationPattern (motif));

    jassert ((int) durationPresets.size() == numDurationPresets);
}

//==============================================================================
int DefaultTimingGenerator::pickDivision (const std::vector<double>& weights, double u)
{
    const auto total = std::accumulate (weights.begin(), weights.end(), 0.0);
    const auto threshold = u * total;

    double runningSum = 0.0;
    for (size_t k = 0; k < weights.size(); ++k)
    {
        runningSum += weights[k];
        // Zero weights are never picked, because the comparison is strict. Weights {0, 1, 3} with
        // u = 0.5 give threshold 2 and running sums 0, 1, 4, so 2 is returned.
        if (runningSum > threshold)
            return (int) k;
    }

    return -1;
}

GeneratedStep DefaultTimingGenerator::generate (int step, const std::vector<int>& notes) const
{
    const GeneratedStep emptyResult;

    const auto& columns = arpeggio.cells;
    if (columns.empty() || duration.durations.empty())
        return emptyResult;

    // The durations repeat with the grid's full width, not with the figure's length.
    const auto durationIndex = (size_t) positiveModulo (step, (int) columns.size());
    if (durationIndex >= duration.durations.size())
        return emptyResult;

    const auto lengthSteps = duration.durations[durationIndex];
    if (lengthSteps <= 0.0)
        return emptyResult;

    juce::Random random;
    const auto division = pickDivision (divisionWeights, random.nextDouble());
    if (division < 0)
        return emptyResult;

    GeneratedStep result;
    result.substepDiv = division;
    result.ssDivMethod = true;
    result.octaveUnison = octaveUnison;
    result.lengthSteps = lengthSteps;

    // Without a note list there is nothing for the rows to fold onto.
    const auto listSize = (int) notes.size();
    if (listSize == 0)
        return result;

    // A length of 0 or above the width is clamped, keeping the index in range. With length 6, step
    // 13 plays column 1 but still takes duration 13.
    const auto figureLength = juce::jlimit (1, (int) columns.size(), arpeggio.length);
    const auto& column = columns[(size_t) positiveModulo (step, figureLength)];
    const auto rowCount = (int) column.size();

    for (int row = 0; row < rowCount; ++row)
    {
        if (column[(size_t) row] == 0)
            continue;

        // Rows beyond the list run on through the next (or previous) octaves.
        auto index = listSize / 2 + row - rowCount / 2;
        int octaveShift = 0;

        while (index >= listSize)
        {
            index -= listSize;
            ++octaveShift;
        }

        while (index < 0)
        {
            index += listSize;
            --octaveShift;
        }

        const auto note = notes[(size_t) index] + 12 * octaveShift;
        if (note < 0 || note > 127)
            continue;

        result.notes.push_back (note);

        // 115 is the highest note whose copy stays within 127.
        if (octaveUnison && note <= 115)
            result.notes.push_back (note + 12);
    }

    // Octave copies fall out of order among the other rows.
    std::sort (result.notes.begin(), result.notes.end());
    return result;
}
