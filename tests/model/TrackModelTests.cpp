/*
 * Unit tests for the track model, built on the fake-document fixture. They cover construction
 * defaults and modulator chain order, colour numbering, renaming, resizing by beats, the flow from
 * a modulator gesture to an undo action, hint state, listener bookkeeping, cloning and teardown.
 * Most tests make a track and drive it through public calls or by playing listener messages to it.
 * They then check its fields, the render generation, the flags a FlagRecorder heard, and the
 * touches and undo actions the fake document collected. A gesture runs Begin, any number of
 * ValueChanged, then End; the track keeps a pending snapshot between Begin and End and pushes one
 * action at End.
 */
#include "TrackTestFixture.h"

#include "model/Tempello.h"

namespace
{
    // The eleven modulator IDs a new track is expected to hold, in chain order; the construction
    // test compares idsOf against this element by element, so both content and order matter.
    const std::vector<juce::String> chainIds {
        "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
        "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
        "Strum", "Cycle", "Gate"
    };

    std::vector<juce::String> idsOf (const Track& t)
    {
        std::vector<juce::String> ids;
        for (auto& m : t.modulators)
            ids.push_back (m->getModulatorID());
        return ids;
    }

    // Plays a modulator message to each listener the modulator has, as the modulator itself would;
    // iterating a copy of the list keeps the loop valid if a listener registers or unregisters
    // while it is being told.
    void sendGesture (Modulator& m, ModulationStateChangeType change)
    {
        const auto toNotify = m.listeners;
        for (auto* l : toNotify)
            l->modulatorStateChanged (&m, m.getType(), change);
    }
}

using TrackModel = TrackTest;

TEST_F (TrackModel, NewTrackHasDefaultShapeAndChainInFixedOrder)
{
    // 8 beats at the fixture's 4 steps per beat gives 32 steps, each a row of 128 pitch cells.
    auto t = makeTrack (8);

    EXPECT_EQ (t->getNumSteps(), 32);
    EXPECT_EQ (t->stepNoteSets.size(), 32u);
    for (auto& step : t->grid)
        EXPECT_EQ (step.size(), 128u);

    EXPECT_EQ (t->subdiv, 4);
    EXPECT_EQ (t->midiOutChannel, 1);
    EXPECT_EQ (t->trackHeight, 108);
    EXPECT_TRUE (t->viewType);
    EXPECT_EQ (t->getNoteRange(), (NoteRange { 0, 127 }));
    EXPECT_EQ (t->lockedScaleKey, -1);
    EXPECT_EQ (t->lockedScale, nullptr);
    EXPECT_EQ (t->name, "Track1");
    EXPECT_TRUE (t->uuid.isNotEmpty());
    EXPECT_EQ (t->trackColour, GetColourCyclic (0));
    EXPECT_TRUE (t->finalNoteEvents.empty());

    EXPECT_EQ (idsOf (*t), chainIds);

    // Each modulator is expected to have the track as its sole listener, which is how gestures
    // reach the track.
    for (auto& m : t->modulators)
    {
        ASSERT_EQ (m->listeners.size(), 1u);
        EXPECT_EQ (m->listeners[0], static_cast<ModulatorChangeStateListener*> (t.get()));
    }

    // Construction must not mark the document as changed.
    EXPECT_EQ (doc.touches, 0);
}

TEST_F (TrackModel, ColourComesFromNumberingModulo16)
{
    // 17 mod 16 = 1 and 3 stays 3; -1 wraps to 15 rather than giving a negative index.
    EXPECT_EQ (makeTrack (4, 17)->trackColour, GetColourCyclic (1));
    EXPECT_EQ (makeTrack (4, 3)->trackColour, GetColourCyclic (3));
    // A negative numbering still gets a colour of the cycle.
    EXPECT_EQ (makeTrack (4, -1)->trackColour, GetColourCyclic (15));
}

TEST_F (TrackModel, TwoNewTracksHaveDifferentUuids)
{
    EXPECT_NE (makeTrack()->uuid, makeTrack()->uuid);
}

TEST_F (TrackModel, SetNameTouchesOnlyOnChange)
{
    auto t = makeTrack();
    // Setting the current name again must not touch the document.
    t->setName ("Track1");
    EXPECT_EQ (doc.touches, 0);
    t->setName ("Bass");
    EXPECT_EQ (t->name, "Bass");
    EXPECT_EQ (doc.touches, 1);
}

