/*
 * Draws one value lane under a piano roll, for velocity, per-sub-note delta velocity or
 * probability, as bars for the notes of each step, and edits those values with the mouse. xOfStep
 * and stepPositionAt repeat GridGeometry's horizontal geometry with the 20 px key strip, and
 * yOfValue maps values to heights. Painting and every edit path go through these helpers. A press
 * opens an undo action that records the track, pencil, eraser or relative drag edits change notes
 * through the Track, and the release pushes the action only if something changed. For its lifetime
 * the lane sits in the document's levelViews and listens to its track.
 */
#include "editors/LevelView.h"
#include "widgets/SharedTimerTicks.h"

#include "editors/GridGeometry.h"
#include "editors/PianoRoll.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "widgets/FittedText.h"
#include "widgets/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr juce::uint32 barColour = 0xFF29A3CC;

    int subNoteCount (const CoreNoteEvent& core) noexcept
    {
        // A substepDiv of 0 or less still gives one sub-note, and the count never exceeds
        // maxSubNotes.
        return juce::jlimit (1, CoreNoteEvent::maxSubNotes, core.substepDiv);
    }

    // The sub-note of a note under a step position inside its step.
    int subNoteAt (const CoreNoteEvent& core, float position, int step) noexcept
    {
        // The step's fraction is split evenly among sub-notes: substepDiv 3 at position 5.7 in
        // step 5 gives 3 x 0.7 = 2.1, which is sub-note 2. The result is clamped into range.
        const int index = (int) ((float) core.substepDiv * (position - (float) step));
        return juce::jlimit (0, subNoteCount (core) - 1, index);
    }
}

LevelView::LevelView (TempelloDocument& doc, const std::shared_ptr<Pattern>& patternIn,
                      const std::shared_ptr<Track>& trackIn, PianoRoll* roll, ViewType kindIn)
    : document (doc), pattern (patternIn), track (trackIn), pianoRoll (roll), kind (kindIn)
{
    // Added here and removed in the destructor, so the document's list holds only lanes that
    // exist.
    document.levelViews.push_back (this);

    if (track != nullptr)
        track->addListener (this);

    setOpaque (true);
    SharedTimerTicks::attach (*this, 100);
}

LevelView::~LevelView()
{
    auto& lanes = document.levelViews;
    lanes.erase (std::remove (lanes.begin(), lanes.end(), this), lanes.end());

    if (track != nullptr)
        track->removeListener (this);

    SharedTimerTicks::detach (*this);
}

//==============================================================================
float LevelView::getKeyStripWidth() const noexcept
{
    // A view narrower than 20 px gets a key strip as wide as the view.
    return (float) std::min (getWidth(), 20);
}

float LevelView::getStepWidth() const noexcept
{
    // Without a track a step is a sixteenth, that is 4 steps per beat.
    const int subdiv = track != nullptr ? track->subdiv : 4;
    return (float) ((double) document.pixelsPerSixteenth * 4.0 / (double) subdiv);
}

double LevelView::xOfStep (double q) const noexcept
{
    // With pixelsPerSixteenth 10, subdiv 4 and no scroll, step 3 starts at 20 + 30 - 0.5 = 49.5.
    return (double) getKeyStripWidth() + (double) (getStepWidth() * (float) q - document.scrollX) - 0.5;
}

double LevelView::yOfValue (double v) const noexcept
{
    // Values use the height minus a 5 px margin at top and bottom. Delta velocity is centred: with
    // h = 110, +1 maps to 5, 0 to 55 and -1 to 105. Velocity and probability rise from the bottom:
    // 0 maps to 105 and 1 to 5.
    const double h = getHeight();

    if (kind == deltaVelocity)
        return h / 2.0 - v * (h - 10.0) / 2.0;

    return (h - 5.0) - v * (h - 10.0);
}

float LevelView::stepPositionAt (float pointerX) const noexcept
{
    // The inverse of xOfStep in single precision: x 49.5 in the example above gives (49.5 + 0.5 -
    // 20) / 10 = 3.
    return (pointerX + document.scrollX + 0.5f - getKeyStripWidth()) / getStepWidth();
}

float LevelView::valueOf (const NoteEvent& cell, int subIndex) const noexcept
{
    switch (kind)
    {
        case velocity:      return cell.core.velocity;
        case probability:   return cell.core.probability;
        // A sub-note index outside the array is clamped onto it. The other kinds hold one value
        // per note and ignore the index.
        case deltaVelocity: return cell.core.deltaVelRelAdditive[(size_t) juce::jlimit (0, CoreNoteEvent::maxSubNotes - 1, subIndex)];
    }

    return 0.0f;
}

