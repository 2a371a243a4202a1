/*
 * Keeps the positions recorded over the last 100 ms with their extremes and whether any fell below
 * an earlier maximum; recordStill repeats the last position so old samples age out.
 */
#include "model/TempelloDocument.h"

#include <limits>

void TempelloDocument::TimeIndicatorParameter::record (juce::int64 nowMs, double x)
{
    history.push_back ({ nowMs, x });

    minX = std::numeric_limits<double>::max();
    maxX = std::numeric_limits<double>::lowest();
    wentBackwards = false;

    for (auto it = history.begin(); it != history.end();)
    {
        minX = std::min (minX, it->x);

        if (it->x < maxX)
            wentBackwards = true;

        maxX = std::max (maxX, it->x);

        // An expired sample still counts in this pass's extremes before it is dropped.
        if (it->timeMs < nowMs - 100)
            it = history.erase (it);
        else
            ++it;
    }
}

void TempelloDocument::TimeIndicatorParameter::recordStill (juce::int64 nowMs)
{
    if (history.empty())
    {
        wentBackwards = false;
        return;
    }

    record (nowMs, history.back().x);
}