TEST_F (TrackModel, SetLengthGrowthRepeatsContentAndShrinkRemovesIt)
{
    auto t = makeTrack (4);
    // The selected flag is set so the test can see that growth copies the whole cell, not just its
    // existence.
    t->setNote (3, 60, makeNote (0.5f, 120, true), false);

    // 4 beats (16 steps) grow to 12 beats (48 steps), so the note at step 3 repeats at 19 and 35,
    // and three events render.
    t->setLength (12);
    ASSERT_EQ (t->getNumSteps(), 48);
    for (int s : { 3, 19, 35 })
    {
        EXPECT_TRUE (t->grid[(size_t) s][60].exists) << s;
        EXPECT_EQ (t->stepNoteSets[(size_t) s].count (60), 1u) << s;
        EXPECT_TRUE (t->grid[(size_t) s][60].core.selected) << s;
    }
    EXPECT_EQ (t->finalNoteEvents.size(), 3u);

    // Pitch 61 only occurs in the part that the shrink removes.
    t->setNote (40, 61, makeNote(), false);
    // Shrinking back to 16 steps drops step 40, so pitch 61 must leave the track's note set while
    // 60 stays and one event remains.
    t->setLength (4);
    EXPECT_EQ (t->getNumSteps(), 16);
    EXPECT_EQ (t->stepNoteSets.size(), 16u);
    EXPECT_EQ (t->trackNoteSet, (std::set<int> { 60 }));
    EXPECT_EQ (t->finalNoteEvents.size(), 1u);

    // Neither growing nor shrinking is expected to touch the document.
    EXPECT_EQ (doc.touches, 0);
}

TEST_F (TrackModel, SetLengthBeyondTwiceCopiesCopies)
{
    auto t = makeTrack (1);     // 4 steps
    t->setNote (1, 50, makeNote(), false);
    // 4 steps grow to 12, so the note at step 1 must show at 5 and 9: the repeat continues past
    // one copy.
    t->setLength (3);

    for (int s = 0; s < 12; ++s)
        EXPECT_EQ (t->grid[(size_t) s][50].exists, s % 4 == 1) << s;
}

TEST_F (TrackModel, SetLengthToSameLengthDoesNotRender)
{
    auto t = makeTrack (4);
    t->setNote (0, 60, makeNote(), false);
    // renders reads the render generation, so an unchanged value shows that no rebuild ran.
    const auto before = renders (*t);
    t->setLength (4);
    EXPECT_EQ (renders (*t), before);
}

TEST_F (TrackModel, SetLengthDoesNotRepeatNotesOutsideRange)
{
    auto t = makeTrack (1);
    // With the range starting at 36, pitch 20 lies outside it, and only pitch 40 may be repeated
    // into the new steps 4 to 7.
    t->setNoteRange ({ 36, 127 });
    t->setNote (0, 20, makeNote(), false);
    t->setNote (0, 40, makeNote(), false);
    t->setLength (2);

    EXPECT_TRUE (t->grid[4][40].exists);
    EXPECT_FALSE (t->grid[4][20].exists);
}

TEST_F (TrackModel, LengthIsBoundedWhateverTheBeatsAndStepsPerBeat)
{
    // numBeats x steps per beat overflows an int in the last two cases.
    struct Case { int beats; int stepsPerBeat; int steps; };
    // Products past the bound, including ones that overflow an int, are expected to clamp to
    // Track::maxSteps, and a negative factor to give zero steps rather than a negative count.
    const Case cases[] = { { 4096, 4, Track::maxSteps }, { 4097, 4, Track::maxSteps },
                           { 1 << 20, 1 << 20, Track::maxSteps }, { 2147483647, 4, Track::maxSteps },
                           { -3, 4, 0 }, { 3, -4, 0 } };

    for (auto& c : cases)
        EXPECT_EQ (Track::stepsFor (c.beats, c.stepsPerBeat), c.steps) << c.beats << " x " << c.stepsPerBeat;

    auto t = makeTrack (1);
    // The setLength path must clamp the same way.
    t->setLength (1 << 30);
    EXPECT_EQ (t->getNumSteps(), Track::maxSteps);

    // A size attribute far past any int must also be clamped when the track is read from XML.
    auto xml = juce::parseXML ("<Track size=\"3221474836474\" subdiv=\"4\"/>");
    Track read (doc, nullptr, xml.get());
    EXPECT_EQ (read.getNumSteps(), Track::maxSteps);
}

