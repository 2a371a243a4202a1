// The chord window's panel: the rows and root it gives the chord-panel generator,
// "Put chord" while stopped and while the transport runs, the step buttons, the
// song-view offset, the chooser switch and its sizes, and what a press or a held
// audition does when its track, its chooser or its window goes away.

#include "common/GuiTestSupport.h"
#include "engine/Generator.h"
#include "mainwindow/ChordInputWindow.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "moduleditors/ChordView.h"
#include "moduleditors/DefaultChordView.h"
#include "moduleditors/GeneratorView.h"
#include "moduleditors/GuitarChordView.h"

#include <map>
#include <set>

namespace
{
    // Collects each flag the track reports through onTrackInforUpdate, in order of arrival, so a
    // test can check that one put sends exactly one notice, with flag 8.
    struct ChordFlagRecorder : public TrackInfoUpdateListener
    {
        void onTrackInforUpdate (int flag) override  { flags.push_back (flag); }
        std::vector<int> flags;
    };

    // Through the component's public handlers, as the framework delivers a press.
    void chordPress (juce::Component& button)
    {
        // The press lands 5 pixels in from the top-left corner, inside any of the panel's buttons,
        // which are 74 by 40 or larger.
        button.mouseDown (guitest::mouseAt (button, 5.0f, 5.0f, guitest::leftButton()));
    }

    // Releases at the same point as chordPress. The tests move displayPpq between the two calls to
    // stand for time passing during a hold.
    void chordRelease (juce::Component& button)
    {
        button.mouseUp (guitest::mouseAt (button, 5.0f, 5.0f));
    }

    // A plug-in document (auditions stay inside the track) whose target track has
    // 32 steps at four steps per beat, and the chord panel on it.
    class ChordPanel : public ::testing::Test
    {
    protected:
        // Each test starts from a known state: no pending restart, no undo steps and an unmodified
        // document. startPpq is set to 99 so that any move the panel posts shows up as a new
        // value.
        ChordPanel()
        {
            doc.restartRequested.store (false);
            doc.startPpq = 99.0;
            doc.actionManager.clear();
            doc.modified = false;
        }

        // The panel writes to the selected pattern's last selected track. The test asks for it
        // again after undo or a pattern switch, because the track the press was made on may no
        // longer be the target.
        std::shared_ptr<Track> target()
        {
            auto& pattern = *doc.selectedPattern;
            return pattern.getTrackByUuid (pattern.lastSelectedTrack);
        }

        // Every note of the track as step -> note -> length in ticks.
        std::map<int, std::map<int, int>> notesOf (Track& t)
        {
            // Scans all 128 note rows of every step and keeps only the cells that exist. An empty
            // map therefore means the track holds no note at all.
            std::map<int, std::map<int, int>> notes;
            for (int step = 0; step < t.getNumSteps(); ++step)
                for (int note = 0; note < 128; ++note)
                    if (const auto& cell = t.grid[(size_t) step][(size_t) note]; cell.exists)
                        notes[step][note] = cell.core.durationTick;
            return notes;
        }

        std::map<int, int> chordAt (Track& t, int step)
        {
            auto all = notesOf (t);
            // Looks up the step with count first, so an empty step gives an empty map without
            // adding a key to the copy.
            return all.count (step) > 0 ? all[step] : std::map<int, int>();
        }

        // The C major triad the default builder starts with, each note at the same length in
        // ticks.
        static std::map<int, int> cMajor (int ticks)   { return { { 60, ticks }, { 64, ticks }, { 67, ticks } }; }

        std::map<juce::String, juce::String> allTrackTexts()
        {
            // Keyed by track uuid across all patterns, so comparing two snapshots catches a write
            // to any track, not just the current target.
            std::map<juce::String, juce::String> texts;
            for (auto& pattern : doc.patterns)
                for (auto& t : pattern->tracks)
                    texts[t->uuid] = std::unique_ptr<juce::XmlElement> (t->exportToXML (false))->toString();
            return texts;
        }

        // A track counts as sounding while its current audition holds at least one note. This is
        // how the tests see whether a press or listen started or ended notes.
        bool sounding (Track& t)    { return t.currentAudition.load().count > 0; }

