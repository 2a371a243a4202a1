/*
 * Builds a piano roll on the fixture's track inside a KeyRecordingRoot, and gives tests helpers
 * that place notes, read the grid back as "step@note" strings and drive the mouse. Steps and rows
 * are both 20 px, and xOf and yOf turn a step and a note into the centre of that cell. press
 * records pressedAt, which dragTo and release report as the mouse-down position, so a drag must
 * begin with press. Every mouse helper needs makeRoll to have run first. EditingRoll records the
 * menus it is asked for, KeyRecordingRoot records the keys that reach it, and FlagRecorder records
 * track notifications, so the tests can inspect all three.
 */
#pragma once

// A piano roll ready for editing tests: inside a stand-in editor root, scrolled so
// that note 60 is the row at view y 40..60, 20 px per row and per step.

#include "EditorTestSupport.h"

#include "model/Action.h"

#include <algorithm>
#include <vector>

namespace editortest
{
    // Plain int flags, so test cases can combine them with | and pass them to juce::ModifierKeys
    // or mods.
    constexpr int command = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    // Counts the menus instead of opening them.
    class EditingRoll : public TestPianoRoll
    {
    public:
        using TestPianoRoll::TestPianoRoll;

        void showContextMenuOnNote() override               { ++noteMenus; }
        void showContextMenuOnKeyboardArea (int note) override { keyMenuNotes.push_back (note); }

        int noteMenus = 0;
        std::vector<int> keyMenuNotes;
    };

    // Stands in for the editor root: keeps every key that nobody below consumed.
    class KeyRecordingRoot : public FakeEditorRoot
    {
    public:
        using FakeEditorRoot::FakeEditorRoot;

        bool keyPressed (const juce::KeyPress& key) override
        {
            // Returning true marks the key as handled, so it goes no further than here.
            received.push_back (key);
            return true;
        }

        std::vector<juce::KeyPress> received;
    };

    struct PianoRollEditingFixture : public DocumentFixture
    {
        void SetUp() override
        {
            DocumentFixture::SetUp();
            // Each test starts with an empty track, clipboard and undo history, displayPpq at 0
            // and an unmodified document.
            track().clearAll (0, -1);
            track().viewType = true;
            doc->editTool = 0;
            doc->displayPpq = 0.0;
            doc->noteCopyBuffer.clear();
            doc->actionManager.clear();
            doc->modified = false;
        }

        void TearDown() override
        {
            // The roll is a child of root and both refer to the document, so they are destroyed in
            // this order before the base teardown.
            roll.reset();
            root.reset();
            DocumentFixture::TearDown();
        }

        EditingRoll& makeRoll (int width = 800, int height = 200)
        {
            root = std::make_unique<KeyRecordingRoot> (*doc);
            root->setSize (1000, 600);
            roll = std::make_unique<EditingRoll> (*doc, patternPtr(), trackPtr());
            root->addAndMakeVisible (*roll);
            roll->setBounds (0, 0, width, height);
            // The roll gets one timer tick before the test sets scrollY to 1300, the value that
            // places note 60's row at y 40..60.
            roll->timerCallback();
            roll->scrollY = 1300.0f;
            return *roll;
        }

        // The centre of a step's column and of a note's row, in view coordinates.
        static float xOf (int step)  { return 20.0f + 20.0f * (float) step + 10.0f; }
        // Step 0's column spans x 20..40, so at (3, 62) is (90, 10): 20 + 60 + 10 across, and 50 -
        // 40 down.
        static float yOf (int note)  { return 50.0f + 20.0f * (float) (60 - note); }
        static juce::Point<float> at (int step, int note) { return { xOf (step), yOf (note) }; }

        void put (int step, int note, bool selected = false, int ticks = 120)
        {
            // Velocity is 0.5 and the length is 120 ticks unless given.
            track().setNote (step, note, noteEvent (0.5f, ticks, selected), false);
        }

        bool has (int step, int note)       { return track().grid[(size_t) step][(size_t) note].exists; }
        CoreNoteEvent& core (int step, int note) { return track().grid[(size_t) step][(size_t) note].core; }

        // Every note of the track as "step@note", in step and note order.
        std::vector<juce::String> notes()
        {
            std::vector<juce::String> all;
            for (int s = 0; s < track().getNumSteps(); ++s)
                for (auto n : track().stepNoteSets[(size_t) s])
                    all.push_back (juce::String (s) + "@" + juce::String (n));
            return all;
        }

        std::vector<juce::String> selectedNotes()
        {
            std::vector<juce::String> all;
            for (int s = 0; s < track().getNumSteps(); ++s)
                for (auto n : track().stepNoteSets[(size_t) s])
                    if (core (s, n).selected)
                        all.push_back (juce::String (s) + "@" + juce::String (n));
            return all;
        }

        size_t undoSteps() const            { return doc->actionManager.getNumActions(); }

        std::vector<int> auditioned()
        {
            // Reads the track's current audition once and returns its first count note numbers.
            const auto entry = track().currentAudition.load();
            return { entry.notes, entry.notes + entry.count };
        }

        static juce::ModifierKeys mods (int flags)  { return juce::ModifierKeys (flags); }

        void press (juce::Point<float> p, juce::ModifierKeys extra = {})
        {
            roll->mouseDown (guitest::mouseEvent (*roll, p, p, 1, guitest::leftButton (extra)));
            // Kept so that dragTo and release can report where the button went down.
            pressedAt = p;
        }

        void dragTo (juce::Point<float> p, juce::ModifierKeys extra = {})
        {
            roll->mouseDrag (guitest::mouseEvent (*roll, p, pressedAt, 1, guitest::leftButton (extra), true));
        }

        void release (juce::Point<float> p, juce::ModifierKeys extra = {})
        {
            // The release carries no button in its modifiers, and its last argument is true only
            // when it happens away from the press point.
            roll->mouseUp (guitest::mouseEvent (*roll, p, pressedAt, 1, extra, p != pressedAt));
        }

        void rightClick (juce::Point<float> p)
        {
            // Right button down, then a release with no buttons, both at the same point.
            const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
            roll->mouseDown (guitest::mouseEvent (*roll, p, p, 1, right));
            roll->mouseUp (guitest::mouseEvent (*roll, p, p, 1, {}));
        }

        ScopedEditorCursors cursors;
        std::unique_ptr<KeyRecordingRoot> root;
        std::unique_ptr<EditingRoll> roll;
        juce::Point<float> pressedAt;
    };

    using Strings = std::vector<juce::String>;

    // Records what the track tells its listeners (the level lanes and the panel).
    struct FlagRecorder : public TrackInfoUpdateListener
    {
        void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
        // True if any notification so far carried that flag; tests clear flags when they want to
        // look at a later action alone.
        bool received (int flag) const { return std::find (flags.begin(), flags.end(), flag) != flags.end(); }
        std::vector<int> flags;
    };
}
