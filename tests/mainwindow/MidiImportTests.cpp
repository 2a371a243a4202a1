// MIDI file import without the dialog: planning the tracks of the files and
// adding them to the document as one undo step.

#include "MidiTestSupport.h"

#include "common/BadNames.h"

#include "mainwindow/MidiImport.h"
#include "model/AlertSeam.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileFormat.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/UserFolders.h"

using namespace miditest;

namespace
{
    // Answers nothing and remembers every message.
    struct ImportAlertRecorder : public AlertPresenter
    {
        // Keeps each request whole, title included, and answers with 1 so the import carries on.
        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            requests.push_back (request);

            if (onResult)
                onResult (1);
        }

        std::vector<AlertRequest> requests;
    };

    // A document whose one pattern holds one track and no undo history.
    struct ImportTest : public ::testing::Test
    {
        ImportTest()
        {
            // The settings file another test's document wrote may hold anything.
            doc.dissolveByChannelOnImport = false;
            doc.channelAssignmentOnImport = 0;
            doc.fixedChannelOnImport = 1;
            doc.startChannelOnImport = 1;
            doc.actionManager.clear();
            doc.modified = false;
        }

        Pattern& pattern()                  { return *doc.selectedPattern; }
        size_t numTracks()                  { return pattern().tracks.size(); }
        // Uses at(), so an index past the end throws instead of reading past the list.
        Track& track (size_t index)         { return *pattern().tracks.at (index); }

        juce::File file (const juce::String& name, const Bytes& bytes)
        {
            return writeFile (folder.getChildFile (name), bytes);
        }

        // Returns the number of tracks the import added.
        int import (const juce::Array<juce::File>& files)
        {
            return midiimport::importFiles (doc, files);
        }

        // The document as XML, so a test can compare the whole document before and after.
        juce::String documentText()
        {
            juce::MemoryOutputStream out;
            doc.exportAsXML (out);
            return out.toString();
        }

        // Counts every cell marked exists, over every step and all 128 pitches.
        static int countNotes (Track& t)
        {
            int n = 0;
            for (int step = 0; step < t.getNumSteps(); ++step)
                for (int note = 0; note < 128; ++note)
                    n += t.grid[(size_t) step][note].exists ? 1 : 0;
            return n;
        }

        TempelloDocument doc { true };
        juce::File folder = scratchFolder ("import");
        ImportAlertRecorder alerts;
        // Installed for the fixture's whole life, so each import in a test reports to alerts.
        ScopedAlertPresenter scopedAlerts { alerts };
    };
}