        // Simulates a put held while the transport runs: pressed at beat from, released at beat
        // to. The tests below show the chord is written on release, with the held length.
        void holdPutChord (double from, double to)
        {
            doc.transportState = 1;
            doc.displayPpq = from;
            chordPress (panel.putChordButton);
            doc.displayPpq = to;
            chordRelease (panel.putChordButton);
        }

        // The true argument makes a plug-in document, so auditions stay inside the track. The
        // panel is declared after the document, so it is built after it and destroyed before it.
        TempelloDocument doc { true };
        ChordInputView panel { doc };
    };
}

//==============================================================================
TEST (ChordPanelRows, ChordsBecomeSixteenRowsAroundTheMiddleOfTheGrid)
{
    // For each chord: the 16 note rows the panel gives the generator, and the root it picks.
    struct Case { std::vector<int> chord; std::vector<int> rows; int root; };

    // In every non-empty case the root is the chord's middle note, chord[size / 2]: 64 for
    // 60-64-67, 64 for 48-55-64-72, and 60 for a single note. An empty chord gives no rows and
    // root 0.
    const Case cases[] = {
        // The triad sits in rows 7 to 9, repeated an octave lower and higher.
        { { 60, 64, 67 }, { 31, 36, 40, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91 }, 64 },
        // Four notes spanning two octaves repeat three octaves apart, from row 6.
        { { 48, 55, 64, 72 }, { -8, 0, 12, 19, 28, 36, 48, 55, 64, 72, 84, 91, 100, 108, 120, 127 }, 64 },
        // One note: every row an octave from the next, row 8 the note itself.
        { { 60 }, { -36, -24, -12, 0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 132, 144 }, 60 },
        { {}, {}, 0 },
    };

    // Each case is checked on its own, and its failure message gives the number of notes in the
    // chord.
    for (const auto& c : cases)
    {
        EXPECT_EQ (ChordInputView::rowNotesForChord (c.chord), c.rows) << c.chord.size() << " notes";
        EXPECT_EQ (ChordInputView::rootNoteForChord (c.chord), c.root) << c.chord.size() << " notes";
    }
}