TEST_F (TrackModel, SetLengthOnEmptyTrackStaysEmpty)
{
    // Zero beats gives zero steps; growing to 2 beats must give 8 empty steps, there being nothing
    // to repeat.
    auto t = makeTrack (0);
    t->setLength (2);
    EXPECT_EQ (t->getNumSteps(), 8);
    EXPECT_TRUE (t->trackNoteSet.empty());
}

TEST_F (TrackModel, ModulatorGestureIsOneUndoStepAndRendersOnEveryChange)
{
    auto t = makeTrack();
    FlagRecorder recorder;
    t->addListener (&recorder);
    t->setNote (0, 60, makeNote (0.5f), false);

    auto* gain = findModulator<GainVelocity> (*t);
    ASSERT_NE (gain, nullptr);
    const auto rendersBefore = renders (*t);

    // Begin only takes the before snapshot: there is no render and no notification.
    sendGesture (*gain, ModulationStateChangeType::GestureBegin);
    EXPECT_EQ (renders (*t), rendersBefore);
    EXPECT_TRUE (recorder.flags.empty());

    // Each ValueChanged renders once but pushes no action.
    for (double x : { 0.1, 0.2, 0.3 })
    {
        gain->setIntensity (x);
        sendGesture (*gain, ModulationStateChangeType::ValueChanged);
    }

    EXPECT_EQ (renders (*t), rendersBefore + 3);
    EXPECT_TRUE (doc.actions.empty());

    // End renders once more and pushes the single action; the three ValueChanged messages and the
    // End each notify flag 4 and touch the document, giving four of each.
    sendGesture (*gain, ModulationStateChangeType::GestureEnd);

    EXPECT_EQ (renders (*t), rendersBefore + 4);
    EXPECT_EQ (recorder.flags, (std::vector<int> { 4, 4, 4, 4 }));
    EXPECT_EQ (doc.touches, 4);
    EXPECT_TRUE (t->pendingModulationActions.empty());

    ASSERT_EQ (doc.actions.size(), 1u);
    auto* action = dynamic_cast<ModulationStateChangeAction*> (doc.actions[0].get());
    ASSERT_NE (action, nullptr);
    EXPECT_EQ (action->patternUuid, doc.patternUuid);
    EXPECT_EQ (action->trackUuid, t->uuid);
    EXPECT_EQ (action->modulatorUuid, gain->uuid);
    ASSERT_NE (action->before, nullptr);
    ASSERT_NE (action->after, nullptr);
    // The before snapshot holds the intensity at Begin (0.0) and the after snapshot the one at End
    // (0.3); the velocity check below expects 0.5 × (1 + 0.3) = 0.65.
    EXPECT_DOUBLE_EQ (action->before->getDoubleAttribute ("intensity"), 0.0);
    EXPECT_DOUBLE_EQ (action->after->getDoubleAttribute ("intensity"), 0.3);

    // The render used the new intensity.
    EXPECT_NEAR (t->finalNoteEvents.begin()->second.velocity, 0.65f, 1e-5);

    t->removeListener (&recorder);
}

TEST_F (TrackModel, GestureEndPushesEvenWithoutChange)
{
    auto t = makeTrack();
    auto& m = *t->modulators[0];
    // Begin followed straight by End still yields one action, even though before and after are
    // equal.
    sendGesture (m, ModulationStateChangeType::GestureBegin);
    sendGesture (m, ModulationStateChangeType::GestureEnd);
    EXPECT_EQ (doc.actions.size(), 1u);
}

TEST_F (TrackModel, SecondBeginReplacesSnapshotAndEndWithoutBeginDoesNothing)
{
    auto t = makeTrack();
    FlagRecorder recorder;
    t->addListener (&recorder);
    auto& shift = *findModulator<ShiftModulator> (*t);

    // End with no pending Begin is ignored: no action, no notification, no touch.
    sendGesture (shift, ModulationStateChangeType::GestureEnd);
    EXPECT_TRUE (doc.actions.empty());
    EXPECT_TRUE (recorder.flags.empty());
    EXPECT_EQ (doc.touches, 0);

    sendGesture (shift, ModulationStateChangeType::GestureBegin);
    shift.setIntensity (0.5);
    // A second Begin replaces the pending snapshot rather than adding one, so before becomes 0.5,
    // not the original 0.0.
    sendGesture (shift, ModulationStateChangeType::GestureBegin);
    EXPECT_EQ (t->pendingModulationActions.size(), 1u);
    shift.setIntensity (0.7);
    sendGesture (shift, ModulationStateChangeType::GestureEnd);

    ASSERT_EQ (doc.actions.size(), 1u);
    auto* action = dynamic_cast<ModulationStateChangeAction*> (doc.actions[0].get());
    EXPECT_DOUBLE_EQ (action->before->getDoubleAttribute ("intensity"), 0.5);
    EXPECT_DOUBLE_EQ (action->after->getDoubleAttribute ("intensity"), 0.7);

    t->removeListener (&recorder);
}

