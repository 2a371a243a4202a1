// The "Arpeggiator" window's generator, wired to the document: the base note and
// the note list it maps its rows onto, taken from the selected track's scale, and
// the writing of a generated figure into that track as one undoable step.
// Runs on the message thread only.

#include "model/TempelloDocument.h"

#include "engine/Generator.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Tempello.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>

namespace
{
    int positiveModulo (long long value, int divisor)
    {
        const auto r = (int) (value % divisor);
        return r < 0 ? r + divisor : r;
    }

    std::shared_ptr<Track> getSelectedTrack (const std::shared_ptr<Pattern>& pattern)
    {
        if (pattern == nullptr)
            return {};

        return pattern->getTrackByUuid (pattern->lastSelectedTrack);
    }

    bool hasScaleLock (const Track& track)
    {
        return track.lockedScaleKey >= 0 && track.lockedScale != nullptr;
    }

    bool isInScale (const Track& track, int note)
    {
        const auto pitchClass = positiveModulo (positiveModulo (note, 12) - track.lockedScaleKey, 12);
        return track.lockedScale->pitchClasses[(size_t) pitchClass];
    }
}

DocumentSize TempelloDocument::growthOfGeneratedFigure (const DefaultTimingGenerator& generator, const Track& track,
                                                        int startStep)
{
    // The most a figure can write: at every step it fills, a note for each row
    // its column sounds (twice with octave unison), each played as the most
    // sub-notes a division gives. What clearing removes first is not counted.
    const auto numSteps = track.getNumSteps();
    // The writer stops after the steps of the beats asked for, or goes round the
    // whole track (also when none are asked for).
    const auto asked = (long long) generator.insertBeats * track.subdiv;
    const auto stepsToFill = asked > 0 ? std::min ((long long) numSteps, asked) : (long long) numSteps;
    const auto& columns = generator.arpeggio.cells;

    if (columns.empty() || numSteps <= 0)
        return {};

    CoreNoteEvent widest;
    widest.substepDiv = CoreNoteEvent::maxSubNotes;
    const auto perNote = documentbudget::sizeOfNote (widest);
    const auto figureLength = juce::jlimit (1, (int) columns.size(), generator.arpeggio.length);

    DocumentSize growth;

    for (long long i = 0; i < stepsToFill; ++i)
    {
        const auto step = (int) ((startStep + i) % numSteps);
        const auto& column = columns[(size_t) positiveModulo (step, figureLength)];
        const auto rows = std::count_if (column.begin(), column.end(), [] (int cell) { return cell != 0; });
        growth += perNote * (juce::int64) (rows * (generator.octaveUnison ? 2 : 1));
    }

    return growth;
}

int TempelloDocument::getArpeggiatorBaseNote()
{
    const auto track = getSelectedTrack (selectedPattern);

    if (track == nullptr)
        return -1;

    const auto base = arpeggiatorGenerator->baseNote;

    if (! hasScaleLock (*track))
        return base;

    int up = -1;
    for (int note = base; note <= 127; ++note)
    {
        if (isInScale (*track, note))
        {
            up = note;
            break;
        }
    }

    int down = -1;
    for (int note = base; note >= 0; --note)
    {
        if (isInScale (*track, note))
        {
            down = note;
            break;
        }
    }

    if (up >= 0 && down >= 0)
        return (up - base <= base - down) ? up : down;

    return up >= 0 ? up : down;
}

std::vector<int> TempelloDocument::getArpeggiatorNoteList()
{
    const auto track = getSelectedTrack (selectedPattern);

    if (track == nullptr)
        return {};

    const auto base = arpeggiatorGenerator->getBaseNote != nullptr ? arpeggiatorGenerator->getBaseNote()
                                                                   : getArpeggiatorBaseNote();
    if (base < 0 || base > 127)
        return {};

    const auto locked = hasScaleLock (*track);

    // Beyond the MIDI range every number is taken, so the list always reaches its
    // full size; the generator drops the notes those outer rows would give.
    const auto belongs = [&] (int note)
    {
        return ! locked || note > 127 || note < 0 || isInScale (*track, note);
    };

    std::vector<int> notes { base };

    for (int note = base, added = 0; added < 7;)
        if (belongs (++note))
        {
            notes.push_back (note);
            ++added;
        }

    for (int note = base, added = 0; added < 8;)
        if (belongs (--note))
        {
            notes.push_back (note);
            ++added;
        }

    std::sort (notes.begin(), notes.end());
    return notes;
}