// The chord panel's generator reads its rows and root from the panel each time they are asked for.
// Switching the chooser, or losing the target track, changes its answers at once, with no other
// call in between.
TEST_F (ChordPanel, TheGeneratorTakesItsRowsAndRootFromTheBuilderOrTheVoicing)
{
    // The document owns this generator. The panel only supplies its rows and root, which is why
    // they can be checked before any put.
    auto& generator = *doc.chordPanelGenerator;

    // With the default builder the chord is C major, so the root is its middle note, 64.
    EXPECT_EQ (panel.getChordNotes(), (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (generator.getNoteList(), ChordInputView::rowNotesForChord ({ 60, 64, 67 }));
    EXPECT_EQ (generator.getBaseNote(), 64);

    // Selecting the guitar id with a synchronous notification swaps the chooser before the next
    // line runs.
    panel.chooserBox.setSelectedId (ChordInputView::guitarChooser, juce::sendNotificationSync);
    auto* guitar = dynamic_cast<GuitarChordView*> (panel.chordView.get());
    ASSERT_NE (guitar, nullptr);

    // The guitar voicing may have more than three notes. The root is still its middle element,
    // voicing[size / 2].
    const auto voicing = guitar->currentChord.getFinalNotes();
    ASSERT_GE (voicing.size(), 3u);
    EXPECT_EQ (generator.getNoteList(), ChordInputView::rowNotesForChord (voicing));
    EXPECT_EQ (generator.getBaseNote(), voicing[voicing.size() / 2]);

    // Without a target track: no rows, root 0.
    doc.selectedPattern->lastSelectedTrack = "none";
    EXPECT_TRUE (generator.getNoteList().empty());
    EXPECT_EQ (generator.getBaseNote(), 0);
}

// A stopped put at displayPpq 1.0 lands on step 4: the position is one beat, and there are four
// steps to a beat. It writes a 120-tick chord, half of a 240-tick step, at the default velocity
// with probability 1. It makes one undo step, sends one notice and sounds until release.
TEST_F (ChordPanel, StoppedPutChordWritesAtTheStepAndMovesOnOnceTheLoopRuns)
{
    // target() gives back a shared pointer, so this track stays alive for the whole test.
    auto track = target();
    ASSERT_EQ (track->getNumSteps(), 32);
    // The recorder must be removed before it goes out of scope. The removal at the end goes
    // through target(), so it reaches the track after the undo.
    ChordFlagRecorder recorder;
    track->addListener (&recorder);
    // A snapshot taken before the put, so the final undo can be checked to restore the track
    // exactly.
    const auto before = std::unique_ptr<juce::XmlElement> (track->exportToXML (false))->toString();

    doc.displayPpq = 1.0;
    chordPress (panel.putChordButton);

    EXPECT_EQ (chordAt (*track, 4), cMajor (120));
    EXPECT_FLOAT_EQ (track->grid[4][60].core.velocity, doc.defaultVelocity);
    EXPECT_EQ (track->grid[4][60].core.substepDiv, 1);
    EXPECT_FLOAT_EQ (track->grid[4][60].core.probability, 1.0f);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_EQ (recorder.flags, (std::vector<int> { 8 }));
    EXPECT_TRUE (sounding (*track));

    // The step on comes as a posted click.
    EXPECT_FALSE (doc.restartRequested.load());
    // The move to the next step arrives as a posted click, so it only happens once messages are
    // pumped. 1.25 beats is step 5, one step past the put.
    guitest::pumpMessages (30);
    EXPECT_TRUE (doc.restartRequested.load());
    EXPECT_DOUBLE_EQ (doc.startPpq.load(), 1.25);

    // The release of a stopped put only ends the sound. The chord was already written at the
    // press, so the action count stays at 1.
    chordRelease (panel.putChordButton);
    EXPECT_FALSE (sounding (*track));
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);

    // target() is called again instead of using track: the undo may rebuild the track from its
    // saved state.
    doc.actionManager.undo();
    EXPECT_EQ (std::unique_ptr<juce::XmlElement> (target()->exportToXML (false))->toString(), before);
    target()->removeListener (&recorder);
}

// Cases at 240 ticks a step and 960 a beat. From 2.0 to 3.5 is step 8, for 1.5 beats, or 1440
// ticks. From 7.9 to 8.4: 7.9 × 4 = 31.6 rounds to 32, which wraps to step 0, and the half beat
// gives 480 ticks. From 1.0 to 200.0, 199 beats are capped at 128.
TEST_F (ChordPanel, HeldWhileRunningWritesTheHeldLengthOnRelease)
{
    struct Case { double from, to; int step; int ticks; };

    const Case cases[] = {
        { 2.0, 3.5, 8, 1440 },
        { 7.9, 8.4, 0, 480 },            // rounds to step 32, which wraps to 0
        { 1.0, 200.0, 4, 128 * 960 },    // at most 128 beats
        { 5.0, 5.0, -1, 0 },             // nothing: the hold ends where it began
        { 6.0, 0.5, -1, 0 },             // nothing: the loop wrapped
    };

    // Each case starts from an empty track, no undo steps and no pending restart, so earlier cases
    // cannot leak into later ones.
    for (auto c : cases)
    {
        target()->clearAll (0, -1);
        doc.actionManager.clear();
        doc.restartRequested.store (false);

        // While running, the press only starts the sound. Nothing is written until release, which
        // the empty notesOf check confirms.
        doc.transportState = 1;
        doc.displayPpq = c.from;
        chordPress (panel.putChordButton);
        EXPECT_TRUE (notesOf (*target()).empty()) << c.from;
        EXPECT_TRUE (sounding (*target()));

        doc.displayPpq = c.to;
        chordRelease (panel.putChordButton);
        EXPECT_FALSE (sounding (*target()));

        // A step below zero marks a case that must write nothing: a release at the start position,
        // or a release before it after the loop wrapped.
        if (c.step < 0)
        {
            EXPECT_TRUE (notesOf (*target()).empty()) << c.from << " to " << c.to;
            EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
        }
        else
        {
            EXPECT_EQ (chordAt (*target(), c.step), cMajor (c.ticks)) << c.from << " to " << c.to;
            EXPECT_EQ (notesOf (*target()).size(), 1u);
            EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
        }

        // Unlike a stopped put, a held put posts no move to the next step. Pumping messages makes
        // sure no delayed click is still waiting.
        guitest::pumpMessages (20);
        EXPECT_FALSE (doc.restartRequested.load()) << "no step is posted after a held put";
    }
}

// Checks that a hold leaves no stale start position behind. Otherwise a later press made while
// stopped, then released while running, could be measured from the first hold's press at 2.0.
TEST_F (ChordPanel, AStoppedPressReleasedWhileRunningWritesNothingMore)
{
    // An empty track first, so that after the two puts notesOf holds exactly the chords they
    // wrote.
    target()->clearAll (0, -1);
    holdPutChord (2.0, 3.5);
    ASSERT_EQ (chordAt (*target(), 8), cMajor (1440));

    // Pressed while stopped (written at once), released once the transport runs:
    // the release must not measure from the earlier hold's press.
    doc.transportState = 0;
    // Stopped at beat 1, the press writes the 120-tick chord at step 4 at once. That makes it the
    // second undo step.
    doc.displayPpq = 1.0;
    chordPress (panel.putChordButton);
    EXPECT_EQ (doc.actionManager.getNumActions(), 2u);

    // Starting the transport before release is what could make the release look like the end of a
    // running hold.
    doc.transportState = 1;
    doc.displayPpq = 6.0;
    chordRelease (panel.putChordButton);

    EXPECT_EQ (doc.actionManager.getNumActions(), 2u);
    EXPECT_EQ (chordAt (*target(), 8), cMajor (1440));
    EXPECT_EQ (chordAt (*target(), 4), cMajor (120));
    EXPECT_EQ (notesOf (*target()).size(), 2u);
    // Drains the step-forward click that the stopped press posted, so it does not carry into
    // another test.
    guitest::pumpMessages (20);
}

// Three ways the track under a running hold can stop being the one the press was made on: its
// addition is undone, another pattern is selected, or the document's content is replaced. In each
// case the release must change no track, add no undo step and leave the document unmodified.
TEST_F (ChordPanel, AHoldWhoseTrackWentAwayWritesNothing)
{
    // The reference stays valid through the first two blocks. Only the third, by importing,
    // replaces the content.
    auto& pattern = *doc.selectedPattern;

    // Undo: the held track was added as an undo step and is undone away.
    {
        // addTrack returns the new track's uuid and a second value, which is passed on to
        // TrackAdditionAction. Pushing the action makes the addition undoable.
        const auto [uuid, next] = pattern.addTrack ("Added");
        doc.actionManager.push (new TrackAdditionAction (doc, pattern.uuid, *pattern.getTrackByUuid (uuid), next));
        pattern.lastSelectedTrack = uuid;
        // The cursor is kept so the test can check the release pushed nothing. After the undo it
        // should sit one below this value, with redo still possible.
        const auto cursor = doc.actionManager.getCursor();

        doc.transportState = 1;
        doc.displayPpq = 2.0;
        chordPress (panel.putChordButton);
        doc.actionManager.undo();

        // Now another track is the target, but not the one the press was made on.
        pattern.lastSelectedTrack = pattern.tracks.front()->uuid;
        // The snapshot is taken after the undo and the change of target, so any write by the
        // release would show as a difference.
        const auto texts = allTrackTexts();
        doc.modified = false;

        doc.displayPpq = 3.5;
        chordRelease (panel.putChordButton);

        EXPECT_EQ (allTrackTexts(), texts);
        // If the release had pushed an action, the redo history would be dropped and this cursor
        // would move.
        EXPECT_EQ (doc.actionManager.getCursor(), cursor - 1);
        EXPECT_TRUE (doc.actionManager.canRedo());
        EXPECT_FALSE (doc.modified);
    }

    // Pattern switch: the hold began on the first pattern's track.
    {
        // A second pattern with its own track, so switching patterns changes which track is the
        // target.
        auto second = std::make_shared<Pattern> (doc, juce::String ("Second"));
        second->addTrack ("Other");
        second->lastSelectedTrack = second->tracks.front()->uuid;
        {
            // Patterns are added while holding trackLock, as the song-view test also does when it
            // changes the document's lists.
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc.patterns.push_back (second);
        }

        const auto first = doc.selectedPattern;
        doc.displayPpq = 2.0;
        chordPress (panel.putChordButton);
        // Switching the selected pattern during the hold changes the target, although the first
        // pattern's track still exists.
        doc.selectPattern (second);
        const auto texts = allTrackTexts();
        // The count is read after the switch, so only the release itself could raise it.
        const auto actions = doc.actionManager.getNumActions();

        doc.displayPpq = 3.5;
        chordRelease (panel.putChordButton);

        EXPECT_EQ (allTrackTexts(), texts);
        EXPECT_EQ (doc.actionManager.getNumActions(), actions);
        // Switches back, so the next block holds on the first pattern again.
        doc.selectPattern (first);
    }

    // State restore: another document's content replaces this one during the hold.
    {
        // The XML of a fresh plug-in document. Importing it during the hold replaces this
        // document's tracks.
        juce::MemoryOutputStream other;
        TempelloDocument (true).exportAsXML (other);

        doc.displayPpq = 2.0;
        chordPress (panel.putChordButton);

        juce::MemoryInputStream stream (other.getData(), other.getDataSize(), false);
        // The undo history and the modified flag are reset after the import, so only the release
        // could make them change.
        ASSERT_TRUE (doc.importFromXML (stream));
        doc.actionManager.clear();
        doc.modified = false;
        const auto texts = allTrackTexts();

        doc.displayPpq = 3.5;
        chordRelease (panel.putChordButton);

        EXPECT_EQ (allTrackTexts(), texts);
        EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
        EXPECT_FALSE (doc.modified);
    }
}

// Puts the generator's pattern through the side panel's put button. Column rows 7 and 10 at
// velocity 127 are, in the row table, 60 and its octave 72. So every one of the 32 steps gets both
// notes at 240 ticks, one step, all in one undo step.
TEST_F (ChordPanel, PutSequenceFromTheSidePanelWritesTheChordRowsAndNothingWithoutATarget)
{
    auto& generator = *doc.chordPanelGenerator;
    // Each arpeggio column is cleared first, so only the two rows set below put notes.
    for (auto& column : generator.arpeggio.cells)
    {
        std::fill (column.begin(), column.end(), 0);
        column[7] = 127;     // the chord's lowest note
        column[10] = 127;    // its lowest note an octave up
    }

    // The put runs through a button click and the message loop, hence the pump that follows.
    panel.generatorPanel->putButton->button.triggerClick();
    guitest::pumpMessages (20);

    for (int step = 0; step < 32; ++step)
        EXPECT_EQ (chordAt (*target(), step), (std::map<int, int> { { 60, 240 }, { 72, 240 } })) << step;
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);

    // The target went away (undo of its addition): the put changes nothing.
    auto& pattern = *doc.selectedPattern;
    // Same sequence as the hold test: add the track as an undo step, target it, then undo, leaving
    // a target uuid that no longer names a track.
    const auto [uuid, next] = pattern.addTrack ("Added");
    doc.actionManager.push (new TrackAdditionAction (doc, pattern.uuid, *pattern.getTrackByUuid (uuid), next));
    pattern.lastSelectedTrack = uuid;
    doc.actionManager.undo();
    const auto texts = allTrackTexts();
    const auto cursor = doc.actionManager.getCursor();
    doc.restartRequested.store (false);

    // With no target the put changes no track, leaves the cursor where it was and requests no
    // restart.
    panel.generatorPanel->putButton->button.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (allTrackTexts(), texts);
    EXPECT_EQ (doc.actionManager.getCursor(), cursor);
    EXPECT_FALSE (doc.restartRequested.load());
}

