// The editors' own edits that add to a document ask it first: past the
// document's budget each is refused with a message, changes nothing and leaves
// no undo step; with room each goes ahead.

#include "EditorTestSupport.h"

#include "editors/KeyStripCommands.h"
#include "editors/PianoRoll.h"
#include "editors/PatternStripEdits.h"
#include "editors/SongEdits.h"
#include "editors/TrackPanel.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileTestSupport.h"

using namespace editortest;

namespace
{
    using EditorBudget = DocumentFixture;
}

// Each case runs twice, each time on a fresh document. The tight run allows only 16 bytes above
// what the document already needs, so the edit must leave the exported text unchanged, add no undo
// step and raise exactly the case's refusal. The roomy run allows 64 MiB more, so the text must
// change and no message may appear.
TEST_F (EditorBudget, EditsPastTheBoundAreRefusedAndChangeNothing)
{
    // Resets the piano roll's shared pencil and eraser cursors when the test ends, whichever case
    // built a view.
    const ScopedEditorCursors cursors;

    struct Case
    {
        const char* what;
        // Run once per bound, each time on that run's own document, so one run's effects cannot
        // leak into the next.
        std::function<void (TempelloDocument&)> edit;
        // Only the start of the message: the check uses startsWith, so the refusal may carry more
        // text after it.
        const char* refusal;
    };

    const Case cases[] = {
        { "a duplicated pattern", [] (TempelloDocument& d) { patternstrip::duplicatePattern (d, *d.patterns.front()); },
          "The pattern can not be duplicated." },
        { "a new pattern", [] (TempelloDocument& d) { patternstrip::appendNewPattern (d); }, "No pattern can be added." },
        { "a pattern dropped on the song", [] (TempelloDocument& d) { songedits::dropPattern (d, d.patterns.front()->uuid, -1); },
          "The pattern can not be placed in the song." },
        { "duplicated song entries", [] (TempelloDocument& d) { songedits::duplicateSelectedEntries (d); },
          "The selected song entries can not be duplicated." },
        { "a row of notes", [] (TempelloDocument& d)
          {
              auto& t = *d.patterns.front()->tracks.front();
              // The first track was emptied in the setup, so the roomy run's added notes must show
              // up in the export.
              KeyStripCommands::addNotes (t, 60, 1, 0, KeyStripCommands::makeDefaultNote (0.5f));
          },
          "The notes can not be added." },
        { "a row of random notes", [] (TempelloDocument& d)
          {
              // A fixed seed makes the draw the same on every run, so the roomy run's result does
              // not vary.
              juce::Random random (5);
              auto& t = *d.patterns.front()->tracks.front();
              KeyStripCommands::addRandomNotes (t, 60, KeyStripCommands::makeDefaultNote (0.5f), random);
          },
          "The notes can not be added." },
        { "tracks duplicated to the other patterns", [] (TempelloDocument& d)
          {
              auto pattern = d.patterns.front();
              // The panel duplicates the selected tracks, so the first one is marked selected
              // before the panel is built.
              pattern->tracks.front()->selected = true;
              TrackPanel panel (d, pattern, pattern->tracks.front());
              panel.duplicateSelectedTracksToOtherPatterns();
          },
          "The selected tracks can not be duplicated to the other patterns." },
    };

    for (const auto& c : cases)
    {
        for (const bool room : { false, true })
        {
            // Both runs of every case share the same checks; this names the case and the bound in
            // any failure.
            SCOPED_TRACE (juce::String (c.what) + (room ? ", with room" : ", past the bound"));
            // Takes the place of the person answering the alert, recording each message shown in
            // requests.
            docfiletest::ScriptedUser user;
            const ScopedAlertPresenter presenter (user);

            TempelloDocument d (true);
            // Starts from an empty first track, so any notes an edit adds change the exported
            // text.
            d.patterns.front()->tracks.front()->clearAll (0, -1);
            // Gives the song cases an entry for the pattern to work on.
            d.song->entries.push_back ({ d.patterns.front(), "entry", true, 0.0 });
            d.song->reconstruct();

            // A second pattern, for the copies to other patterns to go to.
            {
                std::lock_guard<RecursivePriorityMutex> lock (trackLock);
                d.patterns.push_back (std::make_shared<Pattern> (d, juce::String ("Other")));
            }

            // The setup's own changes may have left undo steps; clearing them lets the refused run
            // expect a count of zero.
            d.actionManager.clear();
            // What the document needs as it stands. The tight limit is this plus 16 bytes; the
            // roomy one is this plus 64 << 20 = 67,108,864 bytes.
            const auto now = documentbudget::memoryNeeded (documentbudget::sizeOf (d));
            const documentbudget::ScopedLimits limits (room ? now + (64 << 20) : now + 16);
            // Snapshot compared after the edit: unchanged when refused, different when there is
            // room.
            const auto before = docfiletest::exportText (d);

            c.edit (d);

            if (room)
            {
                EXPECT_TRUE (user.requests.empty());
                EXPECT_NE (docfiletest::exportText (d), before);
                // A run with room has no refusal or undo count to check.
                continue;
            }

            EXPECT_EQ (docfiletest::exportText (d), before);
            EXPECT_EQ (d.actionManager.getNumActions(), 0u);
            // ASSERT rather than EXPECT, so front() is never read from an empty list.
            ASSERT_EQ (user.requests.size(), 1u);
            EXPECT_TRUE (user.requests.front().message.startsWith (c.refusal)) << user.requests.front().message;
        }
    }
}
