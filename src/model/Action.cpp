/*
 * Keeps the undo history and the steps that go in it. ActionManager owns the steps in order, with
 * a cursor: steps before it are done, and steps from it on have been undone and can be redone. A
 * push drops those undone steps. Each step holds UUIDs and XML snapshots rather than pointers, and
 * looks up its pattern or track in the document again at every undo or redo. Most steps do nothing
 * if the pattern or track is gone. ActionGroup bundles several steps into one, and whole-pattern
 * and whole-song steps reapply a snapshot by reimporting it.
 */
#include "model/Action.h"

#include "model/NoteEvent.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <mutex>

namespace
{
    // A missing snapshot reads as the empty string, so two missing snapshots compare equal.
    juce::String toText (const juce::XmlElement* element)
    {
        return element != nullptr ? element->toString() : juce::String();
    }
}

//==============================================================================
ActionManager::~ActionManager() = default;

void ActionManager::push (Action* action)
{
    // The manager takes ownership of the raw pointer. A null action still drops the redo tail and
    // moves the cursor to the end, without adding a step.
    std::unique_ptr<Action> owned (action);

    // An empty history resets any leftover cursor before the erase below uses it.
    if (actions.empty())
        cursor = 0;

    // The undone steps can no longer be redone.
    actions.erase (actions.begin() + (std::ptrdiff_t) juce::jmin (cursor, actions.size()), actions.end());

    if (owned != nullptr)
        actions.push_back (std::move (owned));

    // With five steps and two undone (cursor 3), a push erases entries 3 and 4 and appends the new
    // step. The cursor ends at 4, the new size.
    cursor = actions.size();
}

bool ActionManager::undo()
{
    if (actions.empty())
    {
        cursor = 0;
        return false;
    }

    // A cursor of 0 means every step is already undone.
    if (cursor == 0)
        return false;

    // The cursor points one past the last done step, so it drops first and then names the step to
    // undo. With cursor 3, entry 2 is undone and the cursor stays at 2.
    --cursor;
    actions[cursor]->undo();

    // onStepTaken runs only after a step was actually taken, never on a refused undo or redo.
    if (onStepTaken)
        onStepTaken();

    return true;
}

bool ActionManager::redo()
{
    if (actions.empty())
    {
        cursor = 0;
        return false;
    }

    // A cursor at the end means nothing has been undone, so there is nothing to redo.
    if (cursor >= actions.size())
        return false;

    // Move first: an action that pushes while it redoes must not have its own
    // entry dropped as redo tail.
    auto* action = actions[cursor].get();
    ++cursor;
    action->redo();

    if (onStepTaken)
        onStepTaken();

    return true;
}

void ActionManager::clear()
{
    // Drops every step, done or undone, and destroys the owned actions with it.
    actions.clear();
    cursor = 0;
}

//==============================================================================
ActionGroup::~ActionGroup() = default;

void ActionGroup::add (Action* action)
{
    // A null step is skipped rather than stored.
    if (action != nullptr)
        actions.emplace_back (action);
}

void ActionGroup::undo()
{
    // Steps are undone last to first and redone first to last, so each undo sees the state that
    // the steps after it have already unwound.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        (*it)->undo();
}

void ActionGroup::redo()
{
    for (auto& action : actions)
        action->redo();
}

//==============================================================================
TrackAdditionAction::TrackAdditionAction (TempelloDocument& doc, const juce::String& patternUuidIn,
                                          const Track& track, const juce::String& positionIn)
    : document (doc),
      patternUuid (patternUuidIn),
      trackXml (track.exportToXML (false)),
      trackUuid (track.uuid),
      position (positionIn)
{
}

TrackAdditionAction::~TrackAdditionAction() = default;

// The track snapshot and UUID were taken when the action was built. Undo removes the track by that
// UUID, and redo inserts the snapshot again at the recorded position. Both act only while the
// pattern still exists.
void TrackAdditionAction::undo()
{
    if (auto pattern = document.getPatternByUuid (patternUuid))
        pattern->removeTrack (trackUuid);
}

void TrackAdditionAction::redo()
{
    if (auto pattern = document.getPatternByUuid (patternUuid))
        pattern->insertTrack (trackXml.get(), position);
}