// The arpeggiator and the chord panel each keep their own insert options. At displayPpq 4.0, step
// 16, the arpeggiator puts at step 16 and moves the start one insert beat on, to 5.0. The chord
// panel puts at step 0 and the start becomes 1.0.
TEST_F (ChordPanel, EachPanelPutsWithItsOwnGeneratorsOptions)
{
    // A generator component for the arpeggiator, built here only to reach its put button. Its
    // insert options are set on the generator itself.
    GeneratorComponent arpeggiator (doc, *doc.arpeggiatorGenerator, true);
    doc.arpeggiatorGenerator->insertPosition = 2;
    doc.arpeggiatorGenerator->insertBeats = 1;
    doc.chordPanelGenerator->insertBeats = 1;
    doc.displayPpq = 4.0;     // step 16

    arpeggiator.putButton->button.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (chordAt (*target(), 16), (std::map<int, int> { { 63, 240 } }));
    EXPECT_DOUBLE_EQ (doc.startPpq.load(), 5.0);

    panel.generatorPanel->putButton->button.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (chordAt (*target(), 0), (std::map<int, int> { { 64, 240 } }));
    EXPECT_DOUBLE_EQ (doc.startPpq.load(), 1.0);
    EXPECT_EQ (doc.actionManager.getNumActions(), 2u);
}