//==============================================================================
TEST (MidiImportConversions, TicksBecomeStepsLengthsAndVelocities)
{
    // Each case calls stepFor with 4 steps a beat and 32 steps: ticks × 4 ÷ tpq, rounded half away
    // from zero. A step of 32 or more, or no division, gives no value.
    struct StepCase { juce::int64 tick; int tpq; int expected; };

    const StepCase steps[] = {
        { 60, 480, 1 },             // 0.5 of a step rounds away from zero
        { 59, 480, 0 },
        { 0, 480, 0 },
        { 3720, 480, 31 },          // beat 7.75
        { 3780, 480, -1 },          // beat 7.875: step 31.5 rounds to 32
        { 3792, 480, -1 },          // beat 7.9 rounds to step 32, past an 8-beat track
        { 1, 1, 4 },
        { (juce::int64) 1 << 52, 1, -1 },
        { 100, 0, -1 },             // no division: no step at all
    };

    for (const auto& c : steps)
    {
        const auto step = midiimport::stepFor (c.tick, c.tpq, 4, 32);
        EXPECT_EQ (step.value_or (-1), c.expected) << c.tick << " at " << c.tpq;
    }

    // -1 tick at 480 is -0.0083 of a step and is kept as step 0. -100 ticks is -0.83, which rounds
    // to -1 and gives no step.
    EXPECT_EQ (midiimport::stepFor (-1, 480, 4, 32).value_or (-1), 0) << "-0.008 of a step rounds to 0";
    EXPECT_FALSE (midiimport::stepFor (-100, 480, 4, 32).has_value());

    // Lengths at 960 ticks a beat, truncated: a 240-tick note at 480 is 480 long.
    EXPECT_EQ (midiimport::durationFor (0, 240, 480), 480);
    // The length comes from off minus on: 340 − 100 = 240 ticks, or 480 at 960 a beat.
    EXPECT_EQ (midiimport::durationFor (100, 340, 480), 480);
    // 1 tick at 7 a beat is 960 ÷ 7 = 137.14, truncated to 137.
    EXPECT_EQ (midiimport::durationFor (0, 1, 7), 137);             // 137.14...
    EXPECT_EQ (midiimport::durationFor (0, 96, 96), 960);
    // A note that ends where it starts has length 0.
    EXPECT_EQ (midiimport::durationFor (5, 5, 96), 0);
    // A very long note is capped at maxDurationTicks.
    EXPECT_EQ (midiimport::durationFor (0, (juce::int64) 1 << 50, 1), midiimport::maxDurationTicks);
    // With no division the length is 0, not an empty result.
    EXPECT_EQ (midiimport::durationFor (0, 96, 0), 0);

    // Velocity is the MIDI value divided by 127, so 127 gives 1.
    EXPECT_FLOAT_EQ (midiimport::velocityFor (127), 1.0f);
    EXPECT_FLOAT_EQ (midiimport::velocityFor (64), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (midiimport::velocityFor (1), 1.0f / 127.0f);
}

TEST (MidiImportConversions, NamesComeFromTheTrackOrTheFileAndIndex)
{
    // With no track name, the name is the file name followed by the track index.
    ImportTrackEntry entry;
    entry.file = juce::File ("/music/song.mid");
    entry.trackIndex = 2;
    EXPECT_EQ (midiimport::trackNameFor (entry), "song.mid2");

    // A track's own name wins over the file name.
    entry.name = "Strings";
    EXPECT_EQ (midiimport::trackNameFor (entry), "Strings");
}

//==============================================================================
TEST_F (ImportTest, ChannelsFollowTheModeWithAndWithoutDissolving)
{
    // Track 0: notes on channels 10 and 3 (in that order); track 1: channel 5.
    const auto f = file ("channels.mid", smf (96, {
        TrackWriter().name ("Drums").on (0, 10, 36).off (24, 10, 36).on (0, 3, 60).off (24, 3, 60).end(),
        TrackWriter().on (0, 5, 40).off (96, 5, 40).end(),
    }));

    struct Expected { juce::String name; int channel; int notes; };
    struct Case
    {
        const char* what;
        bool dissolve;
        int mode, fixed, start;
        std::vector<Expected> tracks;
    };

    // Fixed mode gives every track the fixed channel. Sequential gives the start channel, then one
    // more per track. From the file gives the track's lowest channel, here 3, although channel 10
    // is played first. Dissolving splits Drums into one track per channel, ascending, each keeping
    // the name Drums.
    const Case cases[] = {
        { "fixed", false, 0, 7, 1, { { "Drums", 7, 2 }, { "channels.mid1", 7, 1 } } },
        { "sequential", false, 1, 1, 4, { { "Drums", 4, 2 }, { "channels.mid1", 5, 1 } } },
        { "from the file: the lowest channel", false, 2, 1, 1, { { "Drums", 3, 2 }, { "channels.mid1", 5, 1 } } },
        { "dissolved, fixed", true, 0, 2, 1, { { "Drums", 2, 1 }, { "Drums", 2, 1 }, { "channels.mid1", 2, 1 } } },
        { "dissolved, sequential wraps from 16 to 1", true, 1, 1, 15,
          { { "Drums", 15, 1 }, { "Drums", 16, 1 }, { "channels.mid1", 1, 1 } } },
        { "dissolved, from the file", true, 2, 1, 1, { { "Drums", 3, 1 }, { "Drums", 10, 1 }, { "channels.mid1", 5, 1 } } },
        { "a mode the settings file should not hold", false, 7, 9, 9, { { "Drums", 1, 2 }, { "channels.mid1", 1, 1 } } },
        { "channels the settings file should not hold", false, 0, 99, 1, { { "Drums", 1, 2 }, { "channels.mid1", 1, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the initial set, so the document has one track before each import.
        doc.loadInitialSet();
        doc.dissolveByChannelOnImport = c.dissolve;
        doc.channelAssignmentOnImport = c.mode;
        doc.fixedChannelOnImport = c.fixed;
        doc.startChannelOnImport = c.start;

        ASSERT_EQ (import ({ f }), (int) c.tracks.size());
        // The new tracks come after the original one.
        ASSERT_EQ (numTracks(), c.tracks.size() + 1);

        for (size_t i = 0; i < c.tracks.size(); ++i)
        {
            auto& t = track (i + 1);
            EXPECT_EQ (t.name, c.tracks[i].name) << i;
            EXPECT_EQ (t.midiOutChannel.load(), c.tracks[i].channel) << i;
            EXPECT_EQ (countNotes (t), c.tracks[i].notes) << i;
        }
    }

    // Dissolved, each track holds its own channel's notes.
    doc.loadInitialSet();
    doc.dissolveByChannelOnImport = true;
    ASSERT_EQ (import ({ f }), 3);
    EXPECT_TRUE (track (1).grid[1][60].exists);
    EXPECT_FALSE (track (1).grid[0][36].exists);
    EXPECT_TRUE (track (2).grid[0][36].exists);
    EXPECT_FALSE (track (2).grid[1][60].exists);
}

TEST_F (ImportTest, NotesLandOnTheirStepsWithTheirLengthsAndVelocities)
{
    // At 480 ticks a beat and 4 steps a beat one step is 120 ticks, so 32 steps cover 3840 ticks.
    const auto notes = file ("steps.mid", smf (480, { TrackWriter()
        .on (0, 1, 60, 127)                             // tick 0: step 0
        .on (59, 1, 61, 64)                             // tick 59: step 0
        .on (1, 1, 62, 100)                             // tick 60: step 1
        .off (180, 1, 60).off (0, 1, 61).off (0, 1, 62) // tick 240
        .on (3480, 1, 63, 100).off (10, 1, 63)          // tick 3720 (beat 7.75): step 31
        .on (62, 1, 64, 100).off (10, 1, 64)            // tick 3792 (beat 7.9): step 32, dropped
        .on (1000, 1, 65, 100).off (10, 1, 65)          // beyond the pattern: dropped
        .end() }));

    ASSERT_EQ (import ({ notes }), 1);
    auto& t = track (1);
    // The track is 4 steps a beat and 32 steps long; notes past its end are dropped, not added by
    // growing it.
    EXPECT_EQ (t.subdiv, 4);
    EXPECT_EQ (t.getNumSteps(), 32) << "the pattern does not grow";

    // A new cell takes its note's velocity and length, with defaults for the rest: one substep,
    // probability 1, nothing selected or muted, no velocity deltas.
    const auto& a = t.grid[0][60];
    ASSERT_TRUE (a.exists);
    EXPECT_FLOAT_EQ (a.core.velocity, 1.0f);
    EXPECT_EQ (a.core.durationTick, 480);
    EXPECT_EQ (a.core.substepDiv, 1);
    EXPECT_FALSE (a.core.ssDivMethod);
    EXPECT_FLOAT_EQ (a.core.probability, 1.0f);
    EXPECT_FALSE (a.core.selected);
    EXPECT_FALSE (a.core.muted);
    for (auto delta : a.core.deltaVelRelAdditive)
        EXPECT_EQ (delta, 0.0f);

    ASSERT_TRUE (t.grid[0][61].exists);
    EXPECT_FLOAT_EQ (t.grid[0][61].core.velocity, 64.0f / 127.0f);
    EXPECT_EQ (t.grid[0][61].core.durationTick, 362);           // 181 ticks at 480 is 362 at 960
    EXPECT_TRUE (t.grid[1][62].exists);
    EXPECT_TRUE (t.grid[31][63].exists);
    // Notes 60, 61, 62 and 63 are kept; the two past step 31 are dropped.
    EXPECT_EQ (countNotes (t), 4);

    // The notes are rendered for playback.
    std::lock_guard<RecursivePriorityMutex> lock (t.renderLock);
    EXPECT_EQ (t.finalNoteEvents.size(), 4u);
}

TEST_F (ImportTest, OverlappingAndUnreleasedNotesAndALaterNoteOnOneCell)
{
    // At 96 ticks a beat a step is 24 ticks.
    const auto f = file ("overlap.mid", smf (96, {
        TrackWriter()
            .on (0, 1, 60, 50).on (48, 1, 60, 90).off (48, 1, 60)   // the first ends where the second starts
            .on (0, 1, 70, 100)                                     // never released
            .on (0, 1, 72, 20).off (2, 1, 72)                       // step 4, then again on step 4
            .on (2, 1, 72, 110).off (10, 1, 72)                     // (4.17): the later one takes the cell
            .end(),
        TrackWriter().name ("Only unreleased").on (0, 1, 40).end(),
        TrackWriter().name ("Only meta").event (0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }).end(),
    }));

    // The second track never releases its note and the third holds no note event, so only the
    // first track is imported.
    ASSERT_EQ (import ({ f }), 1) << "tracks without a complete note make no track";
    auto& t = track (1);

    ASSERT_TRUE (t.grid[0][60].exists);
    // The first note lasts 48 ticks, where the second starts, which is 480 at 960 a beat.
    EXPECT_EQ (t.grid[0][60].core.durationTick, 480);
    EXPECT_FLOAT_EQ (t.grid[0][60].core.velocity, 50.0f / 127.0f);
    // The second note starts at tick 48, step 2, and ends at 96.
    ASSERT_TRUE (t.grid[2][60].exists);
    EXPECT_EQ (t.grid[2][60].core.durationTick, 480);
    // The note that is never released leaves no cell.
    EXPECT_FALSE (t.grid[4][70].exists);
    // Both notes on pitch 72 start on step 4 (ticks 96 and 100); the later one's velocity of 110
    // stays.
    ASSERT_TRUE (t.grid[4][72].exists);
    EXPECT_FLOAT_EQ (t.grid[4][72].core.velocity, 110.0f / 127.0f);
    EXPECT_EQ (countNotes (t), 3);
}

TEST_F (ImportTest, SeveralFilesOfSeveralTracksAreOneUndoStep)
{
    // Each file has three tracks whose notes start on steps 0, 1 and 2. The first two tracks have
    // no name; the third is "Same name".
    const auto threeTracks = [] (int base)
    {
        return smf (96, { TrackWriter().on (0, 1, base).off (24, 1, base).end(),
                          TrackWriter().on (24, 2, base + 1).off (24, 2, base + 1).end(),
                          TrackWriter().name ("Same name").on (48, 3, base + 2).off (24, 3, base + 2).end() });
    };

    const auto first = file ("first.mid", threeTracks (40));
    const auto second = file ("second.midi", threeTracks (60));

    // Six tracks from two files, and a single undo step.
    ASSERT_EQ (import ({ first, second }), 6);
    ASSERT_EQ (numTracks(), 7u);
    EXPECT_TRUE (doc.modified);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1);
    // An unnamed track is named after its file and index, here "first.mid" and 0.
    EXPECT_EQ (track (1).name, "first.mid0");
    EXPECT_EQ (track (3).name, "Same name");
    EXPECT_EQ (track (6).name, "Same name") << "names are taken as they come";
    // Track 4 is the second file's first track, with pitch 60 at step 0.
    EXPECT_TRUE (track (4).grid[0][60].exists);
    EXPECT_TRUE (alerts.requests.empty());

    // The one undo step takes all six tracks out, leaving the original "Track1".
    doc.actionManager.undo();
    ASSERT_EQ (numTracks(), 1u) << "one undo removes every imported track";
    EXPECT_EQ (track (0).name, "Track1");

    doc.actionManager.redo();
    ASSERT_EQ (numTracks(), 7u);
    EXPECT_EQ (track (6).name, "Same name");
    // Redo brings back the notes too: the last track's pitch 62 at step 2.
    EXPECT_TRUE (track (6).grid[2][62].exists) << "redo brings the notes back";
}

TEST_F (ImportTest, UnreadableFilesAreSkippedWithAMessageAndTheRestGoesOn)
{
    const auto good = file ("good.mid", smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() }));
    // Named for a SMPTE division; the message is expected to mention SMPTE.
    const auto smpte = file ("smpte.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xe7, 0x28,
                                            'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xff, 0x2f, 0 });
    // A header with a division of 0.
    const auto noDivision = file ("nodivision.mid", smf (0, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() }));
    const auto text = file ("text.mid", { 'h', 'e', 'l', 'l', 'o' });
    // This file is never written. The scratch folder itself is also passed in, to show that a
    // folder is reported too.
    const auto missing = folder.getChildFile ("missing.mid");

    // Only the good file becomes a track, though it is listed second; the skipped files do not
    // stop the rest.
    ASSERT_EQ (import ({ smpte, good, noDivision, text, missing, folder }), 1);
    EXPECT_EQ (numTracks(), 2u);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1);

    ASSERT_EQ (alerts.requests.size(), 1u) << "one message for every skipped file";
    const auto message = alerts.requests[0].message;
    EXPECT_EQ (alerts.requests[0].title, "MIDI file import");

    // The folder shows under its own name, "import", from scratchFolder.
    for (auto* name : { "\"smpte.mid\"", "\"nodivision.mid\"", "\"text.mid\"", "\"missing.mid\"", "\"import\"" })
        EXPECT_TRUE (message.contains (name)) << name << " in " << message;

    // The imported file is not named in the message.
    EXPECT_FALSE (message.contains ("good.mid"));
    EXPECT_TRUE (message.contains ("SMPTE"));
}

