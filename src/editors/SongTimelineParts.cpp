/*
 * Paints the song timeline's two overlays. The drop marker is two gradient rectangles that meet at
 * its centre. On each timer tick, the play cursor takes the document's display position and folds
 * it into the song when the song loops. It turns that position into x through the owning view's
 * pixelsPerBeat and originX, then moves there with its top at 0.
 */
#include "editors/SongTimelineParts.h"

#include "editors/SongStructureView.h"
#include "engine/Scheduling.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"

#include <cmath>

PatternInsertIndicator::PatternInsertIndicator() = default;
PatternInsertIndicator::~PatternInsertIndicator() = default;

void PatternInsertIndicator::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto half = w / 2.0f;
    // Half the width rounded down, so the two fills tile the width without overlap: for the 10 px
    // marker, 0 to 5 and 5 to 10.
    const auto leftWidth = juce::jmin (w, std::trunc (w * 0.5f));

    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentWhite, 0.0f, 0.0f,
                                             juce::Colours::white, half, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, leftWidth, h));

    g.setGradientFill (juce::ColourGradient (juce::Colours::white, half, 0.0f,
                                             juce::Colours::transparentWhite, w, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (leftWidth, 0.0f, w - leftWidth, h));
}

//==============================================================================
TimeIndicatorInSong::TimeIndicatorInSong (SongStructureView& ownerIn, TempelloDocument& doc)
    : owner (ownerIn), document (doc)
{
}

TimeIndicatorInSong::~TimeIndicatorInSong()
{
    stopTimer();
}

double TimeIndicatorInSong::shownPosition (double transportPosition, double songLength, bool loop)
{
    if (! loop)
        return transportPosition;

    // An empty song plays nothing: the cursor rests at its start.
    return songLength > 0.0 ? foldIntoLoop (transportPosition, songLength) : 0.0;
}

void TimeIndicatorInSong::timerCallback()
{
    const auto& song = *document.song;
    const auto position = shownPosition (document.displayPpq.load(), song.totalLength, song.loop.load());
    // Example: position 6 beats at 20 px a beat with originX -40 gives x = 80.
    const auto x = (float) (position * owner.pixelsPerBeat() + (double) owner.originX());

    if (! std::isfinite (x))
        return;

    // Clamped before the int cast, which would be undefined for a float outside the int range.
    setTopLeftPosition ((int) juce::jlimit (-1.0e6f, 1.0e6f, std::trunc (x)), 0);
}

void TimeIndicatorInSong::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}