TEST_F (ChordPanel, StepButtonsWrapAroundTheTrack)
{
    struct Case { double position; bool forward; double expected; };

    const Case cases[] = {
        { 0.0, false, 7.75 },      // step 0 back to step 31
        { 7.75, true, 0.0 },       // step 31 on to step 0
        { 1.1, true, 1.25 },       // from the nearest step, 4
        { 1.125, false, 1.0 },     // a half step rounds away from zero: 5, back to 4
    };

    // Each click requests a restart. The flag is cleared first so each case proves its own
    // request.
    for (auto c : cases)
    {
        doc.restartRequested.store (false);
        doc.displayPpq = c.position;
        (c.forward ? panel.nextStepButton : panel.previousStepButton).triggerClick();
        guitest::pumpMessages (20);

        EXPECT_DOUBLE_EQ (doc.startPpq.load(), c.expected) << c.position;
        EXPECT_TRUE (doc.restartRequested.load());
    }

    // Both tooltips are compared as exact strings.
    EXPECT_EQ (panel.previousStepButton.getTooltip(), "Previous step");
    EXPECT_EQ (panel.nextStepButton.getTooltip(), "Next step");
}

TEST_F (ChordPanel, InSongViewPositionsCountFromThePatternsEntry)
{
    auto before = std::make_shared<Pattern> (doc, juce::String ("Intro"));
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.patterns.insert (doc.patterns.begin(), before);

        // The intro pattern goes first in both the pattern list and the song, so the main entry
        // starts after it. reconstruct then works out each entry's start.
        for (auto [pattern, id] : { std::make_pair (before, "intro"), std::make_pair (doc.selectedPattern, "main") })
        {
            PatternEntryInSong entry;
            entry.pattern = pattern;
            entry.instanceUuid = id;
            doc.song->entries.push_back (entry);
        }
        doc.song->reconstruct();
    }
    // Setting patternMode to false switches to song view, which is where the entry offset applies.
    doc.patternMode = false;
    ASSERT_EQ (doc.getTargetPatternEntryInSong (doc.selectedPattern->uuid)->start, 8.0);

    doc.displayPpq = 9.0;
    chordPress (panel.putChordButton);
    chordRelease (panel.putChordButton);
    EXPECT_EQ (chordAt (*target(), 4), cMajor (120));

    guitest::pumpMessages (30);
    EXPECT_DOUBLE_EQ (doc.startPpq.load(), 9.25);

    // Without an entry of the pattern in the song nothing is written or moved,
    // but the chord still sounds while held.
    doc.song->entries.pop_back();
    doc.actionManager.clear();
    doc.restartRequested.store (false);
    // Even without an entry the press still sounds the chord. Only writing and moving are skipped.
    chordPress (panel.putChordButton);
    EXPECT_TRUE (sounding (*target()));
    chordRelease (panel.putChordButton);
    panel.nextStepButton.triggerClick();
    guitest::pumpMessages (30);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_FALSE (doc.restartRequested.load());
}