TEST_F (ImportTest, AnImportThatAddsNothingLeavesTheDocumentAlone)
{
    // Not MIDI at all; a track with only a name; and a track whose one note is broken.
    const auto text = file ("text.mid", { 'h', 'e', 'l', 'l', 'o' });
    const auto noNotes = file ("empty.mid", smf (96, { TrackWriter().name ("Silence").end() }));
    // Its one note's note-off is broken by a status byte: no complete note is left.
    const auto damaged = file ("damaged.mid", smf (96, { TrackWriter().on (0, 1, 60).raw ({ 0x60, 0x80, 60, 0xb0, 7, 100 }).end() }));
    const auto before = documentText();

    EXPECT_EQ (import ({ text, noNotes, damaged }), 0);
    // An empty list also adds nothing and raises no alert.
    EXPECT_EQ (import ({}), 0);

    EXPECT_EQ (numTracks(), 1u);
    EXPECT_FALSE (doc.modified);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0);
    // Comparing the XML shows the document is unchanged.
    EXPECT_EQ (documentText(), before);
    ASSERT_EQ (alerts.requests.size(), 1u) << "a file without notes is no fault";
    const auto message = alerts.requests[0].message;
    EXPECT_TRUE (message.contains ("text.mid"));
    // The file with no notes is left out of the message; the damaged one is named.
    EXPECT_FALSE (message.contains ("empty.mid"));
    EXPECT_TRUE (message.contains ("\"damaged.mid\", track 1: 1 event left out")) << message;
}

