/*
 * Tests the arpeggiator generator's put action on a real document. It covers the base note it
 * picks and snaps to a locked scale, the 16-note list around it, and where on the selected track
 * it writes: at the pattern start or from the play head, wrapped into the track's steps, and
 * through song entries. It also checks the durations, divisions and figures it writes and that
 * each put is a single undo step. A test sets fields on doc.arpeggiatorGenerator, calls
 * onPutSequence, then compares the track's notes as (step, note) sets, its XML text, the undo
 * count, startPpq and restartRequested.
 */
#include "engine/Generator.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Tempello.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

namespace
{
    using StepNote = std::pair<int, int>;

    class FlagRecorder : public TrackInfoUpdateListener
    {
    public:
        void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
        std::vector<int> flags;
    };

    Scale makeScale (const juce::String& intervals)
    {
        return Scale ("Test", intervals);
    }

    // A fresh document: "Pattern1" (8 beats) with the selected "Track1", 32 steps at
    // four steps per beat, holding note 36 at steps 0, 8, 16 and 24.
    class GeneratorOutputTest : public ::testing::Test
    {
    protected:
        GeneratorOutputTest()
        {
            // restartRequested starts false and startPpq at 99, a value no put here produces, so a
            // test sees whether a put moved the play head or asked for a restart.
            doc.restartRequested.store (false);
            doc.startPpq = 99.0;
        }

        DefaultTimingGenerator& generator() { return *doc.arpeggiatorGenerator; }

        // Resolves the track through lastSelectedTrack, the same lookup that decides which track a
        // put writes to.
        Track& track()
        {
            auto& pattern = *doc.selectedPattern;
            auto found = pattern.getTrackByUuid (pattern.lastSelectedTrack);
            EXPECT_NE (found, nullptr);
            return *found;
        }

        // intervals are semitone steps from the key: "2,2,1,2,2,2,1" is a major scale, and "12"
        // leaves only the key's own pitch class.
        void lockScale (const juce::String& intervals, int key)
        {
            track().lockedScale = std::make_unique<Scale> (makeScale (intervals));
            track().lockedScaleKey = key;
        }

        // A set of (step, note) pairs compares notes regardless of the order they were written in.
        std::set<StepNote> notesOf (Track& t)
        {
            std::set<StepNote> notes;
            for (int step = 0; step < t.getNumSteps(); ++step)
                for (int note = 0; note < 128; ++note)
                    if (t.grid[(size_t) step][(size_t) note].exists)
                        notes.insert ({ step, note });
            return notes;
        }

        static std::set<StepNote> noteAtSteps (int note, std::initializer_list<int> steps)
        {
            std::set<StepNote> notes;
            for (auto step : steps)
                notes.insert ({ step, note });
            return notes;
        }

        // Both ends are included: (63, 0, 31) gives 32 notes.
        static std::set<StepNote> noteAtStepRange (int note, int first, int last)
        {
            std::set<StepNote> notes;
            for (int step = first; step <= last; ++step)
                notes.insert ({ step, note });
            return notes;
        }

        static std::set<StepNote> unite (std::set<StepNote> a, const std::set<StepNote>& b)
        {
            a.insert (b.begin(), b.end());
            return a;
        }

        juce::String trackText()
        {
            // The whole exported XML serves as a fingerprint, so comparing before and after
            // catches any change to the track, not only to its notes.
            std::unique_ptr<juce::XmlElement> xml (track().exportToXML (false));
            return xml->toString();
        }

        // Adds a track of the given subdivision to the selected pattern and selects it.
        Track& addSelectedTrack (int subdiv)
        {
            auto& pattern = *doc.selectedPattern;
            // The new track has the pattern's beat count and the given steps per beat. It is
            // pushed under trackLock, as other code here does when changing a pattern's track
            // list.
            auto added = std::make_shared<Track> (doc, &pattern, pattern.numBeats, subdiv, 1, "Other", 1);
            {
                std::lock_guard<RecursivePriorityMutex> lock (trackLock);
                pattern.tracks.push_back (added);
            }
            pattern.lastSelectedTrack = added->uuid;
            return *added;
        }

        TempelloDocument doc { true };
    };
}