// The default chooser fills a 520 by 450 panel. The generator takes the right 220 pixels. The four
// buttons, 74 pixels each, run left to right along the bottom from x 2. The guitar chooser makes
// the panel 460 tall and its view 380, and switching back gives a new default builder with C
// major.
TEST_F (ChordPanel, TheChooserSwitchReplacesTheChooserAndSizesThePanel)
{
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 520, 450));
    EXPECT_EQ (panel.chooserBox.getSelectedId(), 1);
    EXPECT_EQ (panel.chooserBox.getItemText (0), "Default");
    EXPECT_EQ (panel.chooserBox.getItemText (1), "Guitar");

    // The layout: the generator on the right, the buttons along the bottom left.
    EXPECT_EQ (panel.generatorPanel->getBounds(), juce::Rectangle<int> (298, 2, 220, 446));
    EXPECT_EQ (panel.chooserBox.getBounds(), juce::Rectangle<int> (2, 2, 296, 30));
    EXPECT_EQ (panel.chordView->getBounds(), juce::Rectangle<int> (2, 32, 296, 349));
    EXPECT_EQ (panel.listenButton.getBounds(), juce::Rectangle<int> (2, 408, 74, 40));
    EXPECT_EQ (panel.previousStepButton.getBounds(), juce::Rectangle<int> (76, 408, 74, 40));
    EXPECT_EQ (panel.nextStepButton.getBounds(), juce::Rectangle<int> (150, 408, 74, 40));
    EXPECT_EQ (panel.putChordButton.getBounds(), juce::Rectangle<int> (224, 408, 74, 40));

    auto* builder = dynamic_cast<DefaultChordView*> (panel.chordView.get());
    ASSERT_NE (builder, nullptr);
    // Changing the builder's intervals to 0, 3, 7 gives 60, 63, 67, so the panel reads its notes
    // from the builder each time.
    builder->currentChord.intervals = { 0, 3, 7 };
    EXPECT_EQ (panel.getChordNotes(), (std::vector<int> { 60, 63, 67 }));

    // The panel is moved first to show that a switch keeps its position and changes only its
    // height.
    panel.setTopLeftPosition (40, 50);
    panel.chooserBox.setSelectedId (ChordInputView::guitarChooser, juce::sendNotificationSync);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (40, 50, 520, 460));
    EXPECT_NE (dynamic_cast<GuitarChordView*> (panel.chordView.get()), nullptr);
    EXPECT_EQ (panel.chordView->getParentComponent(), &panel);
    EXPECT_TRUE (panel.chordView->isVisible());
    EXPECT_EQ (panel.chordView->getHeight(), 380);

    panel.chooserBox.setSelectedId (ChordInputView::defaultChooser, juce::sendNotificationSync);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (40, 50, 520, 450));
    EXPECT_EQ (panel.getChordNotes(), (std::vector<int> { 60, 64, 67 }));    // a fresh builder
    EXPECT_EQ (panel.chordView->getBounds(), juce::Rectangle<int> (2, 32, 296, 349));

    // Any other id changes nothing.
    auto* current = panel.chordView.get();
    // Only the default and guitar ids switch the chooser. Id 3 leaves the same view object in
    // place.
    panel.switchChooser (3);
    EXPECT_EQ (panel.chordView.get(), current);
}