// A damaged track is read as far as it is sound and its notes are imported;
// one message names each damaged file and track with what was lost, after the
// files that could not be read at all.
TEST_F (ImportTest, DamagedFilesImportTheirSoundNotesAndAreNamedWithWhatWasLost)
{
    // Raw bytes break the track's first event; two sound notes follow.
    const auto badStart = file ("badstart.mid", smf (96, {
        TrackWriter().raw ({ 0x00, 0x90, 60, 0xc8, 0x30 }).on (0, 1, 62).off (24, 1, 62).on (0, 1, 64).off (24, 1, 64).end() }));

    const auto badMiddle = file ("badmiddle.mid", smf (96, {
        TrackWriter().name ("Lead").on (0, 1, 60).off (24, 1, 60).raw ({ 0x00, 0x90, 62, 0x91, 67, 90 })
                     .off (24, 2, 67).on (0, 1, 64).off (24, 1, 64).end() }));

    const auto sound = TrackWriter().on (0, 1, 48).off (24, 1, 48).end();
    auto cutBytes = smf (96, { sound, TrackWriter().on (0, 1, 50).off (24, 1, 50).on (0, 1, 52).off (24, 1, 52).end(), sound });
    // 14 header bytes, then 8 chunk-header bytes for each track. The cut keeps the first track
    // whole and ends 10 bytes into the second track's data.
    cutBytes.resize (14 + 8 + sound.data.size() + 8 + 10);          // inside the second track's second note
    const auto cut = file ("cut.mid", cutBytes);

    const auto text = file ("text.mid", { 'h', 'e', 'l', 'l', 'o' });

    // The text file is skipped. Four tracks are added: one from badstart, one from badmiddle, two
    // from cut.
    ASSERT_EQ (import ({ badStart, text, badMiddle, cut }), 4);
    ASSERT_EQ (numTracks(), 5u);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1);

    // badstart.mid: the note of the broken first event is left out, the rest is there.
    EXPECT_FALSE (track (1).grid[0][60].exists);
    EXPECT_TRUE (track (1).grid[0][62].exists);
    EXPECT_TRUE (track (1).grid[1][64].exists);
    EXPECT_EQ (countNotes (track (1)), 2);
    // badmiddle.mid: the notes before and after the broken event.
    EXPECT_EQ (track (2).name, "Lead");
    EXPECT_TRUE (track (2).grid[0][60].exists);
    EXPECT_TRUE (track (2).grid[1][67].exists);
    EXPECT_TRUE (track (2).grid[2][64].exists);
    EXPECT_EQ (countNotes (track (2)), 3);
    // cut.mid: the first track whole, the second up to the cut, the third missing.
    EXPECT_EQ (countNotes (track (3)), 1);
    EXPECT_TRUE (track (4).grid[0][50].exists);
    EXPECT_EQ (countNotes (track (4)), 1);

    ASSERT_EQ (alerts.requests.size(), 1u) << "one message for all of them";
    // Files that could not be read come first under their own heading. A blank line follows, then
    // the damage lines in the order the files were given.
    EXPECT_EQ (alerts.requests[0].message,
               "This file was not imported:\n"
               "\"text.mid\" is not a Standard MIDI File\n"
               "\n"
               "Parts of these files could not be read:\n"
               "\"badstart.mid\", track 1: 1 event left out\n"
               "\"badmiddle.mid\", track 1 (\"Lead\"): 1 event left out\n"
               "\"cut.mid\", track 2: cut short by the end of the file\n"
               "\"cut.mid\": the file ends before 1 of the 3 tracks it declares");
}