//==============================================================================
TEST_F (GeneratorOutputTest, WithoutSelectedTrackNothingHappens)
{
    const auto before = trackText();
    // With no track matching the uuid there is no base note, no list and no action, and the
    // restored selection shows the XML is unchanged.
    doc.selectedPattern->lastSelectedTrack = "no-such-track";

    EXPECT_EQ (generator().getBaseNote(), -1);
    EXPECT_TRUE (generator().getNoteList().empty());

    generator().onPutSequence();
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_FALSE (doc.restartRequested.load());

    doc.selectedPattern->lastSelectedTrack = doc.selectedPattern->tracks.front()->uuid;
    EXPECT_EQ (trackText(), before);

    // The copy keeps the pattern alive while selectedPattern is null, and the last line puts it
    // back for the fixture's teardown.
    const auto pattern = doc.selectedPattern;
    doc.selectedPattern.reset();
    EXPECT_EQ (generator().getBaseNote(), -1);
    EXPECT_TRUE (generator().getNoteList().empty());
    generator().onPutSequence();
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    doc.selectedPattern = pattern;
}

TEST_F (GeneratorOutputTest, BaseNoteSnapsToTheTrackScale)
{
    struct Case { juce::String intervals; int key; int base; int expected; };

    const Case cases[] = {
        { "2,2,1,2,2,2,1", 0, 60, 60 },     // in the scale
        { "2,2,1,2,2,2,1", 0, 61, 62 },     // tie between 60 and 62 goes up
        { "2,2,1,2,2,2,1", 0, 63, 64 },
        { "2,2,1,2,2,2,1", 2, 60, 61 },     // D major: C#, D
        { "2,2,1,2,2,2,1", 2, 63, 64 },     // D major: D, E
        { "2,2,3,2,3", 0, 65, 64 },         // pentatonic: E is nearer than G
        { "2,2,3,2,3", 0, 66, 67 },         // and G nearer than E
        { "12", 0, 65, 60 },                // C only: 60 is 5 away, 72 is 7
        { "12", 0, 126, 120 },              // nothing above within range
        { "12", 5, 1, 5 },                  // F only: nothing below
    };

    // Each case locks a new scale over the previous one. baseNote is the raw value and getBaseNote
    // returns it snapped, e.g. pentatonic on C is 0,2,4,7,9, so 65 is 1 from 64 and 2 from 67 and
    // becomes 64.
    for (const auto& c : cases)
    {
        lockScale (c.intervals, c.key);
        generator().baseNote = c.base;
        EXPECT_EQ (generator().getBaseNote(), c.expected) << c.intervals << " key " << c.key << " base " << c.base;
    }
}

TEST_F (GeneratorOutputTest, BaseNoteWithoutLockOrWithEmptyScale)
{
    generator().baseNote = 61;
    EXPECT_EQ (generator().getBaseNote(), 61);

    lockScale ("12", 0);
    // With the lock on but no pitch class left there is nothing to snap to, which gives -1.
    track().lockedScale->pitchClasses.fill (false);
    EXPECT_EQ (generator().getBaseNote(), -1);

    track().lockedScaleKey = -1;   // a negative key means no lock whatever the scale
    EXPECT_EQ (generator().getBaseNote(), 61);
}

TEST_F (GeneratorOutputTest, WithoutRowNotesAPutChangesNothing)
{
    // A scale lock with no pitch class gives no root, hence no rows.
    lockScale ("12", 0);
    track().lockedScale->pitchClasses.fill (false);
    ASSERT_TRUE (generator().getNoteList().empty());

    const auto before = trackText();
    doc.modified = false;
    generator().onPutSequence();

    EXPECT_EQ (trackText(), before);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_FALSE (doc.restartRequested.load());
    EXPECT_FALSE (doc.modified);
}

