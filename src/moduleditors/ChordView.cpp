/*
 * Lays out and drives the chord panel: a chooser box that swaps between two chord views, a listen
 * button, step-jump buttons, a put-chord button and the document's chord generator panel. The
 * current view's chord supplies the notes that are auditioned, written into the target track (the
 * selected pattern's last selected track) and handed to the generator through callbacks. When the
 * transport is stopped, put-chord writes at the current step and then moves on. While it runs, the
 * press position is kept and the chord is written on release, lasting as long as the button was
 * held.
 */
#include "moduleditors/ChordView.h"

#include "engine/Generator.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "moduleditors/DefaultChordView.h"
#include "moduleditors/GeneratorView.h"
#include "moduleditors/GuitarChordView.h"
#include "widgets/Palette.h"

#include <cmath>

namespace
{
    constexpr int chordPanelInset = 2;
    constexpr int chordChooserBoxHeight = 30;
    constexpr int chordButtonRowHeight = 40;
    constexpr int chordPanelMinChooserHeight = 370;
    constexpr int chordPanelExtraHeight = 80;

    // Always in [0, divisor) for a positive divisor: -1 with 3 gives 2, where % alone gives -1.
    int chordRowModulo (int value, int divisor)
    {
        const auto r = value % divisor;
        return r < 0 ? r + divisor : r;
    }

    // Rounds towards minus infinity, so -1 with 3 gives -1 where integer division gives 0.
    int chordRowFloorDivide (int value, int divisor)
    {
        return (int) std::floor ((double) value / (double) divisor);
    }
}

ChordInputView::ChordInputView (TempelloDocument& doc)
    : document (doc),
      audition (*this, doc)
{
    setOpaque (true);

    chooserBox.addItem ("Default", defaultChooser);
    chooserBox.addItem ("Guitar", guitarChooser);
    addAndMakeVisible (chooserBox);

    chordView = std::make_unique<DefaultChordView> (document);
    generatorPanel = std::make_unique<GeneratorComponent> (document, *document.chordPanelGenerator, false);

    chordView->onChordChanged = [this] { generatorPanel->repaint(); };

    for (auto* child : std::initializer_list<juce::Component*> {
             chordView.get(), &listenButton, &previousStepButton, &nextStepButton, &putChordButton,
             generatorPanel.get() })
        addAndMakeVisible (child);

    chooserBox.onChange = [this] { switchChooser (chooserBox.getSelectedId()); };

    listenButton.onPress = [this] { audition.start (getChordNotes()); };
    listenButton.onRelease = [this] { audition.stop(); };
    putChordButton.onPress = [this] { pressPutChord(); };
    putChordButton.onRelease = [this] { releasePutChord(); };
    previousStepButton.onClick = [this] { jumpSteps (-1); };
    nextStepButton.onClick = [this] { jumpSteps (1); };

    // The generator belongs to the document and may outlive this panel (the
    // plug-in builds one panel per opened editor): once the panel is gone its
    // callbacks give no rows, so nothing is written through them.
    auto& generator = *document.chordPanelGenerator;
    // Becomes null once the panel is deleted, which is what the callbacks below test.
    const juce::Component::SafePointer<ChordInputView> self (this);

    generator.getBaseNote = [self]
    {
        if (self == nullptr || self->findTarget().second == nullptr)
            return 0;

        return rootNoteForChord (self->getChordNotes());
    };

    generator.getNoteList = [self]
    {
        if (self == nullptr || self->findTarget().second == nullptr)
            return std::vector<int>();

        return rowNotesForChord (self->getChordNotes());
    };

    generator.onPutSequence = [self]
    {
        if (self != nullptr)
            self->document.putGeneratedSequence (*self->document.chordPanelGenerator);
    };

    // No notification: the constructor already built the default view, so switchChooser() need not
    // build it again.
    chooserBox.setSelectedId (defaultChooser, juce::dontSendNotification);

    updateSizeForChooser();
}

ChordInputView::~ChordInputView() = default;

void ChordInputView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}