//==============================================================================
void LevelView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));

    if (track == nullptr)
        return;

    const int h = getHeight();
    const float w = getStepWidth();
    const float kw = getKeyStripWidth();
    const float scrollX = document.scrollX;
    const int numSteps = track->getNumSteps();
    const int subdiv = track->subdiv;

    if (numSteps > 0)
    {
        // Only steps inside the clip, plus GridGeometry's slack, are painted.
        const auto steps = GridGeometry::visibleSteps (g.getClipBounds(), scrollX, w, numSteps - 1);
        const int first = steps.first;
        const int last = steps.last;

        // The band covers the values -1..1. For velocity and probability, -1 lies below the view,
        // so their band reaches the bottom edge.
        const double top = yOfValue (1.0);
        const double bottom = yOfValue (-1.0);
        const auto plain = juce::Colour (gCommonBG);
        const auto lighter = plain.brighter (0.05f);

        for (int s = first; s <= last; ++s)
        {
            // Beats are shaded as on the ruler: plain on even beats, lighter on odd ones. A subdiv
            // of 0 makes every step lighter.
            g.setColour (subdiv > 0 && s % (2 * subdiv) < subdiv ? plain : lighter);
            g.fillRect (juce::Rectangle<float> ((float) xOfStep (s), (float) top, w, (float) (bottom - top)));
        }

        g.setColour (juce::Colour (gCommonBorder));

        // The zero line's y is truncated to a whole pixel so the 1 px line stays sharp.
        if (xOfStep (last + 1) > xOfStep (first))
            g.fillRect (juce::Rectangle<float> ((float) xOfStep (first), (float) (int) yOfValue (0.0),
                                                (float) (xOfStep (last + 1) - xOfStep (first)), 1.0f));

        // Step borders run to last + 1 so the right side of the last visible step is closed.
        if (bottom - top > 0.0)
            for (int s = first; s <= last + 1; ++s)
                g.fillRect (juce::Rectangle<float> ((float) (int) xOfStep (s), (float) top, 1.0f, (float) (bottom - top)));

        const double zero = yOfValue (0.0);

        for (int s = first; s <= last; ++s)
        {
            const auto& notes = track->stepNoteSets[(size_t) s];

            if (notes.empty())
                continue;

            // Unselected notes first, higher values before lower ones, so that low bars
            // are never hidden and selected notes lie on top.
            std::vector<std::pair<int, double>> order;

            for (auto n : notes)
            {
                const auto& cell = track->grid[(size_t) s][(size_t) n];
                // Delta velocity sorts by the size of the first sub-note's delta. Unselected notes
                // get a large offset, so the descending sort puts all of them before the selected
                // ones, which are therefore painted on top.
                double key = kind == deltaVelocity ? std::abs (valueOf (cell, 0)) : valueOf (cell);

                if (! cell.core.selected)
                    key += 1000000.0;

                order.emplace_back (n, key);
            }

            // The sort is stable, so notes with equal keys keep their set order.
            std::stable_sort (order.begin(), order.end(),
                              [] (const auto& a, const auto& b) { return a.second > b.second; });

            for (const auto& [n, key] : order)
            {
                const auto& cell = track->grid[(size_t) s][(size_t) n];
                const int bars = kind == deltaVelocity ? subNoteCount (cell.core) : 1;
                // With sub-notes the step is cut into equal parts, and each bar is 2 px narrower
                // than its part. A 40 px step with 4 sub-notes gives 8 px bars starting 1 px
                // inside each 10 px part; the width never drops below 0.
                const double barWidth = std::max (0.0, xOfStep (s + 1.0 / bars) - xOfStep (s) - 2.0);
                const auto colour = juce::Colour (cell.core.muted ? 0xFF808080 : barColour);

                for (int b = 0; b < bars; ++b)
                {
                    const double left = xOfStep (s + (double) b / bars) + 1.0;
                    const double y = yOfValue (valueOf (cell, b));

                    // The bar runs from the value's y to the zero line in either direction, so
                    // negative deltas hang below the centre. The 4 px cap is centred on the value.
                    const juce::Rectangle<float> bar ((float) left, (float) std::min (y, zero),
                                                      (float) barWidth, (float) std::abs (y - zero));
                    const juce::Rectangle<float> cap ((float) left, (float) (y - 2.0), (float) barWidth, 4.0f);

                    g.setColour (colour);
                    g.fillRect (bar);
                    g.setColour (colour.darker (0.4f));
                    g.fillRect (cap);

                    if (cell.core.selected)
                    {
                        g.setColour (juce::Colours::white);
                        g.drawRect (bar, 3.0f);
                        g.drawRect (cap, 3.0f);
                    }
                }
            }
        }
    }

    // Filled after the bars, so bars scrolled left of the grid are hidden under the key strip.
    g.setColour (juce::Colour (gCommonBG));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, kw, (float) h));

    g.setColour (juce::Colours::white);
    g.setFont (g.getCurrentFont().withHeight (g.getCurrentFont().getHeight() * 0.8f));

    struct Label { double value; const char* text; };
    static const Label velocityLabels[] = { { 1.0, "127" }, { 0.0, "0" } };
    static const Label deltaLabels[] = { { 1.0, "+127" }, { 0.0, "0" }, { -1.0, "-127" } };
    static const Label probabilityLabels[] = { { 1.0, "100%" }, { 0.0, "0%" } };

    auto drawLabels = [&] (const auto& labels)
    {
        for (const auto& label : labels)
            FittedText::draw (g, label.text, juce::Rectangle<int> (0, (int) yOfValue (label.value) - 5, 20, 10),
                              juce::Justification::centred, 1);
    };

    switch (kind)
    {
        case velocity:      drawLabels (velocityLabels); break;
        case deltaVelocity: drawLabels (deltaLabels); break;
        case probability:   drawLabels (probabilityLabels); break;
    }
}