TEST (MidiImportDamage, EachKindOfLossIsWordedAndCounted)
{
    const juce::File file ("/music/song.mid");

    midifilereader::Content content;
    // Four tracks declared but only three read, so one is missing.
    content.declaredTracks = 4;
    content.tracks.resize (3);
    content.tracks[0].name = "Drums";
    content.tracks[0].damage.eventsLeftOut = 3;
    content.tracks[0].damage.unreadableFrom = 41;
    content.tracks[2].damage.eventsLeftOut = 1;
    content.tracks[2].damage.cutShort = true;

    // A track's losses are joined by "; ". Tracks are numbered from 1, with their name in quotes
    // when they have one. The sound second track is not listed, and the missing-track line comes
    // last.
    EXPECT_EQ (midiimport::describeDamage (file, content),
               juce::StringArray ({ "\"song.mid\", track 1 (\"Drums\"): 3 events left out; unreadable from event 41 on",
                                    "\"song.mid\", track 3: 1 event left out; cut short by the end of the file",
                                    "\"song.mid\": the file ends before 1 of the 4 tracks it declares" }));

    // With no damage and as many tracks as declared, there is nothing to describe.
    content.declaredTracks = 3;
    content.tracks[0].damage = {};
    content.tracks[2].damage = {};
    EXPECT_TRUE (midiimport::describeDamage (file, content).isEmpty());

    // One file's damage is "this file", whatever the number of its tracks.
    midiimport::Plan plan;
    plan.damaged = { "a", "b" };
    plan.damagedFiles = 1;
    EXPECT_EQ (midiimport::describeSkipped (plan), "Part of this file could not be read:\na\nb");
}