void ChordInputView::resized()
{
    auto area = getLocalBounds().reduced (chordPanelInset);

    // The generator takes a fixed right column and the chooser column gets the rest.
    generatorPanel->setBounds (area.removeFromRight (rightWidth));

    const auto leftColumnWidth = area.getWidth();
    chooserBox.setBounds (area.removeFromTop (chordChooserBoxHeight));

    if (chordView != nullptr)
        chordView->setBounds (area.removeFromTop (chordView->getHeight()));

    auto row = area.removeFromBottom (chordButtonRowHeight);
    // Each of the four buttons gets a quarter of the left column's width.
    const auto buttonWidth = (int) (leftColumnWidth * 0.25);

    for (auto* button : std::initializer_list<juce::Component*> {
             &listenButton, &previousStepButton, &nextStepButton, &putChordButton })
        button->setBounds (row.removeFromLeft (buttonWidth));
}

void ChordInputView::updateSizeForChooser()
{
    const auto chooserHeight = chordView != nullptr ? chordView->getMinHeight() : 0;
    // The height never drops below the minimum chooser height plus the extra room for the box and
    // the buttons.
    setSize (leftWidth + rightWidth, juce::jmax (chooserHeight, chordPanelMinChooserHeight) + chordPanelExtraHeight);
}

void ChordInputView::switchChooser (int chooserId)
{
    std::unique_ptr<ChordView> next;

    if (chooserId == defaultChooser)
        next = std::make_unique<DefaultChordView> (document);
    else if (chooserId == guitarChooser)
        next = std::make_unique<GuitarChordView> (document);
    else
        return;

    // Listen ends with the chooser whose chord it sounds; its release, if it
    // comes, finds nothing left to end.
    if (audition.isSounding())
        audition.stop();

    // Assigning destroys the old view, and its destructor takes it off this panel.
    chordView = std::move (next);
    addAndMakeVisible (*chordView);

    updateSizeForChooser();
    // Called explicitly because setSize() does not call resized() when the size stays the same,
    // and the new view would then get no bounds.
    resized();

    chordView->onChordChanged = [this] { generatorPanel->repaint(); };
    // Fired once so the generator repaints for the new chord.
    chordView->onChordChanged();
}

//==============================================================================
std::vector<int> ChordInputView::getChordNotes() const
{
    if (chordView == nullptr)
        return {};

    if (const auto* chord = chordView->getCurrentChord())
        return chord->getFinalNotes();

    return {};
}

std::vector<int> ChordInputView::rowNotesForChord (const std::vector<int>& chord)
{
    const auto n = (int) chord.size();
    if (n == 0)
        return {};

    // The chord's range rounded down to whole octaves, plus one octave: notes 60 to 67 give 12,
    // and 60 to 74 give 24.
    const auto span = (chord.back() - chord.front()) / 12 * 12 + 12;
    // Centres the chord on row 8. With {60,64,67}, rows 7 to 9 hold the chord, row 6 holds
    // 67-12=55 and row 10 holds 60+12=72, so rows repeat the chord octave by octave in both
    // directions.
    const auto firstChordRow = 8 - n / 2;

    std::vector<int> rows;
    rows.reserve ((size_t) ArpegioPattern::numRows);

    for (int row = 0; row < ArpegioPattern::numRows; ++row)
    {
        const auto offset = row - firstChordRow;
        rows.push_back (chord[(size_t) chordRowModulo (offset, n)] + chordRowFloorDivide (offset, n) * span);
    }

    return rows;
}

int ChordInputView::rootNoteForChord (const std::vector<int>& chord)
{
    // The middle note; with an even count it is the upper of the two middle notes (index 2 of 4).
    return chord.empty() ? 0 : chord[chord.size() / 2];
}

//==============================================================================
std::pair<std::shared_ptr<Pattern>, std::shared_ptr<Track>> ChordInputView::findTarget() const
{
    auto pattern = document.selectedPattern;

    if (pattern == nullptr)
        return {};

    auto track = pattern->getTrackByUuid (pattern->lastSelectedTrack);
    // A pattern is returned only together with a track, so callers need test the track alone.
    return { track != nullptr ? pattern : nullptr, track };
}