//==============================================================================
TrackRemovalAction::TrackRemovalAction (TempelloDocument& doc, const juce::String& patternUuidIn,
                                        const Track& track, const juce::String& positionIn)
    : document (doc),
      patternUuid (patternUuidIn),
      trackXml (track.exportToXML (false)),
      trackUuid (track.uuid),
      position (positionIn)
{
}

TrackRemovalAction::~TrackRemovalAction() = default;

void TrackRemovalAction::undo()
{
    // The mirror of track addition: undo reinserts the snapshot taken at construction, and redo
    // removes the track by its UUID.
    if (auto pattern = document.getPatternByUuid (patternUuid))
        pattern->insertTrack (trackXml.get(), position);
}

void TrackRemovalAction::redo()
{
    if (auto pattern = document.getPatternByUuid (patternUuid))
        pattern->removeTrack (trackUuid);
}

//==============================================================================
PatternAdditionAction::PatternAdditionAction (TempelloDocument& doc, const Pattern& pattern,
                                              const juce::String& positionIn)
    : document (doc),
      patternUuid (pattern.uuid),
      patternXml (pattern.exportToXML()),
      position (positionIn)
{
}

PatternAdditionAction::~PatternAdditionAction() = default;

void PatternAdditionAction::undo()
{
    // Unlike the track steps, no pattern is looked up or checked here. The document's
    // removePattern and insertPattern take the UUID and the snapshot directly.
    document.removePattern (patternUuid, false);
}

void PatternAdditionAction::redo()
{
    document.insertPattern (position, patternXml.get());
}

//==============================================================================
PatternRemovalAction::PatternRemovalAction (TempelloDocument& doc, std::unique_ptr<juce::XmlElement> xml,
                                            const juce::String& uuid, const juce::String& positionIn)
    : document (doc),
      patternXml (std::move (xml)),
      patternUuid (uuid),
      position (positionIn)
{
}

PatternRemovalAction::~PatternRemovalAction() = default;

void PatternRemovalAction::undo()
{
    document.insertPattern (position, patternXml.get());
}

void PatternRemovalAction::redo()
{
    document.removePattern (patternUuid, false);
}

//==============================================================================
TrackRangeChangeAction::TrackRangeChangeAction (TempelloDocument& doc, const juce::String& patternUuidIn,
                                                const juce::String& trackUuidIn)
    : document (doc),
      patternUuid (patternUuidIn),
      trackUuid (trackUuidIn),
      before (std::make_unique<NoteRange> (NoteRange { 0, 0 })),
      after (std::make_unique<NoteRange> (NoteRange { 0, 0 }))
{
}

TrackRangeChangeAction::~TrackRangeChangeAction() = default;

// Both ranges start as { 0, 0 }. Undo and redo apply whatever before and after hold at that time.
void TrackRangeChangeAction::undo()
{
    if (auto* track = document.findTrack (patternUuid, trackUuid))
        track->setNoteRange (*before);
}

void TrackRangeChangeAction::redo()
{
    if (auto* track = document.findTrack (patternUuid, trackUuid))
        track->setNoteRange (*after);
}

//==============================================================================
NonRecoverableTrackContnetChangeAction::NonRecoverableTrackContnetChangeAction (TempelloDocument& doc,
                                                                                const juce::String& patternUuidIn)
    : document (doc), patternUuid (patternUuidIn)
{
}

NonRecoverableTrackContnetChangeAction::~NonRecoverableTrackContnetChangeAction() = default;

void NonRecoverableTrackContnetChangeAction::registerPreAction (const Track* track)
{
    // A null track leaves any earlier snapshot and UUID in place.
    if (track == nullptr)
        return;

    before.reset (track->exportToXML (false));
    // The track's UUID is recorded only here, so undo and redo can find the track only once a
    // pre-action snapshot has been registered.
    trackUuid = track->uuid;
}

void NonRecoverableTrackContnetChangeAction::registerPostAction (const Track* track)
{
    // A null track leaves after as it was.
    if (track != nullptr)
        after.reset (track->exportToXML (false));
}