TEST_F (ImportTest, SongViewStillImportsIntoTheSelectedPattern)
{
    // In song view the import still adds to the selected pattern.
    doc.patternMode = false;
    const auto f = file ("song.mid", smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() }));

    ASSERT_EQ (import ({ f }), 1);
    EXPECT_EQ (numTracks(), 2u);
}

// An import that would take the document past its budget adds nothing (not some
// of its tracks), says why, and leaves no undo step.
TEST_F (ImportTest, AnImportPastTheDocumentsBudgetAddsNothing)
{
    const auto f = file ("three.mid", smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end(),
                                                 TrackWriter().on (0, 2, 62).off (24, 2, 62).end(),
                                                 TrackWriter().on (0, 3, 64).off (24, 3, 64).end() }));
    const auto before = documentText();

    {
        // Room for one new track, not for three.
        const auto now = documentbudget::memoryNeeded (documentbudget::sizeOf (doc));
        const documentbudget::ScopedLimits limits (now + documentbudget::memoryNeeded (documentbudget::sizeOfNewTrack (32)) * 3 / 2);

        EXPECT_EQ (import ({ f }), 0);
    }

    EXPECT_EQ (numTracks(), 1u);
    // Nothing at all was added, not even the one track that would fit.
    EXPECT_EQ (documentText(), before);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0);
    ASSERT_EQ (alerts.requests.size(), 1u);
    EXPECT_TRUE (alerts.requests[0].message.startsWith ("The MIDI file can not be imported.")) << alerts.requests[0].message;

    // This import runs after the limit's block has ended, and all three tracks are added.
    EXPECT_EQ (import ({ f }), 3) << "with room it goes in";
}

