#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

class TempelloDocument;
class Pattern;

// What the pattern tile strip does to the document, and where its tiles go.
// The pattern list changes only under trackLock, because the real-time side
// walks it. Message thread only.
namespace patternstrip
{
    constexpr int slotWidth = 80;
    constexpr int bottomBand = 2;           // the coloured line along the strip's bottom

    // The bounds of count tiles followed by the "+" tile: 80 px slots from the
    // left, each inset by the margin; slots past the right edge get width 0.
    std::vector<juce::Rectangle<int>> tileBounds (int count, int width, int height, int margin);

    // The "+" tile's cross: the horizontal and the vertical bar.
    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> crossBars (int tileWidth, int tileHeight);

    // Where a Cmd-drag that started on the pattern at startIndex and has moved dx
    // pixels puts it: one place per whole 80 px.
    int reorderTarget (int startIndex, float dx);

    // The pattern's index in the document's list, found by uuid, or -1.
    int indexOf (const TempelloDocument& document, const Pattern& pattern);

    // Moves the pattern to index target. Not undoable; the selection stays.
    // False when nothing moved (target outside the list, the pattern gone, or
    // already there).
    bool movePattern (TempelloDocument& document, const Pattern& pattern, int target);

    // Removes the pattern and every song entry of it as one undo step. False,
    // silently, when it is the document's only pattern.
    bool removePattern (TempelloDocument& document, const std::shared_ptr<Pattern>& pattern);

    // A copy named "Copy of <name>" with a new uuid, right after the pattern,
    // selected; one undo step. Null when the pattern is no longer in the list, or
    // when the copy would take the document past its budget (the user is told).
    std::shared_ptr<Pattern> duplicatePattern (TempelloDocument& document, const Pattern& pattern);

    // A new pattern "Pattern<n+1>" of 8 beats at the end, with a default track
    // "Track1" holding four notes of key 36, selected; one undo step. Null when
    // it would take the document past its budget (the user is told).
    std::shared_ptr<Pattern> appendNewPattern (TempelloDocument& document);
}