bool TempelloDocument::getLocalPlayPosition (const Pattern& pattern, double& position, double& songOffset)
{
    songOffset = 0.0;

    if (! patternMode)
    {
        const auto* entry = getTargetPatternEntryInSong (pattern.uuid);

        if (entry == nullptr)
            return false;

        songOffset = entry->start;
    }

    position = displayPpq.load() - songOffset;
    return true;
}

int TempelloDocument::stepAtPosition (double beats, int subdiv, int numSteps)
{
    if (numSteps <= 0)
        return 0;

    // The nearest step, a half taken away from zero, wrapped into the track.
    return positiveModulo (std::llround ((double) subdiv * beats), numSteps);
}

void TempelloDocument::putArpeggiatorSequence()
{
    putGeneratedSequence (*arpeggiatorGenerator);
}

void TempelloDocument::putGeneratedSequence (DefaultTimingGenerator& generator)
{
    const auto pattern = selectedPattern;
    const auto track = getSelectedTrack (pattern);

    if (track == nullptr)
        return;

    double position = 0.0, songOffset = 0.0;

    if (! getLocalPlayPosition (*pattern, position, songOffset))
        return;

    const auto numSteps = track->getNumSteps();
    const auto subdiv = track->subdiv;

    if (numSteps <= 0 || subdiv <= 0)
        return;

    const auto startStep = generator.insertPosition == 1 ? 0 : stepAtPosition (position, subdiv, numSteps);

    // The rows the figure maps onto: the scale around the base note, or a chord.
    const auto notes = generator.getNoteList != nullptr ? generator.getNoteList() : std::vector<int>();

    if (notes.empty())
        return;

    if (! mayGrow (growthOfGeneratedFigure (generator, *track, startStep), "The generated notes can not be written."))
        return;

    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (*this, pattern->uuid);
    action->registerPreAction (track.get());

    // A negative count (whole track) clears every step, wherever writing starts.
    if (generator.clearBeforeInsertion)
        track->clearAll (startStep, subdiv * generator.insertBeats);

    const auto stepsToFill = generator.insertBeats >= 0 ? (long long) generator.insertBeats * subdiv : -1LL;

    long long filled = 0;
    int step = startStep;

    do
    {
        // Columns and durations follow the track's own step numbers, so a figure
        // written from the play head lines up with one written from the start.
        const auto generated = generator.generate (step, notes);

        if (generated.substepDiv >= 1 && ! generated.notes.empty())
        {
            CoreNoteEvent event;
            event.velocity = defaultVelocity;
            event.durationTick = (juce::int32) (generated.lengthSteps * Track::ticksPerBeat / subdiv);
            event.selected = false;
            event.substepDiv = generated.substepDiv;
            event.ssDivMethod = generated.ssDivMethod;
            event.muted = false;
            event.deltaVelRelAdditive.fill (0.0f);
            event.probability = 1.0f;

            // The step's list already holds any octave-unison copies: write it as it is.
            for (auto note : generated.notes)
                track->setNoteWOApplyModulation (step, note, event);
        }

        ++filled;
        step = (step + 1) % numSteps;
    }
    while (step != startStep && filled != stepsToFill);

    if (generator.forwardPlayheadAfterInsertion)
    {
        startPpq = (double) step / subdiv + songOffset;
        restartRequested.exchange (true);
    }

    track->applyAllModulation (true);

    action->registerPostAction (track.get());
    actionManager.push (action.release());

    track->notifyListeners (8);   // notes written by the generator
}