//==============================================================================
void LevelView::mouseMove (const juce::MouseEvent&)
{
    const juce::MouseCursor* chosen = nullptr;

    // Tool 1 shows the pencil and tool 2 the eraser; any other tool takes the parent's cursor, or
    // the normal one when there is no parent.
    if (document.editTool == 1)
        chosen = PianoRoll::pencilCursor.get();
    else if (document.editTool == 2)
        chosen = PianoRoll::eraserCursor.get();

    if (chosen != nullptr)
        setMouseCursor (*chosen);
    else if (auto* parent = getParentComponent())
        setMouseCursor (parent->getMouseCursor());
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void LevelView::beginAction()
{
    // Records the track before the edit; pushAction records it again afterwards.
    pendingAction = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
    pendingAction->registerPreAction (track.get());
}

void LevelView::pushAction (std::unique_ptr<NonRecoverableTrackContnetChangeAction> action, bool onlyWhenChanged)
{
    if (action == nullptr)
        return;

    action->registerPostAction (track.get());

    // On a push, ownership passes to the action manager. When onlyWhenChanged holds and nothing
    // changed, the unique_ptr deletes the action instead.
    if (! onlyWhenChanged || action->isChanged())
        document.actionManager.push (action.release());
}

void LevelView::mouseDown (const juce::MouseEvent& e)
{
    // Any press in the lane turns auto-scroll off, even one that hits no step.
    document.autoScroll = false;
    document.notifyListeners (DocInfoUpdateListener::AutoScrollChanged);

    if (track == nullptr)
        return;

    const float position = stepPositionAt (e.position.x);
    const int step = (int) position;

    // The cast truncates toward zero, so positions between -1 and 0 land on step 0 and are
    // accepted. A position that is not a number fails the comparison and is rejected.
    if (! (position > -1.0f) || step < 0 || step >= track->getNumSteps())
        return;

    if (e.mods.isRightButtonDown())
    {
        // The velocity lane has no menu, so a right press there does nothing.
        if (kind != velocity)
            showMenu (position);

        return;
    }

    // The tools write at the press point at once and keep writing during the drag.
    if (document.editTool == 1 || document.editTool == 2)
    {
        beginAction();
        writeWithTool (e);
        return;
    }

    // The list is cleared before the empty-step return, so a later drag cannot move entries left
    // over from an earlier press.
    dragList.clear();
    const auto& notes = track->stepNoteSets[(size_t) step];

    if (notes.empty())
        return;

    beginAction();

    const bool stepHasSelection = std::any_of (notes.begin(), notes.end(), [&] (int n)
    {
        return track->grid[(size_t) step][(size_t) n].core.selected;
    });

    // A press on a step that holds a selected note drags every selected note of the whole track,
    // each remembering its value at the press. Delta velocity keeps one entry per sub-note.
    if (stepHasSelection)
    {
        // Every selected note of the track moves together.
        for (int s = 0; s < track->getNumSteps(); ++s)
        {
            for (auto n : track->stepNoteSets[(size_t) s])
            {
                const auto& cell = track->grid[(size_t) s][(size_t) n];

                if (! cell.core.selected)
                    continue;

                if (kind == deltaVelocity)
                    for (int j = 0; j < subNoteCount (cell.core); ++j)
                        dragList.push_back ({ s, j, n, valueOf (cell, j) });
                else
                    dragList.push_back ({ s, 0, n, valueOf (cell) });
            }
        }

        return;
    }

    // Otherwise only the first note of the step's set moves, and for delta velocity only the
    // sub-note under the pointer.
    const int lowest = *notes.begin();
    const auto& cell = track->grid[(size_t) step][(size_t) lowest];
    const int sub = subNoteAt (cell.core, position, step);
    dragList.push_back ({ step, sub, lowest, valueOf (cell, kind == deltaVelocity ? sub : 0) });
}

void LevelView::mouseDrag (const juce::MouseEvent& e)
{
    if (track == nullptr || e.mods.isRightButtonDown())
        return;

    // Right drags are ignored, because a right press only opens the menu.
    if (document.editTool == 1 || document.editTool == 2)
        writeWithTool (e);
    else
        dragRelative (e);
}

void LevelView::writeWithTool (const juce::MouseEvent& e)
{
    const float position = stepPositionAt (e.position.x);
    const int step = (int) position;

    if (! (position > -1.0f) || step < 0 || step >= track->getNumSteps())
        return;

    // The notes are copied so that deleting or rewriting them cannot disturb the loop.
    const std::vector<int> notes (track->stepNoteSets[(size_t) step].begin(),
                                  track->stepNoteSets[(size_t) step].end());

    if (notes.empty())
        return;

    const bool anySelected = std::any_of (notes.begin(), notes.end(), [&] (int n)
    {
        return track->grid[(size_t) step][(size_t) n].core.selected;
    });

    const bool pencil = document.editTool == 1;
    const double h = getHeight();
    const double ey = e.y;

    for (auto n : notes)
    {
        const auto& cell = track->grid[(size_t) step][(size_t) n];

        // When any note of the step is selected, only the selected notes are written.
        if (! cell.exists || (anySelected && ! cell.core.selected))
            continue;

        if (kind == deltaVelocity)
        {
            // Inverts yOfValue for delta velocity: with h = 110, a pointer at y 30 gives 2 x 25 /
            // 100 = 0.5. The eraser sets the sub-note to 0 instead of removing the note.
            const float value = pencil ? (float) juce::jlimit (-1.0, 1.0, 2.0 * (h / 2.0 - ey) / (h - 10.0)) : 0.0f;
            track->setPerNoteDeltaVel (step, n, subNoteAt (cell.core, position, step), value);
            continue;
        }

        if (! pencil)
        {
            // On the velocity and probability lanes the eraser deletes the note itself.
            track->delNote (step, n, true);
            continue;
        }

        auto event = cell.core;
        // Inverts yOfValue for the other kinds: with h = 110, y 30 gives 75 / 100 = 0.75, clamped
        // to 0..1.
        const auto value = (float) juce::jlimit (0.0, 1.0, ((h - 5.0) - ey) / (h - 10.0));

        if (kind == velocity)
            event.velocity = value;
        else
            event.probability = value;

        track->setNote (step, n, event, true);
    }

    // One notification covers the whole step, sent after all its notes are written.
    track->notifyListeners (Track::NotesChanged);
}

void LevelView::dragRelative (const juce::MouseEvent& e)
{
    // range is the pixel height of the values 0..1, which is h - 10 for every kind.
    const double range = yOfValue (0.0) - yOfValue (1.0);
    // dy is rounded to whole pixels. Each value is computed from its start value rather than from
    // the previous drag event, so errors do not add up. With h = 110, dragging 25 px up adds 0.25.
    const float dy = std::nearbyint (e.position.y - e.mouseDownPosition.y);

    for (const auto& entry : dragList)
    {
        if (entry.step < 0 || entry.step >= track->getNumSteps())
            continue;

        const auto& cell = track->grid[(size_t) entry.step][(size_t) entry.noteNo];

        // Entries whose note was deleted in the meantime are skipped.
        if (! cell.exists)
            continue;

        if (kind == deltaVelocity)
        {
            const auto value = (float) juce::jlimit (-1.0, 1.0, (double) entry.startValue - dy / range);
            track->setPerNoteDeltaVel (entry.step, entry.noteNo, entry.subIndex, value);
            continue;
        }

        auto event = cell.core;
        const auto value = (float) juce::jlimit (0.0, 1.0, (double) entry.startValue - dy / range);

        if (kind == velocity)
            event.velocity = value;
        else
            event.probability = value;

        // The change is saved with the document, so it marks the document modified
        // like every other edit of the lane.
        track->setNote (entry.step, entry.noteNo, event, true);
    }

    if (! dragList.empty())
        track->notifyListeners (Track::NotesChanged);
}

void LevelView::mouseUp (const juce::MouseEvent&)
{
    dragList.clear();
    // The move leaves pendingAction empty, so a release after a press that opened no action pushes
    // nothing. A press that changed nothing leaves no undo step.
    pushAction (std::move (pendingAction), true);
}

void LevelView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Without a piano roll the wheel does nothing here.
    if (pianoRoll != nullptr)
        pianoRoll->applyScrollAndZoom (e, wheel, false);
}

