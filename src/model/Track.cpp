/*
 * Implements a track's model side: building it with the default modulator chain, resizing it,
 * turning modulator gestures into undo steps, and editing notes. Every note edit keeps three
 * structures in step: grid holds the cells, stepNoteSets the in-range notes of each step, and
 * trackNoteSet their union. Most edits then call applyAllModulation(true) to render
 * finalNoteEvents again and touch the document. A few reshape the rendered sub-notes in place
 * under renderLock, which is sound only while a cell's generation matches renderGeneration.
 */
#include "model/Track.h"

#include "model/Action.h"
#include "model/Tempello.h"

#include <algorithm>

namespace
{
    // The chain of a new track, in playing order: velocity kinds, timing kinds, then the
    // generic ones. Files are brought back into this order when they are read.
    const char* const defaultChainIds[] = {
        "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
        "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
        "Strum", "Cycle", "Gate"
    };

    // For example -1 gives ((-1 % 16) + 16) % 16 = 15, and 17 gives 1.
    juce::Colour defaultColourFor (int numbering)
    {
        // The colour cycle has 16 entries; a negative numbering still lands inside it.
        return GetColourCyclic (((numbering % 16) + 16) % 16);
    }
}

//==============================================================================
Track::Track (TrackDocument& doc, Pattern* owningPattern, int numBeats, int stepsPerBeat, int channel,
              const juce::String& trackName, int trackNumbering)
    : document (doc),
      pattern (owningPattern)
{
    uuid = juce::Uuid().toString();
    numbering = trackNumbering;
    trackColour = defaultColourFor (numbering);
    subdiv = stepsPerBeat;
    midiOutChannel = channel;
    name = trackName;

    // stepsFor clamps to 0..maxSteps, so a bad beat count or subdivision cannot size the grid
    // beyond maxSteps.
    const auto numSteps = (size_t) stepsFor (numBeats, subdiv);
    // grid and stepNoteSets stay the same size, one entry per step; every resize in this file
    // changes both.
    grid.assign (numSteps);
    stepNoteSets.assign (numSteps, {});

    buildDefaultChain();
    registerWithModulators();
}

Track::~Track()
{
    // Nothing may reach a half-destroyed track from the message queue.
    cancelPendingUpdate();

    // The track leaves each modulator's listener list before the pending gesture actions and the
    // modulators themselves are released.
    for (auto& modulator : modulators)
    {
        auto& ml = modulator->listeners;
        ml.erase (std::remove (ml.begin(), ml.end(), static_cast<ModulatorChangeStateListener*> (this)), ml.end());
    }

    pendingModulationActions.clear();
    modulators.clear();
}

std::unique_ptr<Track> Track::clone() const
{
    // false keeps the notes in the export; the element is freed once the copy has been read from
    // it.
    std::unique_ptr<juce::XmlElement> element (exportToXML (false));
    auto copy = std::make_unique<Track> (document, pattern, element.get());
    // The copy gets its own uuid, so the two tracks never share one.
    copy->uuid = juce::Uuid().toString();
    return copy;
}

void Track::buildDefaultChain()
{
    for (auto* id : defaultChainIds)
        modulators.emplace_back (ModulatorFactory::createModulator (id, nullptr));
}

void Track::registerWithModulators()
{
    for (auto& modulator : modulators)
        modulator->listeners.push_back (this);
}

//==============================================================================
void Track::setName (const juce::String& newName)
{
    if (newName == name)
        return;

    name = newName;
    document.touch();
}

void Track::addListener (TrackInfoUpdateListener* listener)
{
    listeners.push_back (listener);
}

