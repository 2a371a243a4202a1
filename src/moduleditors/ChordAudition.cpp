/*
 * Sounds a chord on the target track's monitor output and keeps only a weak reference to that
 * track, so the notes a press started can be ended later by stop(), by destruction or when the
 * watched view stops showing. A track that has gone away simply makes the reference expire, and
 * every end path then has nothing to reset.
 */
#include "moduleditors/ChordAudition.h"

#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

ChordAudition::ChordAudition (juce::Component& view, TempelloDocument& doc)
    : juce::ComponentMovementWatcher (&view),
      document (doc)
{
}

ChordAudition::~ChordAudition()
{
    endSounding();
}

std::shared_ptr<Track> ChordAudition::findTargetTrack() const
{
    // Looked up afresh each time, so the target follows the selection between a press and its
    // release.
    const auto pattern = document.selectedPattern;

    if (pattern == nullptr)
        return {};

    return pattern->getTrackByUuid (pattern->lastSelectedTrack);
}

bool ChordAudition::start (const std::vector<int>& notes)
{
    const auto track = findTargetTrack();

    if (track == nullptr)
        return false;

    // The target changed while notes sounded elsewhere: those end first.
    if (auto previous = sounding.lock(); previous != nullptr && previous != track)
        previous->resetMonitorOut();

    track->monitorOut (notes);
    sounding = track;
    return true;
}

void ChordAudition::stop()
{
    const auto target = findTargetTrack();

    if (target != nullptr)
        target->resetMonitorOut();

    if (auto previous = sounding.lock(); previous != nullptr && previous != target)
        previous->resetMonitorOut();

    // Cleared so isSounding() is false until the next start() succeeds.
    sounding.reset();
}

void ChordAudition::endSounding()
{
    if (auto track = sounding.lock())
        track->resetMonitorOut();

    sounding.reset();
}

void ChordAudition::componentVisibilityChanged()
{
    // A hidden chooser gets no release: whatever it started ends here.
    if (auto* view = getComponent(); view == nullptr || ! view->isShowing())
        endSounding();
}