// The document is measured once for all that an import adds, not again for each
// new track: the check's time then grows with the tracks, not with their square.
TEST_F (ImportTest, AnImportAsksTheDocumentsBudgetOnceForAllItsTracks)
{
    // Counts each mayGrow call, then defers to the document's own check.
    struct CountingDocument : public TempelloDocument
    {
        CountingDocument() : TempelloDocument (true) {}

        bool mayGrow (const DocumentSize& growth, const juce::String& what) override
        {
            ++asked;
            return TempelloDocument::mayGrow (growth, what);
        }

        int asked = 0;
    };

    std::vector<TrackWriter> tracks (5);
    for (auto& t : tracks)
        t.on (0, 1, 60).off (24, 1, 60).end();

    CountingDocument counting;
    ASSERT_EQ (midiimport::importFiles (counting, { file ("five.mid", smf (96, tracks)) }), 5);
    // Five tracks, one question to the budget.
    EXPECT_EQ (counting.asked, 1);
}

TEST_F (ImportTest, AnImportHasABoundOnItsTracks)
{
    // One track, then a file that dissolves into 65 x 16 tracks.
    const auto small = file ("small.mid", smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() }));

    std::vector<TrackWriter> tracks;
    // 65 tracks, each with one note on every channel from 1 to 16. Dissolved, that is 1040 tracks,
    // or 1041 with the small file's track.
    for (int t = 0; t < 65; ++t)
    {
        TrackWriter w;
        for (int channel = 1; channel <= 16; ++channel)
            w.on (0, channel, 60).off (1, channel, 60);
        tracks.push_back (w.end());
    }
    const auto large = file ("large.mid", smf (96, tracks));

    midiimport::Options options;
    options.dissolveByChannel = true;
    // Only plans at 32 steps and 4 steps a beat; the document is not touched.
    const auto plan = midiimport::planFiles ({ small, large }, options, 32, 4);

    // The small file is kept and the large one is skipped whole. The bound lies between 66, which
    // fits, and 1041, which does not.
    EXPECT_EQ (plan.tracks.size(), 1u);
    ASSERT_EQ (plan.skipped.size(), 1);
    EXPECT_TRUE (plan.skipped[0].contains ("large.mid"));

    // Without dissolving, the same file is 65 tracks and fits.
    options.dissolveByChannel = false;
    EXPECT_EQ (midiimport::planFiles ({ small, large }, options, 32, 4).tracks.size(), 66u);
}

//==============================================================================
TEST_F (ImportTest, TheFixturesImportAndNoneBreaksTheImport)
{
    const auto fixtures = fixturesFolder();
    ASSERT_TRUE (fixtures.isDirectory()) << "tests/data/midi-parser-fixtures was not found; set PULSEWRIGHT_SOURCE_DIR";

    auto files = fixtures.findChildFiles (juce::File::findFiles, false, "*.mid");
    // Sorted, so the files are read in the same order on every run.
    files.sort();

    // Every file together: the readable ones become tracks, the others are named.
    const auto created = import (files);
    // The fixtures give 16 tracks in all, each of them holding at least one note.
    EXPECT_EQ (created, 16);
    EXPECT_EQ ((int) numTracks(), created + 1);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1);

    ASSERT_EQ (alerts.requests.size(), 1u);
    EXPECT_TRUE (alerts.requests[0].message.contains ("test-not-a-midi-file.mid"));
    EXPECT_TRUE (alerts.requests[0].message.contains ("test-empty-file.mid"));
    // Several files were skipped, so the message uses the plural heading.
    EXPECT_EQ (alerts.requests[0].message.upToFirstOccurrenceOf ("\n", false, false), "These files were not imported:");

    for (size_t i = 1; i < numTracks(); ++i)
        EXPECT_GT (countNotes (track (i)), 0) << track (i).name;

    // The document with them saves and loads again.
    juce::MemoryBlock saved;
    {
        juce::MemoryOutputStream out (saved, false);
        doc.exportAsXML (out);
    }
    juce::MemoryInputStream in (saved, false);
    EXPECT_TRUE (doc.importFromXML (in));
    EXPECT_EQ ((int) numTracks(), created + 1);
}

