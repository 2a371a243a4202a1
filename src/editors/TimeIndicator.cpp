#include "editors/TimeIndicator.h"

#include "editors/CommonRulerView.h"
#include "editors/GridGeometry.h"
#include "editors/LevelView.h"
#include "editors/PianoRoll.h"
#include "model/TempelloDocument.h"

TimeIndicator::TimeIndicator (TempelloDocument& doc)
    : document (doc)
{
    setOpaque (true);
    document.addListener (this);
    startTimer (fastIntervalMs);
}

TimeIndicator::~TimeIndicator()
{
    document.removeListener (this);
    stopTimer();
}

void TimeIndicator::wake()
{
    stillTicks = 0;

    // Only the rate of a running timer changes (a test may tick it by hand).
    if (isTimerRunning() && getTimerInterval() != fastIntervalMs)
        startTimer (fastIntervalMs);
}

void TimeIndicator::onDocInfoUpdate (UpdateCategory category)
{
    const int moving = TransportChanged | ZoomChanged | PatternSelectionChanged | PatternListChanged
                     | ViewModeChanged | HeaderWidthChanged | AutoScrollChanged;

    if ((category & moving) != 0)
        wake();
}

void TimeIndicator::settleRate (bool still)
{
    if (! still)
    {
        wake();
        return;
    }

    if (++stillTicks >= stillTicksBeforeSlow && isTimerRunning() && getTimerInterval() != slowIntervalMs)
        startTimer (slowIntervalMs);
}

juce::int64 TimeIndicator::currentTimeMillis() const
{
    return juce::Time::currentTimeMillis();
}

void TimeIndicator::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void TimeIndicator::timerCallback()
{
    bool valid = true;
    const double position = document.getPpq (valid);
    setVisible (valid);

    // Song view over a pattern the song is not playing: the cursor stands where
    // it was last drawn. Its history ages all the same, or the last moves before
    // it went would keep the views under it repainting for good.
    if (! valid)
    {
        document.timeIndicatorParameter.recordStill (currentTimeMillis());
        wakeFollowers();
        settleRate (document.transportState.load() == 0);
        return;
    }

    const double header = GridGeometry::headerWidth (document);
    const double xg = GridGeometry::gridX (position, document.pixelsPerSixteenth, document.scrollX);
    const double x = header + xg;
    const auto now = currentTimeMillis();

    setBounds ((int) x, getY(), getWidth(), getHeight());
    document.timeIndicatorParameter.record (now, xg);

    // Left of header + 19.5 the position is scrolled out of view and would stand
    // over the piano rolls' key strip.
    setVisible (x >= header + 19.5);

    wakeFollowers();
    settleRate (document.transportState.load() == 0 && GridGeometry::sweepsNothing (document.timeIndicatorParameter));
}

void TimeIndicator::wakeFollowers()
{
    // By index: a view woken here ticks at once, and the lists must stay safe to
    // walk should that ever lay out the pattern view.
    for (size_t i = 0; i < document.pianoRolls.size(); ++i)
        document.pianoRolls[i]->wakeTicksIfNeeded();

    for (size_t i = 0; i < document.levelViews.size(); ++i)
        document.levelViews[i]->wakeTicksIfNeeded();

    if (stepRuler != nullptr)
        stepRuler->wakeTicksIfNeeded();
}