TEST_F (TrackModel, HintKindFollowsModulatorCategory)
{
    auto t = makeTrack();
    struct Case { juce::String id; int kind; };

    // Gain is expected to map to hint kind 0, Shift to 1 and Strum to 2.
    for (const auto& c : { Case { "GainVelocity", 0 }, Case { "ShiftModulator", 1 }, Case { "Strum", 2 } })
    {
        for (auto& m : t->modulators)
        {
            if (m->getModulatorID() != c.id)
                continue;

            // Clearing the hint first shows that each ValueChanged turns it back on and stamps a
            // time.
            t->modulationHintActive = false;
            t->modulatorStateChanged (m.get(), m->getType(), ModulationStateChangeType::ValueChanged);
            EXPECT_EQ (t->modulationHintKind, c.kind) << c.id;
            EXPECT_TRUE (t->modulationHintActive);
            EXPECT_GT (t->modulationHintTime, 0);
        }
    }
}

TEST_F (TrackModel, UserWantsCurrentStateNotifiesWithoutRendering)
{
    auto t = makeTrack();
    FlagRecorder recorder;
    t->addListener (&recorder);
    const auto before = renders (*t);

    // Asking for the current state shows a kind-1 hint and notifies flag 4 once, but neither
    // renders nor touches.
    t->userWantsCurrentState (findModulator<ShiftModulator> (*t));
    EXPECT_EQ (t->modulationHintKind, 1);
    EXPECT_TRUE (t->modulationHintActive);
    EXPECT_EQ (recorder.flags, (std::vector<int> { 4 }));
    EXPECT_EQ (renders (*t), before);
    EXPECT_EQ (doc.touches, 0);

    // The index indicator only sets fields, so the flag count stays at 1.
    t->userWantsIndexIndicator (5, 8);
    EXPECT_EQ (t->indexHintIndex, 5);
    EXPECT_EQ (t->indexHintEnd, 8);
    EXPECT_TRUE (t->indexHintActive);
    EXPECT_EQ (recorder.flags.size(), 1u);

    t->removeListener (&recorder);
}

TEST_F (TrackModel, ApplyModulatorContentImportsAndRenders)
{
    auto t = makeTrack();
    FlagRecorder recorder;
    t->addListener (&recorder);
    t->setNote (0, 60, makeNote (0.5f), false);

    auto& gain = *findModulator<GainVelocity> (*t);
    gain.setIntensity (0.5);
    // The snapshot is exported at 0.5, then the intensity is reset to 0.0 so the import has
    // something to change.
    std::unique_ptr<juce::XmlElement> snapshot (gain.exportToXml());
    gain.setIntensity (0.0);

    const auto before = renders (*t);
    // Importing is expected to render twice, notify flag 4 once, touch once, and give velocity 0.5
    // × 1.5 = 0.75.
    t->applyModulatorContent (gain.uuid, snapshot.get());

    EXPECT_DOUBLE_EQ (gain.getIntensities()[0], 0.5);
    EXPECT_EQ (renders (*t), before + 2);
    EXPECT_EQ (recorder.flags, (std::vector<int> { 4 }));
    EXPECT_EQ (doc.touches, 1);
    EXPECT_NEAR (t->finalNoteEvents.begin()->second.velocity, 0.75f, 1e-5);

    // An unknown uuid is ignored without rendering.
    t->applyModulatorContent ("no-such-uuid", snapshot.get());
    EXPECT_EQ (renders (*t), before + 2);

    t->removeListener (&recorder);
}

TEST_F (TrackModel, UndoOfModulatorGestureRestoresSnapshot)
{
    auto t = makeTrack();
    // Registering the track lets the fake document's findTrack resolve the action's uuids during
    // undo and redo.
    doc.tracks.push_back (t.get());
    auto& gain = *findModulator<GainVelocity> (*t);

    sendGesture (gain, ModulationStateChangeType::GestureBegin);
    gain.setIntensity (0.4);
    sendGesture (gain, ModulationStateChangeType::GestureEnd);

    ASSERT_EQ (doc.actions.size(), 1u);
    // Undo restores the before snapshot (0.0) and redo the after one (0.4).
    doc.actions[0]->undo();
    EXPECT_DOUBLE_EQ (gain.getIntensities()[0], 0.0);
    doc.actions[0]->redo();
    EXPECT_DOUBLE_EQ (gain.getIntensities()[0], 0.4);
}