// Archives made on other systems name files in a single-byte code page. Such a
// file still opens, since its name keeps its bytes; where its name names a
// track or a message, it is read as the reader reads a track name in such a
// code page, so that the document only ever holds text and opens again.
TEST_F (ImportTest, FilesNamedInAnOldCodePageImportAndNameTheirTracksInText)
{
    // The folder path as bytes, so file names can be joined to it byte by byte.
    const auto folderBytes = folder.getFullPathName().toStdString();
    const auto unnamed = smf (96, { TrackWriter().on (0, 1, 60).off (24, 1, 60).end() });

    struct Case { const char* what; std::string bytes; const char* shown; };
    const Case cases[] = {
        { "Latin-1", "Voil\xe0 - remix.mid", "Voil\xc3\xa0 - remix.mid" },
        { "CP1252", "5\x80 jingle - take 2.mid", "5\xc2\x80 jingle - take 2.mid" },
        { "an overlong zero", "x\xe0\x80\x80" "abc.mid", "x\xc3\xa0\xc2\x80\xc2\x80" "abc.mid" },
    };

    juce::Array<juce::File> files;
    for (const auto& c : cases)
    {
        // Each file is written at a raw byte path. It is then opened through a File built from
        // those same bytes read as UTF-8.
        const auto path = badnames::join (folderBytes, c.bytes);
        ASSERT_TRUE (badnames::writeFile (path, std::string (unnamed.begin(), unnamed.end()))) << c.what;
        files.add (juce::File (juce::String (juce::CharPointer_UTF8 (path.c_str()))));
    }

    // A file with a byte-named path that is not MIDI, so its name has to show in the message.
    const auto notMidi = badnames::join (folderBytes, "caf\xe9.mid");
    ASSERT_TRUE (badnames::writeFile (notMidi, "hello"));
    files.add (juce::File (juce::String (juce::CharPointer_UTF8 (notMidi.c_str()))));

    // The three MIDI files each become a track; the fourth file is skipped.
    ASSERT_EQ (import (files), 3) << "each file opens by its own bytes";

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        const auto name = track (i + 1).name;
        // Each name is well-formed UTF-8 and matches the shown form, with track index 0 added.
        EXPECT_TRUE (documentfile::isWellFormedUtf8 (name.toRawUTF8(), name.getNumBytesAsUTF8()));
        EXPECT_EQ (name, juce::String::fromUTF8 (cases[i].shown) + "0");
    }

    ASSERT_EQ (alerts.requests.size(), 1u);
    const auto message = alerts.requests[0].message;
    EXPECT_TRUE (documentfile::isWellFormedUtf8 (message.toRawUTF8(), message.getNumBytesAsUTF8()));
    // The message quotes the text form of the file's name.
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("\"caf\xc3\xa9.mid\""))) << message;

    // The document holds only text, so it is saved and opens again.
    const auto store = DocumentStoreRule::ofThisUser().userData.getChildFile ("import-" + juce::Uuid().toString());
    ASSERT_TRUE (store.createDirectory());
    const auto saved = store.getChildFile ("imported.sng");
    ASSERT_TRUE (doc.saveToFile (saved.getFullPathName(), false));
    TempelloDocument reopened { true };
    ASSERT_TRUE (reopened.loadFromFile (saved.getFullPathName()));
    ASSERT_EQ (reopened.selectedPattern->tracks.size(), 4u);
    EXPECT_EQ (reopened.selectedPattern->tracks[1]->name, track (1).name);

    // The byte-named files are removed through their byte paths, as they were written.
    for (const auto& c : cases)
        badnames::removeTree (badnames::join (folderBytes, c.bytes));
    badnames::removeTree (notMidi);
    store.deleteRecursively();
}