//==============================================================================
void LevelView::showMenu (float position)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // The menu is shown asynchronously. The SafePointer makes its items do nothing if the lane is
    // deleted before one is chosen.
    juce::Component::SafePointer<LevelView> lane (this);
    menu.addItem ("Clear", [lane, position] { if (lane != nullptr) lane->clearStep (position); });
    menu.addItem ("Clear All", [lane] { if (lane != nullptr) lane->clearAll(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}

void LevelView::clearStep (float position)
{
    if (track == nullptr)
        return;

    const int step = (int) position;

    // The step is checked again here, because the click position was captured when the menu
    // opened.
    if (step < 0 || step >= track->getNumSteps() || track->stepNoteSets[(size_t) step].empty())
        return;

    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
    action->registerPreAction (track.get());

    const std::vector<int> notes (track->stepNoteSets[(size_t) step].begin(), track->stepNoteSets[(size_t) step].end());

    for (auto n : notes)
    {
        // Clearing restores full probability, or a zero delta for the sub-note under the click.
        // The velocity lane never opens this menu.
        if (kind == probability)
            track->setProbability (step, n, 1.0f);
        else if (kind == deltaVelocity)
            track->setPerNoteDeltaVel (step, n, subNoteAt (track->grid[(size_t) step][(size_t) n].core, position, step), 0.0f);
    }

    // Pushed even when the values were already cleared, because onlyWhenChanged is false.
    pushAction (std::move (action), false);
    repaint();
}

void LevelView::clearAll()
{
    if (track == nullptr)
        return;

    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
    action->registerPreAction (track.get());
    bool anyNote = false;

    for (int s = 0; s < track->getNumSteps(); ++s)
    {
        const std::vector<int> notes (track->stepNoteSets[(size_t) s].begin(), track->stepNoteSets[(size_t) s].end());

        for (auto n : notes)
        {
            anyNote = true;

            if (kind == probability)
            {
                track->setProbability (s, n, 1.0f);
            }
            else if (kind == deltaVelocity)
            {
                // Every sub-note's delta is reset, up to the clamped sub-note count.
                const int count = subNoteCount (track->grid[(size_t) s][(size_t) n].core);

                for (int j = 0; j < count; ++j)
                    track->setPerNoteDeltaVel (s, n, j, 0.0f);
            }
        }
    }

    // With no note the action is dropped; the repaint happens either way.
    if (anyNote)
        pushAction (std::move (action), false);

    repaint();
}

//==============================================================================
void LevelView::timerCallback()
{
    // The lane is both the view and its own timer.
    GridGeometry::tickSweptStripView (*this, *this, document.timeIndicatorParameter);
}

void LevelView::wakeTicksIfNeeded()
{
    // Wakes a sleeping timer and repaints at once when the cursor has swept something.
    GridGeometry::wakeSweptStripView (*this, *this, document.timeIndicatorParameter);
}

void LevelView::onTrackInforUpdate (int updateFlags)
{
    // Only note, modulation and range changes repaint the lane; other flags are ignored.
    if ((updateFlags & (Track::NotesChanged | Track::ModulationChanged | Track::RangeChanged)) != 0)
        repaint();
}