TEST_F (TrackModel, CloneHasNewUuidAndSameContent)
{
    auto t = makeTrack();
    t->setNote (2, 64, makeNote (0.6f, 240, true), false);
    t->setNoteRange ({ 10, 100 });
    t->name = "Lead";
    findModulator<ShiftModulator> (*t)->setIntensity (0.25);

    // The clone gets a fresh track uuid, but its modulators keep their uuids and its event map
    // holds the one note.
    auto c = t->clone();
    EXPECT_NE (c->uuid, t->uuid);
    EXPECT_EQ (c->name, "Lead");
    EXPECT_TRUE (c->grid[2][64].exists);
    EXPECT_EQ (c->grid[2][64].core.durationTick, 240);
    EXPECT_EQ (c->getNoteRange(), (NoteRange { 10, 100 }));
    EXPECT_DOUBLE_EQ (findModulator<ShiftModulator> (*c)->getIntensities()[0], 0.25);
    EXPECT_EQ (c->modulators[0]->uuid, t->modulators[0]->uuid);
    EXPECT_EQ (c->finalNoteEvents.size(), 1u);
}

TEST_F (TrackModel, ListenersAreToldInOrderAndRemovedByIdentity)
{
    auto t = makeTrack();
    FlagRecorder a, b;
    std::vector<int> order;

    struct Ordered : TrackInfoUpdateListener
    {
        Ordered (std::vector<int>& o, int i) : out (o), id (i) {}
        void onTrackInforUpdate (int) override { out.push_back (id); }
        std::vector<int>& out;
        int id;
    } first (order, 1), second (order, 2);

    t->addListener (&first);
    t->addListener (&second);
    // Adding first twice registers it twice, so it is told twice, in order of registration.
    t->addListener (&first);
    t->notifyListeners (1);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 1 }));

    // Removing by pointer drops both entries of first.
    t->removeListener (&first);
    order.clear();
    t->notifyListeners (1);
    EXPECT_EQ (order, (std::vector<int> { 2 }));
    t->removeListener (&second);
}

TEST_F (TrackModel, AsyncUpdateReportsRecordedNotesOnce)
{
    auto t = makeTrack();
    FlagRecorder recorder;
    t->addListener (&recorder);

    // Without the recorded flag the async update says nothing.
    t->handleAsyncUpdate();
    EXPECT_TRUE (recorder.flags.empty());

    // With the flag set, the first update notifies flag 2 and clears the flag, so the second
    // update is silent.
    t->recorded = true;
    t->handleAsyncUpdate();
    t->handleAsyncUpdate();
    EXPECT_EQ (recorder.flags, (std::vector<int> { 2 }));
    EXPECT_FALSE (t->recorded.load());
    t->removeListener (&recorder);
}

TEST_F (TrackModel, DestructionUnregistersAndDeletesWindowsLast)
{
    struct Window : juce::Component
    {
        explicit Window (bool& f) : flag (f) {}
        ~Window() override { flag = true; }
        bool& flag;
    };

    // A listener that outlives the track must not hear from it.
    struct Spy : ModulatorChangeStateListener
    {
        void modulatorStateChanged (const Modulator*, ModulationType, ModulationStateChangeType) override {}
        void modulatorAbandoned (const Modulator*) override { ++abandoned; }
        int abandoned = 0;
    } spy;

    bool windowDeleted = false;
    {
        auto t = makeTrack();
        // The flag shows that the track deletes the windows pushed into it.
        t->windows.push_back (new Window (windowDeleted));
        t->modulators[0]->listeners.push_back (&spy);

        // A gesture still pending at destruction must not become an undo action.
        sendGesture (*t->modulators[0], ModulationStateChangeType::GestureBegin);
        EXPECT_EQ (t->pendingModulationActions.size(), 1u);
    }

    EXPECT_TRUE (windowDeleted);
    // Destruction is expected to tell the spy once that its modulator is abandoned.
    EXPECT_EQ (spy.abandoned, 1);
    EXPECT_TRUE (doc.actions.empty());
}