// A wheel over the grid's label area, at x 10, changes neither the base note nor the rows,
// whichever way it turns.
TEST_F (ChordPanel, TheWheelOverTheGridLabelsChangesNothing)
{
    auto& generator = *doc.chordPanelGenerator;
    auto& grid = *panel.generatorPanel->arpeggioView;
    const auto rows = generator.getNoteList();
    const auto base = generator.baseNote;

    for (auto delta : { 1.0f, -1.0f })
        guitest::wheel (grid, 10.0f, 100.0f, delta);

    EXPECT_EQ (generator.baseNote, base);
    EXPECT_EQ (generator.getNoteList(), rows);
}

// Listen and a held chord button each sound on the target while pressed. Switching the chooser
// ends any held sound, and a later release sounds nothing again. An empty chord sounds nothing.
TEST_F (ChordPanel, ListenSoundsWhileHeldAndEndsWhenTheChooserSwitches)
{
    auto track = target();

    chordPress (panel.listenButton);
    EXPECT_TRUE (sounding (*track));
    chordRelease (panel.listenButton);
    EXPECT_FALSE (sounding (*track));

    // A chord button of the chooser held while the chooser switches.
    auto* builder = dynamic_cast<DefaultChordView*> (panel.chordView.get());
    ASSERT_NE (builder, nullptr);
    // rootButtons[1] is pressed only to hold a note from the builder's own button while the
    // chooser switches.
    chordPress (*builder->rootButtons[1]);
    ASSERT_TRUE (sounding (*track));
    panel.chooserBox.setSelectedId (ChordInputView::guitarChooser, juce::sendNotificationSync);
    EXPECT_FALSE (sounding (*track));

    // Listen held while the chooser switches: the notes end with the switch.
    chordPress (panel.listenButton);
    ASSERT_TRUE (sounding (*track));
    panel.chooserBox.setSelectedId (ChordInputView::defaultChooser, juce::sendNotificationSync);
    EXPECT_FALSE (sounding (*track));
    chordRelease (panel.listenButton);
    EXPECT_FALSE (sounding (*track));

    // A chord without notes sounds nothing; without a target nothing sounds either.
    builder = dynamic_cast<DefaultChordView*> (panel.chordView.get());
    ASSERT_NE (builder, nullptr);
    builder->currentChord.intervals.clear();
    chordPress (panel.listenButton);
    EXPECT_FALSE (sounding (*track));
    chordRelease (panel.listenButton);
}