TEST_F (GeneratorOutputTest, NoteListSpansTheScaleAroundTheBaseNote)
{
    // Unlocked, the list is the 16 semitones 55..70 with the base at index 8, eight below it and
    // seven above.
    generator().baseNote = 63;
    auto list = generator().getNoteList();
    ASSERT_EQ (list.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (list[(size_t) i], 55 + i);

    lockScale ("2,2,1,2,2,2,1", 0);
    generator().baseNote = 60;
    // Locked to C major, base 60 also sits at index 8, with eight scale notes below it (47..59)
    // and seven above (62..72).
    EXPECT_EQ (generator().getNoteList(),
               (std::vector<int> { 47, 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72 }));

    // Snapped first: 61 becomes 62, which then sits at index 8.
    generator().baseNote = 61;
    list = generator().getNoteList();
    ASSERT_EQ (list.size(), 16u);
    EXPECT_EQ (list[8], 62);
}

TEST_F (GeneratorOutputTest, NoteListRunsPastTheEndsOfTheMidiRange)
{
    // The list is not clamped to 127: base 125 runs up to 132.
    generator().baseNote = 125;
    auto list = generator().getNoteList();
    ASSERT_EQ (list.size(), 16u);
    EXPECT_EQ (list.front(), 117);
    EXPECT_EQ (list.back(), 132);

    lockScale ("2,2,1,2,2,2,1", 0);
    generator().baseNote = 0;   // below it every number is taken
    EXPECT_EQ (generator().getNoteList(),
               (std::vector<int> { -8, -7, -6, -5, -4, -3, -2, -1, 0, 2, 4, 5, 7, 9, 11, 12 }));

    track().lockedScaleKey = -1;
    // Unlocked, a base outside 0..127 gives an empty list.
    generator().baseNote = 128;
    EXPECT_TRUE (generator().getNoteList().empty());
    generator().baseNote = -1;
    EXPECT_TRUE (generator().getNoteList().empty());
}

TEST_F (GeneratorOutputTest, NoteListFollowsTheBaseNoteCallback)
{
    // getBaseNote is an assignable callback, and the list centres on what it returns rather than
    // on baseNote.
    generator().getBaseNote = [] { return 40; };
    const auto list = generator().getNoteList();
    ASSERT_EQ (list.size(), 16u);
    EXPECT_EQ (list[8], 40);
}

//==============================================================================
TEST_F (GeneratorOutputTest, NewGeneratorFillsTheWholeTrackWithTheBaseNote)
{
    FlagRecorder recorder;
    track().addListener (&recorder);

    // With default settings the put clears the track and writes base note 63 on each of the 32
    // steps.
    generator().onPutSequence();

    auto& t = track();
    EXPECT_EQ (notesOf (t), noteAtStepRange (63, 0, 31));   // the four notes of 36 are gone

    for (int step = 0; step < 32; ++step)
    {
        const auto& core = t.grid[(size_t) step][63].core;
        // 240 ticks is one step: 960 ticks a beat over four steps a beat.
        EXPECT_EQ (core.durationTick, 240);
        EXPECT_EQ (core.substepDiv, 1);
        EXPECT_TRUE (core.ssDivMethod);
        EXPECT_FALSE (core.selected);
        EXPECT_FALSE (core.muted);
        EXPECT_FLOAT_EQ (core.velocity, doc.defaultVelocity);
        EXPECT_FLOAT_EQ (core.probability, 1.0f);
        for (auto delta : core.deltaVelRelAdditive)
            EXPECT_EQ (delta, 0.0f);
    }

    // The put sends the play head back to 0, asks for a restart, records one undo action and marks
    // the document modified.
    EXPECT_EQ (doc.startPpq, 0.0);
    EXPECT_TRUE (doc.restartRequested.load());
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_TRUE (doc.modified);

    {
        std::lock_guard<RecursivePriorityMutex> lock (t.renderLock);
        // A non-empty render shows the put also rebuilt the track's playback events.
        EXPECT_FALSE (t.finalNoteEvents.empty());
    }

    ASSERT_FALSE (recorder.flags.empty());
    // The listener gets flag 8 once, as the last flag of the put.
    EXPECT_EQ (recorder.flags.back(), 8);
    EXPECT_EQ (std::count (recorder.flags.begin(), recorder.flags.end(), 8), 1);

    t.removeListener (&recorder);
}

TEST_F (GeneratorOutputTest, PlayHeadInsertionWrapsToStepZero)
{
    auto& g = generator();
    g.insertPosition = 2;
    g.insertBeats = 4;
    // 7.5 beats at four steps a beat is step 30; four beats is 16 steps, 30 and 31 followed by
    // 0..13 after the wrap.
    doc.displayPpq.store (7.5);   // step 30

    g.onPutSequence();

    // Steps 30, 31 and 0..13 were cleared and filled; the notes at 16 and 24 stay.
    const auto expected = unite (unite (noteAtSteps (63, { 30, 31 }), noteAtStepRange (63, 0, 13)),
                                 noteAtSteps (36, { 16, 24 }));
    EXPECT_EQ (notesOf (track()), expected);
    // The play head moves to just past the written span: step 14 is 3.5 beats.
    EXPECT_EQ (doc.startPpq, 3.5);
    EXPECT_TRUE (doc.restartRequested.load());
}

TEST_F (GeneratorOutputTest, CursorIsTheNearestStepWrappedIntoTheTrack)
{
    struct Case { double displayPpq; int firstStep; double forwardedTo; };

    // forwardedTo is four steps past the first written one, wrapped to 32 steps: 19.5 beats is 78
    // steps, 78 mod 32 is 14, and 14 + 4 is step 18, 4.5 beats.
    const Case cases[] = {
        { 0.0, 0, 1.0 },
        { 2.1, 8, 3.0 },
        { 7.375, 30, 0.5 },    // 29.5 steps rounds away from zero
        { 7.9, 0, 1.0 },       // 31.6 rounds to 32, the track's step 0
        { 19.5, 14, 4.5 },     // beyond the pattern: 78 steps, wrapped
        { -0.125, 31, 0.75 },  // -0.5 steps rounds to -1, wrapped to 31
    };

    auto& g = generator();
    g.insertPosition = 2;
    g.insertBeats = 1;
    g.clearBeforeInsertion = false;

    for (const auto& c : cases)
    {
        // Each case starts from an empty track, because clearBeforeInsertion is off.
        track().clearAll (0, -1);
        doc.displayPpq.store (c.displayPpq);
        g.onPutSequence();

        std::set<StepNote> expected;
        for (int i = 0; i < 4; ++i)
            expected.insert ({ (c.firstStep + i) % 32, 63 });

        EXPECT_EQ (notesOf (track()), expected) << "position " << c.displayPpq;
        EXPECT_EQ (doc.startPpq, c.forwardedTo) << "position " << c.displayPpq;
    }
}

TEST_F (GeneratorOutputTest, StartAtPatternStartIgnoresThePlayHead)
{
    auto& g = generator();
    // insertPosition is left at its default, the pattern start, so the two beats fill steps 0..7
    // whatever displayPpq says.
    g.insertBeats = 2;
    g.clearBeforeInsertion = false;
    g.forwardPlayheadAfterInsertion = false;
    doc.displayPpq.store (5.0);

    g.onPutSequence();

    EXPECT_EQ (notesOf (track()), unite (noteAtStepRange (63, 0, 7), noteAtSteps (36, { 0, 8, 16, 24 })));
    // With forwarding off, startPpq keeps its marker value and no restart is requested.
    EXPECT_EQ (doc.startPpq, 99.0);
    EXPECT_FALSE (doc.restartRequested.load());
}

TEST_F (GeneratorOutputTest, FullTrackClearingAppliesEvenFromThePlayHead)
{
    auto& g = generator();
    g.insertPosition = 2;
    g.divisionWeights.assign (8, 0.0);   // nothing is written
    doc.displayPpq.store (2.5);

    g.onPutSequence();

    // All four notes of 36 go, including those before the play head at 2.5 beats, even though zero
    // weights write nothing back.
    EXPECT_TRUE (notesOf (track()).empty());
    EXPECT_EQ (doc.startPpq, 2.5);   // a full pass ends where it started
}

TEST_F (GeneratorOutputTest, PutThatWritesNothingStillAddsAnUndoStep)
{
    auto& g = generator();
    g.divisionWeights.assign (8, 0.0);
    g.clearBeforeInsertion = false;
    const auto before = trackText();

    g.onPutSequence();

    // A put that leaves the track unchanged still records one undo action.
    EXPECT_EQ (trackText(), before);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
}

TEST_F (GeneratorOutputTest, DivisionZeroWritesNothing)
{
    // Only index 0 has weight, and a put weighted that way writes no notes at all.
    generator().divisionWeights = { 1, 0, 0, 0, 0, 0, 0, 0 };
    generator().onPutSequence();

    EXPECT_TRUE (notesOf (track()).empty());
}

TEST_F (GeneratorOutputTest, DrawnDivisionReachesTheNotes)
{
    // Only index 5 has weight, and every written note gets substepDiv 5, so index i of
    // divisionWeights is division i.
    generator().divisionWeights = { 0, 0, 0, 0, 0, 3, 0, 0 };
    generator().onPutSequence();

    for (int step = 0; step < 32; ++step)
        EXPECT_EQ (track().grid[(size_t) step][63].core.substepDiv, 5);
}

TEST_F (GeneratorOutputTest, DurationTicksFollowTheTrackSubdivision)
{
    struct Case { int subdiv; int durationPreset; int expectedTicks; bool secondStepSounds; };

    // A step is 960 / subdiv ticks: 240 at 4, 320 at 3, 480 at 2. Preset 1 is two steps (480 or
    // 640) and preset 2 is three (1440). A note longer than one step leaves the next step empty,
    // while preset 0 at subdiv 3 is a single step, so step 1 sounds too.
    const Case cases[] = {
        { 4, 1, 480, false },
        { 3, 1, 640, false },
        { 3, 0, 320, true },
        { 4, 9, 960, false },   // first step of 4, 3, 2, 3, 4
        { 2, 2, 1440, false },
    };

    for (const auto& c : cases)
    {
        // Each case adds and selects a fresh track, so earlier cases cannot affect its notes.
        auto& t = addSelectedTrack (c.subdiv);
        generator().duration = generator().durationPresets[(size_t) c.durationPreset];
        generator().onPutSequence();

        EXPECT_EQ (t.grid[0][63].core.durationTick, c.expectedTicks) << "subdiv " << c.subdiv;
        EXPECT_EQ (t.grid[1][63].exists, c.secondStepSounds) << "subdiv " << c.subdiv;
    }
}

TEST_F (GeneratorOutputTest, FigureColumnsFollowTheTrackStepsFromThePlayHead)
{
    auto& g = generator();
    g.arpeggio = g.arpeggioPresets[15];   // row c in column c
    g.insertPosition = 2;
    g.insertBeats = 1;
    g.clearBeforeInsertion = false;
    track().clearAll (0, -1);
    // 5 beats is step 20, and 20 mod 16 is column 4, which picks entry 4 of the list, note 59.
    doc.displayPpq.store (5.0);           // step 20, column 4

    g.onPutSequence();

    // Entry i of the list 55..70 is 55 + i.
    EXPECT_EQ (notesOf (track()), (std::set<StepNote> { { 20, 59 }, { 21, 60 }, { 22, 61 }, { 23, 62 } }));
}

TEST_F (GeneratorOutputTest, NotesBeyond127AreSkippedNearTheTop)
{
    auto& g = generator();
    g.arpeggio = g.arpeggioPresets[15];
    g.baseNote = 125;                      // list 117..132

    g.onPutSequence();

    // Columns 0..10 give 117..127; columns 11..15 would be above 127, so those steps stay empty
    // rather than being clamped.
    std::set<StepNote> expected;
    for (int step = 0; step < 32; ++step)
        if (117 + step % 16 <= 127)
            expected.insert ({ step, 117 + step % 16 });

    EXPECT_EQ (notesOf (track()), expected);
}

TEST_F (GeneratorOutputTest, ScaleLockedTrackGetsTheSnappedBaseNote)
{
    lockScale ("2,2,1,2,2,2,1", 0);
    generator().baseNote = 61;
    generator().arpeggio = generator().arpeggioPresets[2];   // rows 7, 8, 9

    generator().onPutSequence();

    // 61 snaps to 62 at index 8; preset 2's rows 7, 8 and 9 are 60, 62 and 64.
    EXPECT_TRUE (track().grid[0][60].exists);
    EXPECT_TRUE (track().grid[1][62].exists);
    EXPECT_TRUE (track().grid[2][64].exists);
}

TEST_F (GeneratorOutputTest, OctaveUnisonWritesExactlyTheGeneratedNotes)
{
    struct Case { int base; std::set<int> notes; };

    // The octave above is added only while it stays within 127, so 116 gets no 128.
    const Case cases[] = {
        { 63, { 63, 75 } },
        { 103, { 103, 115 } },
        { 115, { 115, 127 } },
        { 116, { 116 } },
    };

    generator().octaveUnison = true;

    for (const auto& c : cases)
    {
        // Each case puts over the previous one, and the default clearing leaves only the current
        // case's notes.
        generator().baseNote = c.base;
        generator().onPutSequence();

        auto& t = track();
        std::set<StepNote> expected;
        for (int step = 0; step < 32; ++step)
            for (auto note : c.notes)
                expected.insert ({ step, note });

        EXPECT_EQ (notesOf (t), expected) << "base " << c.base;

        for (auto note : c.notes)
            EXPECT_TRUE (t.grid[5][(size_t) note].core.ssDivMethod) << "note " << note;
    }
}

//==============================================================================
TEST_F (GeneratorOutputTest, UndoRestoresTheTrackAndRedoTheFilledOne)
{
    const auto before = trackText();

    generator().onPutSequence();
    const auto after = trackText();
    ASSERT_NE (after, before);

    // Undo restores the exact XML from before the put, and redo brings back the exact filled one.
    doc.actionManager.undo();
    EXPECT_EQ (trackText(), before);
    EXPECT_EQ (notesOf (track()), noteAtSteps (36, { 0, 8, 16, 24 }));

    doc.actionManager.redo();
    EXPECT_EQ (trackText(), after);
}

TEST_F (GeneratorOutputTest, UndoBringsBackNotesClearedAtThePlayHead)
{
    auto& g = generator();
    g.insertPosition = 2;
    g.insertBeats = 4;
    doc.displayPpq.store (7.5);
    const auto before = trackText();

    g.onPutSequence();
    doc.actionManager.undo();

    // Undo also brings back 36 at steps 0 and 8, which the wrapped clear from step 30 removed.
    EXPECT_EQ (trackText(), before);
}

//==============================================================================
class GeneratorOutputSongTest : public GeneratorOutputTest
{
protected:
    GeneratorOutputSongTest()
    {
        // The selected pattern (8 beats) at 0 and 11, with a 3-beat pattern between.
        other = std::make_shared<Pattern> (doc, juce::String ("Short"));
        other->numBeats = 3;

        // The song is the 8-beat pattern at beat 0, the 3-beat one at 8, and the 8-beat one again
        // at 11. reconstruct runs after the entries change, and patternMode false switches the
        // document to song mode.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.patterns.push_back (other);
        addEntry (doc.selectedPattern, "first");
        addEntry (other, "middle");
        addEntry (doc.selectedPattern, "second");
        doc.song->reconstruct();
        doc.patternMode = false;

        auto& g = generator();
        g.insertPosition = 2;
        g.insertBeats = 1;
        g.clearBeforeInsertion = false;
        track().clearAll (0, -1);
    }

    void addEntry (std::shared_ptr<Pattern> pattern, const juce::String& id)
    {
        PatternEntryInSong entry;
        entry.pattern = std::move (pattern);
        entry.instanceUuid = id;
        doc.song->entries.push_back (entry);
    }

    std::shared_ptr<Pattern> other;
};

TEST_F (GeneratorOutputSongTest, UsesTheFirstEntryWhenNoneIsSelected)
{
    doc.displayPpq.store (12.0);   // 12 beats into the first entry: step 48, wrapped to 16

    generator().onPutSequence();

    EXPECT_EQ (notesOf (track()), noteAtStepRange (63, 16, 19));
    // Steps 16..19 are written and the play head moves to step 20, 5 beats past the first entry's
    // start at 0.
    EXPECT_EQ (doc.startPpq, 5.0);
}

TEST_F (GeneratorOutputSongTest, UsesTheSelectedEntryAndItsOffset)
{
    doc.song->select ("second");
    // 12 minus the entry's start at 11 is one beat, step 4. After writing steps 4..7 the play head
    // goes to step 8, two beats past 11, which is 13.
    doc.displayPpq.store (12.0);   // one beat into the entry at 11: step 4

    generator().onPutSequence();

    EXPECT_EQ (notesOf (track()), noteAtStepRange (63, 4, 7));
    EXPECT_EQ (doc.startPpq, 13.0);
}

TEST_F (GeneratorOutputSongTest, PatternMissingFromTheSongChangesNothing)
{
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        // With no entries the pattern has no place in the song, so the put does nothing at all and
        // startPpq keeps its marker value.
        doc.song->entries.clear();
        doc.song->reconstruct();
    }

    generator().onPutSequence();

    EXPECT_TRUE (notesOf (track()).empty());
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_EQ (doc.startPpq, 99.0);
    EXPECT_FALSE (doc.restartRequested.load());
}