void Track::removeListener (TrackInfoUpdateListener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void Track::notifyListeners (int flag)
{
    // A listener may remove itself while being told.
    const auto toNotify = listeners;

    // A listener that an earlier one removed from listeners is skipped.
    for (auto* listener : toNotify)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->onTrackInforUpdate (flag);
}

void Track::handleAsyncUpdate()
{
    // Recorded notes reach the grid here, on the message thread, so they never
    // race an edit of the same track.
    commitRecordedNotes();

    // exchange reads and clears the flag in one step, so a flag set after it is kept for a later
    // update instead of being lost.
    if (recorded.exchange (false))
        notifyListeners (NotesChanged);
}

//==============================================================================
int Track::stepsFor (int numBeats, int stepsPerBeat) noexcept
{
    // Multiplied in 64 bits: 5,000 beats at 4 steps give 20,000, clamped to 16,384; a negative
    // product gives 0.
    const auto steps = (int64_t) numBeats * (int64_t) stepsPerBeat;
    return (int) std::clamp<int64_t> (steps, 0, maxSteps);
}

void Track::setLength (int numBeats)
{
    const auto newSize = (size_t) stepsFor (numBeats, subdiv);
    const auto oldSize = grid.size();

    if (newSize == oldSize)
        return;

    if (newSize < oldSize)
    {
        // The steps cut off take their notes with them, those outside the note range too.
        grid.resize (newSize);
        stepNoteSets.resize (newSize);
        // A shortened track can lose the last use of a pitch, so the union is rebuilt from the
        // remaining steps.
        pruneTrackNoteSet();
        applyAllModulation (true);
        return;
    }

    grid.resize (newSize);
    stepNoteSets.resize (newSize);

    // The new steps repeat the existing ones with the old length as period. A new step
    // further than twice the old length copies a step that was itself copied, which is
    // why the copies are made in increasing order.
    if (oldSize > 0)
    {
        // For example growing from 4 to 10 steps: steps 4 to 7 copy 0 to 3, step 8 copies step 4
        // (already a copy of 0) and step 9 copies 5.
        for (auto s = oldSize; s < newSize; ++s)
        {
            const auto source = s - oldSize;
            const auto notes = stepNoteSets[source];

            for (auto n : notes)
            {
                // Only notes listed in stepNoteSets, that is in the note range, are repeated;
                // cells outside the range are not copied.
                const auto event = grid.find (source, n)->core;
                writeCell ((int) s, n, event);
            }
        }
    }

    // One rendering gives the same result as rendering after each copied note.
    applyAllModulation (true);
}

//==============================================================================
void Track::applyHintKind (ModulationType type)
{
    // The checks run in the order 2, 1, 4, so a later bit wins: bits 3 give kind 1, bits 6 give
    // kind 2, and 0 leaves the kind unchanged.
    const auto bits = (int) type;

    if ((bits & 2) != 0) modulationHintKind = 0;
    if ((bits & 1) != 0) modulationHintKind = 1;
    if ((bits & 4) != 0) modulationHintKind = 2;
}

juce::int64 Track::wallClockMillis()
{
    return juce::Time::currentTimeMillis();
}

void Track::modulatorStateChanged (const Modulator* modulator, ModulationType type,
                                   ModulationStateChangeType change)
{
    if (modulator == nullptr)
        return;

    // Any nonzero type restarts the modulation hint, whatever the change kind.
    if ((int) type != 0)
    {
        modulationHintTime = wallClockMillis();
        modulationHintActive = true;
        applyHintKind (type);
    }

    const auto modulatorUuid = modulator->uuid;

    switch (change)
    {
        // Snapshots the modulator's state before the gesture, replacing any unfinished action of
        // the same modulator, and does not render.
        case ModulationStateChangeType::GestureBegin:
        {
            pendingModulationActions.erase (modulatorUuid);
            pendingModulationActions[modulatorUuid] = std::make_unique<ModulationStateChangeAction> (
                document, document.getPatternUuid (pattern), uuid, modulatorUuid,
                std::unique_ptr<juce::XmlElement> (modulator->exportToXml()));
            return;
        }

        case ModulationStateChangeType::GestureEnd:
        {
            auto found = pendingModulationActions.find (modulatorUuid);

            // An end without a recorded begin is ignored: nothing is pushed, rendered or notified.
            if (found == pendingModulationActions.end())
                return;

            auto action = std::move (found->second);
            pendingModulationActions.erase (found);
            action->after.reset (modulator->exportToXml());

            // A gesture is one undo step, even when it ended where it began.
            document.pushUndoAction (action.release());
            break;
        }

        case ModulationStateChangeType::ValueChanged:
            break;

        default:
            return;
    }

    applyAllModulation (true);
    notifyListeners (ModulationChanged);
    document.touch();
}

void Track::modulatorAbandoned (const Modulator*)
{
}

void Track::userWantsCurrentState (const Modulator* modulator)
{
    if (modulator == nullptr)
        return;

    const auto type = modulator->getType();

    // Only a nonzero type restarts the hint's time; applyHintKind below leaves the kind as it is
    // for type 0.
    if ((int) type != 0)
    {
        modulationHintTime = wallClockMillis();
        modulationHintActive = true;
    }

    applyHintKind (type);
    notifyListeners (ModulationChanged);
}

void Track::userWantsIndexIndicator (int index, int end)
{
    indexHintIndex = index;
    indexHintEnd = end;
    indexHintTime = wallClockMillis();
    indexHintActive = true;
}

void Track::applyModulatorContent (juce::String modulatorUuid, juce::XmlElement* element)
{
    // A null element or an unknown uuid changes nothing.
    if (element == nullptr)
        return;

    auto found = std::find_if (modulators.begin(), modulators.end(),
                               [&] (const auto& m) { return m->uuid == modulatorUuid; });

    if (found == modulators.end())
        return;

    auto* modulator = found->get();
    modulator->importFromXml (element);

    // The track is among the listeners: it renders, notifies and touches; the modulator's
    // editors refresh.
    const auto toNotify = modulator->listeners;

    for (auto* listener : toNotify)
        listener->modulatorStateChanged (modulator, modulator->getType(), ModulationStateChangeType::ValueChanged);

    applyAllModulation (true);
}

//==============================================================================
// Note editing

void Track::writeCell (int step, int note, const CoreNoteEvent& event)
{
    // The cell is written even outside the note range, but only an in-range note is listed in
    // stepNoteSets and trackNoteSet.
    if (getNoteRange().contains (note))
    {
        stepNoteSets[(size_t) step].insert (note);
        trackNoteSet.insert (note);
    }

    auto& cell = grid.obtain ((size_t) step, note);
    cell.exists = true;
    cell.core = event;
    cell.resetRendering();
}

bool Track::removeCell (int step, int note)
{
    // Returns false, changing nothing, when the cell does not exist.
    if (! grid.remove ((size_t) step, note))
        return false;

    stepNoteSets[(size_t) step].erase (note);

    // The pitch leaves trackNoteSet only when no step lists it any more; this scans every step.
    if (trackNoteSet.count (note) != 0
        && std::none_of (stepNoteSets.begin(), stepNoteSets.end(),
                         [note] (const NoteNumberSet& set) { return set.contains (note); }))
        trackNoteSet.erase (note);

    return true;
}

void Track::pruneTrackNoteSet()
{
    std::set<int> stillUsed;

    for (const auto& set : stepNoteSets)
        stillUsed.insert (set.begin(), set.end());

    trackNoteSet.swap (stillUsed);
}

// A cell's subEvents point into finalNoteEvents and may be followed only when they come from the
// current rendering, the note has sub-notes and it was not dropped.
bool Track::hasCurrentSubEvents (const NoteEvent& cell) const noexcept
{
    return cell.subEventsGeneration == renderGeneration
        && cell.numSubEvents > 0
        && ! cell.modDropped;
}

void Track::setNote (int step, int note, const CoreNoteEvent& event, bool touch)
{
    writeCell (step, note, event);
    applyAllModulation (true);

    if (touch)
        document.touch();
}

void Track::setNoteWOApplyModulation (int step, int note, const CoreNoteEvent& event, bool touch)
{
    writeCell (step, note, event);

    if (touch)
        document.touch();
}

void Track::delNote (int step, int note, bool touch)
{
    // A missing note is neither rendered nor marked as a change.
    if (! removeCell (step, note))
        return;

    applyAllModulation (true);

    if (touch)
        document.touch();
}

void Track::nextDivison (int step, int note)
{
    auto* found = grid.find ((size_t) step, note);

    // Missing or muted notes are left alone and the document is not touched.
    if (found == nullptr || found->core.muted)
        return;

    auto& cell = *found;

    // Cycles 1, 2, ..., maxSubNotes, then back to 1: at maxSubNotes the remainder is 0.
    const int newDivision = cell.core.substepDiv % CoreNoteEvent::maxSubNotes + 1;
    cell.core.substepDiv = newDivision;

    // The rendered sub-notes are reshaped in place, so a note can be re-divided while
    // playing without a full rendering. A note without current sub-notes (dropped, or not
    // rendered since the map was replaced) waits for the next rendering instead.
    if (hasCurrentSubEvents (cell))
    {
        const std::lock_guard<RecursivePriorityMutex> lock (renderLock);

        const double tick = 1.0 / ticksPerBeat;
        // The span in beats the sub-notes share: with ssDivMethod modLength in beats, otherwise
        // one step; at subdiv 4 and division 3 each sub-note lasts 0.25 / 3, about 0.083 beats,
        // never less than one tick.
        const double span = cell.core.ssDivMethod ? cell.modLength / (double) ticksPerBeat
                                                  : 1.0 / subdiv;

        // The first sub-note keeps its position; the others are erased and made again from it,
        // evenly spaced.
        auto firstEvent = cell.subEvents[0];
        const double position = firstEvent->first;

        for (int i = 1; i < cell.numSubEvents; ++i)
            finalNoteEvents.erase (cell.subEvents[(size_t) i]);

        if (newDivision == 1)
        {
            // An undivided note takes modLength in beats again, at least one tick.
            firstEvent->second.duration = std::max (tick, cell.modLength / (double) ticksPerBeat);
        }
        else
        {
            const double length = std::max (tick, span / newDivision);
            firstEvent->second.duration = length;

            auto copy = firstEvent->second;
            copy.first = false;     // one probability draw per note, made by its first sub-note

            for (int i = 1; i < newDivision; ++i)
                cell.subEvents[(size_t) i] = finalNoteEvents.emplace (position + i * length, copy);
        }

        cell.numSubEvents = (int16_t) newDivision;
        // The keys of finalNoteEvents changed, so the range is published before renderLock is
        // released.
        publishRenderedKeyRange();
    }

    document.touch();
}

void Track::setPerNoteDeltaVel (int step, int note, int subIndex, float delta)
{
    auto* found = grid.find ((size_t) step, note);

    if (found == nullptr || subIndex < 0 || subIndex >= CoreNoteEvent::maxSubNotes)
        return;

    auto& cell = *found;

    cell.core.deltaVelRelAdditive[(size_t) subIndex] = delta;

    if (! cell.core.muted && hasCurrentSubEvents (cell) && subIndex < cell.numSubEvents)
    {
        const std::lock_guard<RecursivePriorityMutex> lock (renderLock);
        // The modulated velocity plus the delta, held to 0..1: 0.8 plus 0.3 plays 1.0.
        cell.subEvents[(size_t) subIndex]->second.velocity = juce::jlimit (0.0f, 1.0f, delta + cell.modVelocity);
    }

    document.touch();
}

void Track::setProbability (int step, int note, float probability)
{
    auto* found = grid.find ((size_t) step, note);

    if (found == nullptr)
        return;

    auto& cell = *found;

    cell.core.probability = probability;

    if (! cell.core.muted && hasCurrentSubEvents (cell))
    {
        const std::lock_guard<RecursivePriorityMutex> lock (renderLock);
        // Bounded by the rendered sub-notes as well as by the division.
        const int count = std::min ((int) cell.core.substepDiv, (int) cell.numSubEvents);

        for (int i = 0; i < count; ++i)
            cell.subEvents[(size_t) i]->second.probability = probability;
    }

    document.touch();
}

void Track::unselectAll()
{
    // Empty cells are never selected.
    grid.forEachCell ([] (size_t, int, NoteEvent& cell) { cell.core.selected = false; });
}

bool Track::muteSwitchForSelected()
{
    // Only selected notes in the note range are counted and flipped, since both passes walk
    // stepNoteSets.
    int muted = 0, unmuted = 0;

    for (size_t s = 0; s < grid.size(); ++s)
    {
        for (auto n : stepNoteSets[s])
        {
            const auto* cell = grid.find (s, n);

            if (cell != nullptr && cell->core.selected)
                ++(cell->core.muted ? muted : unmuted);
        }
    }

    // The majority decides, so a mixed selection ends up all muted or all unmuted.
    const bool unmute = muted > unmuted;
    // A tie, two muted against two unmuted, mutes all of them; with nothing selected the method
    // returns false without rendering.
    bool changed = false;

    for (size_t s = 0; s < grid.size(); ++s)
    {
        for (auto n : stepNoteSets[s])
        {
            auto* cell = grid.find (s, n);

            if (cell != nullptr && cell->core.selected && cell->core.muted == unmute)
            {
                cell->core.muted = ! unmute;
                changed = true;
            }
        }
    }

    if (! changed)
        return false;

    applyAllModulation (true);
    document.touch();
    return true;
}

void Track::forEachSelected (const std::function<void (int, int, NoteEvent&)>& fn)
{
    for (size_t s = 0; s < stepNoteSets.size(); ++s)
    {
        // The function may edit the track; walk a copy of the step's notes, and pass
        // over a note that an earlier call removed.
        const auto notes = stepNoteSets[s];

        for (auto n : notes)
        {
            auto* cell = grid.find (s, n);

            if (cell != nullptr && cell->core.selected)
                fn ((int) s, n, *cell);
        }
    }
}

bool Track::combineSelected()
{
    std::array<int, numNoteNumbers> firstStep, lastStep;
    firstStep.fill (-1);
    lastStep.fill (-1);

    for (size_t s = 0; s < stepNoteSets.size(); ++s)
    {
        for (auto n : stepNoteSets[s])
        {
            const auto* cell = grid.find (s, n);

            if (cell != nullptr && cell->core.selected)
            {
                if (firstStep[(size_t) n] < 0)
                    firstStep[(size_t) n] = (int) s;

                lastStep[(size_t) n] = (int) s;
            }
        }
    }

    bool combined = false;

    for (int n = 0; n < numNoteNumbers; ++n)
    {
        const int f = firstStep[(size_t) n];
        const int l = lastStep[(size_t) n];

        if (f < 0 || f == l)
            continue;

        auto event = grid.find ((size_t) f, n)->core;
        // Spans from the first note's start to the last note's end: at subdiv 4, steps 2 and 5
        // with a last duration of 240 ticks give 3 / 4 x 960 + 240 = 960 ticks.
        event.durationTick = (int32_t) ((double) (l - f) / subdiv * ticksPerBeat
                                        + grid.find ((size_t) l, n)->core.durationTick);

        // Every selected cell of the pitch goes, the ones between first and last too; the combined
        // note then takes the first one's place with its other settings.
        for (size_t s = 0; s < grid.size(); ++s)
            if (const auto* cell = grid.find (s, n); cell != nullptr && cell->core.selected)
                removeCell ((int) s, n);

        writeCell (f, n, event);
        combined = true;
    }

    if (! combined)
        return false;

    // Rendered once for all pitches; each delete and write rendering on its own ends in
    // the same state.
    applyAllModulation (true);
    document.touch();
    return true;
}

bool Track::clearAll (int startStep, int count)
{
    const int numSteps = getNumSteps();

    if (numSteps == 0)
        return false;

    // A negative or too large count clears every step once.
    if (count < 0 || count > numSteps)
        count = numSteps;

    // The start wraps both ways: -1 on an 8-step track starts at step 7.
    int s = ((startStep % numSteps) + numSteps) % numSteps;
    bool removed = false;

    for (int i = 0; i < count; ++i)
    {
        // Only notes listed in stepNoteSets, that is in the note range, are removed from the grid.
        for (auto n : stepNoteSets[(size_t) s])
            removed = grid.remove ((size_t) s, n) || removed;

        stepNoteSets[(size_t) s].clear();
        s = (s + 1) % numSteps;
    }

    if (! removed)
        return false;

    pruneTrackNoteSet();

    {
        const std::lock_guard<RecursivePriorityMutex> lock (renderLock);
        // Instead of rendering again, every rendered note is dropped; the new generation makes
        // every remaining cell's sub-note references stale.
        finalNoteEvents.clear();
        advanceRenderGeneration();
        publishRenderedKeyRange();
    }

    document.touch();
    return true;
}

void Track::setNoteRange (const NoteRange& range)
{
    noteRange.store (range);

    // The step sets and the union are rebuilt from every cell in the grid; cells outside the new
    // range stay in the grid, unlisted.
    trackNoteSet.clear();

    for (auto& set : stepNoteSets)
        set.clear();

    // An inverted range lists no notes; the bounds are clamped to 0..127.
    if (range.rangeEnd >= range.rangeStart)
    {
        const int low = std::max (0, (int) range.rangeStart);
        const int high = std::min (numNoteNumbers - 1, (int) range.rangeEnd);

        for (size_t s = 0; s < grid.size(); ++s)
        {
            auto& set = stepNoteSets[s];

            grid.forEachCell (s, [&] (int n, const NoteEvent&)
            {
                if (low <= n && n <= high)
                {
                    set.insert (set.end(), n);
                    trackNoteSet.insert (n);
                }
            });
        }
    }

    applyAllModulation (true);
    notifyListeners (RangeChanged);
}