void ChordInputView::jumpSteps (int delta)
{
    const auto [pattern, track] = findTarget();

    if (track == nullptr)
        return;

    double position = 0.0, songOffset = 0.0;

    if (! document.getLocalPlayPosition (*pattern, position, songOffset))
        return;

    const auto numSteps = track->getNumSteps();
    const auto subdiv = track->subdiv;

    if (numSteps <= 0 || subdiv <= 0)
        return;

    // Wraps around the track, so stepping back from step 0 of 16 lands on 15.
    const auto step = chordRowModulo (TempelloDocument::stepAtPosition (position, subdiv, numSteps) + delta, numSteps);

    // Steps become beats by dividing by subdiv: step 5 at subdiv 4 gives 1.25, plus the song
    // offset. The restart flag then asks playback to jump there.
    document.startPpq = (double) step / subdiv + songOffset;
    document.restartRequested.exchange (true);
}

void ChordInputView::writeChord (Pattern& pattern, Track& track, int step, int durationTicks)
{
    // Otherwise a plain note: one sub-note, unselected, unmuted, no velocity
    // deltas, always played.
    CoreNoteEvent event;
    event.velocity = document.defaultVelocity;
    event.durationTick = durationTicks;

    // Snapshots of the track before and after the writes make the change undoable, and the action
    // manager takes ownership of the action.
    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern.uuid);
    action->registerPreAction (&track);

    for (auto note : getChordNotes())
        track.setNote (step, note, event, true);

    action->registerPostAction (&track);
    document.actionManager.push (action.release());

    track.notifyListeners (8);
}

void ChordInputView::pressPutChord()
{
    const auto [pattern, track] = findTarget();
    const bool running = document.transportState.load() != 0;

    // Cleared on every press, so a release that follows an unrecorded press writes nothing.
    hold = {};

    if (running)
    {
        pressPosition = document.displayPpq.load();

        if (track != nullptr)
            hold = { true, pattern->uuid, track->uuid };
    }
    else if (track != nullptr)
    {
        double position = 0.0, songOffset = 0.0;
        const auto numSteps = track->getNumSteps();

        if (document.getLocalPlayPosition (*pattern, position, songOffset) && numSteps > 0 && track->subdiv > 0)
        {
            writeChord (*pattern, *track, TempelloDocument::stepAtPosition (position, track->subdiv, numSteps),
                        putChordTicks);

            // The play position moves on once the message loop runs, as a click
            // on ">" would.
            nextStepButton.triggerClick();
        }
    }

    // Runs in both cases; with no target track, start() sounds nothing.
    audition.start (getChordNotes());
}

void ChordInputView::releasePutChord()
{
    // Copied and then cleared, so a repeated release finds nothing to write.
    const auto pressed = hold;
    hold = {};

    audition.stop();

    // Only a press made while the transport ran is written on release, and only
    // into the track that was the target then.
    if (! pressed.active || document.transportState.load() == 0)
        return;

    const auto [pattern, track] = findTarget();

    if (track == nullptr || pattern->uuid != pressed.patternUuid || track->uuid != pressed.trackUuid)
        return;

    // Clamped to [0, maxHoldBeats]. A play position that went backwards, as on a loop, gives 0,
    // and nothing is written.
    const auto length = juce::jlimit (0.0, maxHoldBeats, document.displayPpq.load() - pressPosition);

    if (length <= 0.0)
        return;

    double position = 0.0, songOffset = 0.0;

    if (! document.getLocalPlayPosition (*pattern, position, songOffset))
        return;

    const auto numSteps = track->getNumSteps();

    if (numSteps <= 0 || track->subdiv <= 0)
        return;

    // The step comes from the press position, not the release position, so the chord starts where
    // it was pressed. A hold of half a beat becomes half of ticksPerBeat ticks.
    const auto step = TempelloDocument::stepAtPosition (pressPosition - songOffset, track->subdiv, numSteps);
    writeChord (*pattern, *track, step, (int) (length * Track::ticksPerBeat));
}