bool NonRecoverableTrackContnetChangeAction::isChanged() const
{
    // Compares the two snapshots as text. With neither registered, both are empty and the step
    // counts as unchanged. With only one registered, it counts as changed.
    return toText (before.get()) != toText (after.get());
}

void NonRecoverableTrackContnetChangeAction::undo()
{
    // Hands the snapshot to the pattern to build a new track instance under the stored UUID, in
    // place of editing the existing track.
    if (auto pattern = document.getPatternByUuid (patternUuid))
        pattern->replaceWithNewTrackInstance (trackUuid, before.get());
}

void NonRecoverableTrackContnetChangeAction::redo()
{
    if (auto pattern = document.getPatternByUuid (patternUuid))
        pattern->replaceWithNewTrackInstance (trackUuid, after.get());
}

//==============================================================================
ModulationStateChangeAction::ModulationStateChangeAction (TrackDocument& doc, const juce::String& patternUuidIn,
                                                          const juce::String& trackUuidIn,
                                                          const juce::String& modulatorUuidIn,
                                                          std::unique_ptr<juce::XmlElement> beforeIn)
    : document (doc),
      patternUuid (patternUuidIn),
      before (std::move (beforeIn)),
      trackUuid (trackUuidIn),
      modulatorUuid (modulatorUuidIn)
{
}

ModulationStateChangeAction::~ModulationStateChangeAction() = default;

void ModulationStateChangeAction::undo()
{
    // Each direction does nothing while its snapshot is null. The constructor sets only before and
    // leaves after null, so redo does nothing while after stays so.
    if (before == nullptr)
        return;

    // The track is found through the TrackDocument given at construction, by pattern and track
    // UUID. The modulator's content is then replaced by its UUID.
    if (auto* track = document.findTrack (patternUuid, trackUuid))
        track->applyModulatorContent (modulatorUuid, before.get());
}

void ModulationStateChangeAction::redo()
{
    if (after == nullptr)
        return;

    if (auto* track = document.findTrack (patternUuid, trackUuid))
        track->applyModulatorContent (modulatorUuid, after.get());
}

//==============================================================================
NonRecoverablePatternChangeAction::NonRecoverablePatternChangeAction (TempelloDocument& doc,
                                                                      std::unique_ptr<juce::XmlElement> beforeIn,
                                                                      std::unique_ptr<juce::XmlElement> afterIn,
                                                                      const juce::String& uuid)
    : document (doc), before (std::move (beforeIn)), after (std::move (afterIn)), patternUuid (uuid)
{
}

NonRecoverablePatternChangeAction::~NonRecoverablePatternChangeAction() = default;

static void reimportPattern (TempelloDocument& document, const juce::String& uuid, juce::XmlElement* element)
{
    // A missing snapshot leaves the pattern untouched and takes no lock.
    if (element == nullptr)
        return;

    // The import replaces a live pattern's whole track list.
    std::lock_guard<RecursivePriorityMutex> lock (trackLock);

    // A pattern that has since gone is skipped; the lock is still taken and released.
    if (auto pattern = document.getPatternByUuid (uuid))
        pattern->importFromXML (element, true);
}

void NonRecoverablePatternChangeAction::undo()
{
    // Both directions share reimportPattern and differ only in which snapshot they pass.
    reimportPattern (document, patternUuid, before.get());
}

void NonRecoverablePatternChangeAction::redo()
{
    reimportPattern (document, patternUuid, after.get());
}

//==============================================================================
NonRecoverableSongChangeAction::NonRecoverableSongChangeAction (TempelloDocument& doc,
                                                                std::unique_ptr<juce::XmlElement> beforeIn,
                                                                std::unique_ptr<juce::XmlElement> afterIn)
    : document (doc), before (std::move (beforeIn)), after (std::move (afterIn))
{
}

NonRecoverableSongChangeAction::~NonRecoverableSongChangeAction() = default;

void NonRecoverableSongChangeAction::undo()
{
    // The live song is cleared, and then the snapshot is imported into it together with the
    // document.
    document.song->clear();
    document.song->importFromXml (document, before.get());
}

void NonRecoverableSongChangeAction::redo()
{
    document.song->clear();
    document.song->importFromXml (document, after.get());
}