// Destroying a panel ends what its listen was sounding. The generator callbacks it left behind
// return no rows, root 0 and no put, until a new panel takes them over and brings back its 16
// rows.
TEST_F (ChordPanel, APanelThatGoesAwayEndsItsNotesAndItsGeneratorCallbacksWriteNothing)
{
    // A second panel on the same document. Building it hands the generator's callbacks to this
    // panel.
    auto second = std::make_unique<ChordInputView> (doc);
    chordPress (second->listenButton);
    ASSERT_TRUE (sounding (*target()));
    second.reset();
    EXPECT_FALSE (sounding (*target()));

    // The callbacks named the panel that is gone: they give no rows and put nothing.
    auto& generator = *doc.chordPanelGenerator;
    EXPECT_TRUE (generator.getNoteList().empty());
    EXPECT_EQ (generator.getBaseNote(), 0);
    // The put is called straight on the generator, not through a button, so the callback the gone
    // panel left is what runs.
    generator.onPutSequence();
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);

    // A panel built afterwards takes the callbacks over.
    ChordInputView third (doc);
    EXPECT_EQ (generator.getNoteList().size(), 16u);
}

// Closing the chord window while listen or put chord is held ends the sound before the button is
// released. The window is shown again before each button.
TEST (ChordWindow, ClosingTheWindowEndsWhatListenSounds)
{
    GUI_TEST_REQUIRES_DISPLAY();

    TempelloDocument doc (true);
    TempelloMainComponent root (doc);
    guitest::TestWindow shown (root);

    auto& window = *root.chordWindow;
    window.showCentredIn (root);
    guitest::pumpMessages (30);

    // The window's content is the chord panel itself. The cast fails if it is anything else.
    auto* panel = dynamic_cast<ChordInputView*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isShowing());

    auto& pattern = *doc.selectedPattern;
    auto track = pattern.getTrackByUuid (pattern.lastSelectedTrack);
    // Reads the audition on the same target track the panel writes to, as sounding() does in the
    // fixture.
    const auto soundingNow = [&track] { return track->currentAudition.load().count > 0; };

    for (auto* button : { static_cast<juce::Component*> (&panel->listenButton),
                          static_cast<juce::Component*> (&panel->putChordButton) })
    {
        chordPress (*button);
        ASSERT_TRUE (soundingNow());

        // closeButtonPressed hides the window instead of destroying it: it is shown again below
        // with the same panel.
        window.closeButtonPressed();
        EXPECT_FALSE (window.isVisible());
        EXPECT_FALSE (soundingNow());

        // The release comes after the close. It must not start or write anything, and the window
        // is then shown again for the next button.
        chordRelease (*button);
        window.showCentredIn (root);
        guitest::pumpMessages (30);
    }

    guitest::pumpMessages (30);
}
