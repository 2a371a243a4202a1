// The chord builder: its default state, what each button press does to the chord,
// the altered-fifth pair, the editors and toggles, the layout at the panel's width,
// the audition while a button is held, and the release that every press gets.

#include "ChordTestSupport.h"
#include "ModEditorTestSupport.h"

#include "moduleditors/DefaultChordView.h"
#include "widgets/Palette.h"

using namespace chordtest;
using modedit::Pictures;

namespace
{
    // Fixture that builds a fresh DefaultChordView on the base fixture's document for each test
    // and counts how often the view reports a chord change, so tests can check both the chord and
    // the number of notifications.
    class DefaultChordViewTest : public ChordDocumentFixture
    {
    protected:
        void SetUp() override
        {
            // The base SetUp runs first because the view is constructed from *doc, which the base
            // fixture supplies.
            ChordDocumentFixture::SetUp();
            view = std::make_unique<DefaultChordView> (*doc);
            // Each onChordChanged call bumps the counter; tests compare it against the number of
            // presses and commits they made, e.g. three presses give 3.
            view->onChordChanged = [this] { ++chordChanges; };
        }

        void TearDown() override
        {
            // The view is reset before the base TearDown, so the view goes before anything the
            // base fixture releases; tests that reset it early leave a null pointer here, which
            // reset accepts.
            view.reset();
            ChordDocumentFixture::TearDown();
        }

        // The chord's final notes, after inversion, centring, closed form, altered fifth and
        // tensions have been applied, as opposed to its raw intervals.
        std::vector<int> notes() const      { return view->getCurrentChord()->getFinalNotes(); }

        // Looks a button up by its label; the dereference assumes the label exists in that group.
        juce::Button& root (const juce::String& name)      { return *buttonWithText (view->rootButtons, name); }
        juce::Button& type (const juce::String& name)      { return *buttonWithText (view->typeButtons, name); }

        // Collects the toggle state of every button in array order, so a whole group can be
        // compared in one expectation such as { true, false }.
        std::vector<bool> litStates (juce::OwnedArray<TextButtonWithMouseState>& buttons)
        {
            std::vector<bool> lit;
            for (auto* b : buttons)
                lit.push_back (b->getToggleState());
            return lit;
        }

        // Types a value into a number editor and commits it with Return.
        static void typeValue (TextEditorWithMinMaxIntWithUpDownButton& editor, const juce::String& text)
        {
            // The text is set and then committed as a separate step, so the value goes through the
            // editor's own commit and range check rather than being written straight into the
            // chord.
            editor.editor->setText (text, false);
            editor.editor->commitText();
        }

        // Held through a unique_ptr so a test can destroy the view while a button is still held
        // down.
        std::unique_ptr<DefaultChordView> view;
        int chordChanges = 0;
    };
}

TEST_F (DefaultChordViewTest, StartsAsCMajorWithItsControls)
{
    // The static_cast assumes the current chord is a BasicChord; the next line confirms it is the
    // view's own currentChord member.
    const auto& chord = static_cast<const BasicChord&> (*view->getCurrentChord());
    EXPECT_EQ (&chord, &view->currentChord);
    EXPECT_EQ (chord.typeName, "M");
    EXPECT_EQ (chord.rootName, "C");
    EXPECT_EQ (chord.rootNoteNo, 60);
    // Root 60 plus intervals 0, 4 and 7 gives the final notes 60, 64 and 67 checked below.
    EXPECT_EQ (chord.intervals, (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (chord.alteredFifth, 0);
    EXPECT_EQ (chord.inversion, 0);
    // A centre note of -1 means the chord is not centred; the inversion test shows it stays -1
    // until the Centered toggle is ticked.
    EXPECT_EQ (chord.centerNoteNo, -1);
    EXPECT_FALSE (chord.closedForm);
    EXPECT_EQ (notes(), (std::vector<int> { 60, 64, 67 }));

    EXPECT_EQ (view->getWidth(), 300);
    // Height and minimum height match, so the default layout fits exactly into the minimum height.
    EXPECT_EQ (view->getHeight(), 349);
    EXPECT_EQ (view->getMinHeight(), 349);
    EXPECT_TRUE (view->isOpaque());

    // 21 root buttons, one per BasicChord::names() entry, and 28 type buttons, one per
    // chordTypeTable row.
    ASSERT_EQ (view->rootButtons.size(), 21);
    ASSERT_EQ (view->typeButtons.size(), 28);
    ASSERT_EQ (view->chordTypeTable.size(), 28u);

    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (view->rootButtons[i]->getButtonText(), BasicChord::names()[i]);
        EXPECT_EQ (view->rootButtons[i]->getRadioGroupId(), 1);
        // Only index 2 is lit; since the root is "C", names()[2] is "C".
        EXPECT_EQ (view->rootButtons[i]->getToggleState(), i == 2);
        EXPECT_TRUE (view->rootButtons[i]->getTooltip().isEmpty());
    }

    for (int i = 0; i < 28; ++i)
    {
        // Type buttons follow the table's order, and the first one lit matches the default
        // typeName "M".
        EXPECT_EQ (view->typeButtons[i]->getButtonText(), view->chordTypeTable[(size_t) i].first);
        EXPECT_EQ (view->typeButtons[i]->getRadioGroupId(), 2);
        EXPECT_EQ (view->typeButtons[i]->getToggleState(), i == 0);
    }

    juce::StringArray small;
    for (auto* b : view->alteredFifthButtons)
    {
        small.add (b->getButtonText());
        // The altered-fifth pair shares radio group 3 but does not toggle on click, so the view
        // itself decides what is lit; this is what lets a second press on the lit button turn both
        // off.
        EXPECT_EQ (b->getRadioGroupId(), 3);
        EXPECT_FALSE (b->getClickingTogglesState());
        EXPECT_FALSE (b->getToggleState());
    }
    for (auto* b : view->tensionButtons)
    {
        small.add (b->getButtonText());
        // Tensions are in no radio group and toggle on click, so any combination of the four can
        // be on at once.
        EXPECT_EQ (b->getRadioGroupId(), 0);
        EXPECT_TRUE (b->getClickingTogglesState());
        EXPECT_FALSE (b->getToggleState());
    }
    // Altered-fifth texts come first, then the tensions, in array order.
    EXPECT_EQ (small.joinIntoString (" "), "-5 +5 -9 +9 #11 -13");

    // Each label's component name is its displayed text.
    for (auto* label : { &view->rootLabel, &view->chordTypeLabel, &view->alteredFifthLabel,
                         &view->tensionLabel, &view->inversionLabel })
        EXPECT_EQ (label->getName(), label->getText());
    EXPECT_EQ (view->alteredFifthLabel.getText(), "Altered(5th)");

    EXPECT_EQ (view->inversionEditor.editor->value, 0);
    // The inversion editor accepts -10 to 10; a commit of 11 is refused in the inversion test.
    EXPECT_EQ (view->inversionEditor.editor->minValue, -10);
    EXPECT_EQ (view->inversionEditor.editor->maxValue, 10);
    EXPECT_EQ (view->centerNoteEditor.editor->value, 60);
    // Note 60 is shown as "C3", so "C2" typed later commits 48.
    EXPECT_EQ (view->centerNoteEditor.editor->getText(), "C3");
    EXPECT_EQ (view->centeredToggle.getButtonText(), "Centered on");
    EXPECT_EQ (view->closedFormToggle.getButtonText(), "Closed form");
    EXPECT_FALSE (view->centeredToggle.getToggleState());

    // Building it tells no one and sounds nothing.
    EXPECT_EQ (chordChanges, 0);
    // Construction neither notifies nor auditions anything.
    EXPECT_TRUE (audition().empty());
}

TEST_F (DefaultChordViewTest, RootAndTypePressesSetTheChordSoundItWhileHeldAndNotify)
{
    // A press both selects and sounds: F# sets root 66 = 60 + 6, and the major intervals give 66,
    // 70 and 73 while the button is held.
    press (root ("F#"));
    EXPECT_EQ (view->currentChord.rootName, "F#");
    EXPECT_EQ (view->currentChord.rootNoteNo, 66);
    EXPECT_TRUE (root ("F#").getToggleState());
    EXPECT_FALSE (root ("C").getToggleState());
    EXPECT_EQ (audition(), (std::vector<int> { 66, 70, 73 }));
    // The notification comes on the press, not on the release.
    EXPECT_EQ (chordChanges, 1);

    release (root ("F#"));
    EXPECT_TRUE (audition().empty());

    // m7-5 intervals 0, 3, 6 and 10 on root 66 give 66, 69, 72 and 76.
    press (type ("m7-5"));
    EXPECT_EQ (view->currentChord.typeName, "m7-5");
    EXPECT_EQ (view->currentChord.intervals, (std::vector<int> { 0, 3, 6, 10 }));
    EXPECT_EQ (audition(), (std::vector<int> { 66, 69, 72, 76 }));
    release (type ("m7-5"));
    EXPECT_TRUE (audition().empty());
    EXPECT_EQ (chordChanges, 2);

    // The lit button pressed again stays lit, sounds again and notifies again.
    pressAndRelease (type ("m7-5"));
    press (type ("m7-5"));
    EXPECT_TRUE (type ("m7-5").getToggleState());
    EXPECT_EQ (audition(), (std::vector<int> { 66, 69, 72, 76 }));
    release (type ("m7-5"));
    // pressAndRelease raises the count to 3 and the following press to 4, so pressing an already
    // lit button still counts as a change.
    EXPECT_EQ (chordChanges, 4);

    // Only one root and one type are ever lit.
    int litRoots = 0, litTypes = 0;
    for (auto* b : view->rootButtons) litRoots += b->getToggleState() ? 1 : 0;
    for (auto* b : view->typeButtons) litTypes += b->getToggleState() ? 1 : 0;
    EXPECT_EQ (litRoots, 1);
    EXPECT_EQ (litTypes, 1);
}

TEST_F (DefaultChordViewTest, AlteredFifthPairExcludesAndUnlights)
{
    auto& flat = *view->alteredFifthButtons[0];
    auto& sharp = *view->alteredFifthButtons[1];

    // -5 lowers the fifth by one semitone: 67 becomes 66, which the held audition shows.
    press (flat);
    EXPECT_EQ (view->currentChord.alteredFifth, -1);
    EXPECT_EQ (litStates (view->alteredFifthButtons), (std::vector<bool> { true, false }));
    EXPECT_EQ (audition(), (std::vector<int> { 60, 64, 66 }));
    release (flat);

    // +5 moves the lit state over to the sharp button and raises the fifth to 68.
    pressAndRelease (sharp);
    EXPECT_EQ (view->currentChord.alteredFifth, 1);
    EXPECT_EQ (litStates (view->alteredFifthButtons), (std::vector<bool> { false, true }));
    EXPECT_EQ (notes(), (std::vector<int> { 60, 64, 68 }));

    // Pressing the lit +5 again clears the alteration to 0 and unlights both buttons, giving back
    // 60, 64 and 67.
    pressAndRelease (sharp);
    EXPECT_EQ (view->currentChord.alteredFifth, 0);
    EXPECT_EQ (litStates (view->alteredFifthButtons), (std::vector<bool> { false, false }));
    EXPECT_EQ (notes(), (std::vector<int> { 60, 64, 67 }));
    // Three presses, three notifications, and every press was released, so nothing still sounds.
    EXPECT_EQ (chordChanges, 3);
    EXPECT_TRUE (audition().empty());
}

TEST_F (DefaultChordViewTest, TensionsToggleIndependently)
{
    // A dominant seventh on C gives 60, 64, 67 and 70 as the base before tensions are added.
    pressAndRelease (type ("7"));

    // Masks 1 to 15 cover every non-empty combination of the four tensions; mask 5, for example,
    // means tensions 0 and 2 on.
    for (int mask = 1; mask < 16; ++mask)
    {
        // Only buttons whose state differs from the mask are pressed, so after this loop the lit
        // buttons match the mask exactly whatever the previous mask was.
        for (int i = 0; i < 4; ++i)
            if (view->tensionButtons[i]->getToggleState() != ((mask >> i) & 1))
                pressAndRelease (*view->tensionButtons[i]);

        std::vector<int> expected { 60, 64, 67, 70 };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (view->currentChord.tensions[i], ((mask >> i) & 1) != 0) << mask;
            if ((mask >> i) & 1)
                expected.push_back (60 + BasicChord::tensionSemitones[i]);
        }

        // Sorted because final notes come back ascending and a tension note can fall between chord
        // notes.
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (notes(), expected) << mask;
    }
}

TEST_F (DefaultChordViewTest, InversionCentringAndClosedFormChangeTheChordWithoutSound)
{
    // Inversion 2 moves the lowest note up an octave twice: 60, 64, 67 becomes 64, 67, 72 and then
    // 67, 72, 76.
    typeValue (view->inversionEditor, "2");
    EXPECT_EQ (view->currentChord.inversion, 2);
    EXPECT_EQ (notes(), (std::vector<int> { 67, 72, 76 }));
    EXPECT_EQ (chordChanges, 1);

    // Out of range: refused by the editor, never reaching the chord.
    typeValue (view->inversionEditor, "11");
    EXPECT_EQ (view->currentChord.inversion, 2);
    EXPECT_EQ (chordChanges, 1);

    // The centre note is kept but not used while unticked.
    typeValue (view->centerNoteEditor, "C2");
    EXPECT_EQ (view->currentChord.centerNoteNo, -1);
    EXPECT_EQ (chordChanges, 2);
    EXPECT_EQ (notes(), (std::vector<int> { 67, 72, 76 }));

    // Ticking centres on the editor's value and the inversion stops counting.
    press (view->centeredToggle);
    EXPECT_TRUE (view->centeredToggle.getToggleState());
    EXPECT_EQ (view->currentChord.centerNoteNo, 48);
    EXPECT_EQ (notes(), (std::vector<int> { 43, 48, 52 }));
    EXPECT_EQ (chordChanges, 3);
    release (view->centeredToggle);

    // While centred, a new inversion is stored and notified but does not change the notes.
    typeValue (view->inversionEditor, "-1");
    EXPECT_EQ (view->currentChord.inversion, -1);
    EXPECT_EQ (notes(), (std::vector<int> { 43, 48, 52 }));
    EXPECT_EQ (chordChanges, 4);

    typeValue (view->centerNoteEditor, "C3");
    EXPECT_EQ (view->currentChord.centerNoteNo, 60);
    // Centred on 60 the same chord becomes 55, 60 and 64.
    EXPECT_EQ (notes(), (std::vector<int> { 55, 60, 64 }));

    // Unticking brings the inversion back.
    pressAndRelease (view->centeredToggle);
    EXPECT_EQ (view->currentChord.centerNoteNo, -1);
    EXPECT_EQ (notes(), (std::vector<int> { 55, 60, 64 }));
    typeValue (view->inversionEditor, "1");
    // Inversion 1 moves the lowest note up an octave: 60, 64, 67 becomes 64, 67, 72.
    EXPECT_EQ (notes(), (std::vector<int> { 64, 67, 72 }));

    pressAndRelease (type ("9"));
    press (view->closedFormToggle);
    EXPECT_TRUE (view->currentChord.closedForm);
    release (view->closedFormToggle);
    typeValue (view->inversionEditor, "0");
    // With closed form on, the ninth (74 in open voicing) is folded into the octave above the
    // root, giving 60, 62, 64, 67 and 70.
    EXPECT_EQ (notes(), (std::vector<int> { 60, 62, 64, 67, 70 }));

    // None of these sounded anything; only the chord button did, and it ended.
    EXPECT_TRUE (audition().empty());
}

TEST_F (DefaultChordViewTest, WithoutATargetTrackPressesStillChangeAndNotify)
{
    // With no target track nothing can sound, but presses still change the chord and notify.
    forgetTargetTrack();
    press (root ("D"));
    EXPECT_EQ (view->currentChord.rootNoteNo, 62);
    EXPECT_EQ (chordChanges, 1);
    EXPECT_TRUE (audition().empty());
    release (root ("D"));

    // Even with no selected pattern at all, a press works and D minor gives 62, 65 and 69.
    doc->selectedPattern.reset();
    pressAndRelease (type ("m"));
    EXPECT_EQ (notes(), (std::vector<int> { 62, 65, 69 }));
    EXPECT_EQ (chordChanges, 2);
}

TEST_F (DefaultChordViewTest, LayoutAtThePanelsWidth)
{
    // At 300 by 349 the content is inset by 2 pixels, leaving 296 wide; 7 cells of 42 take 294 of
    // it.
    view->setBounds (0, 0, 300, 349);

    EXPECT_EQ (view->rootLabel.getBounds(), juce::Rectangle<int> (2, 2, 296, 30));

    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (view->rootButtons[i]->getBounds(), juce::Rectangle<int> (2 + 42 * (i % 7), 32 + 22 * (i / 7), 42, 22)) << i;

    // The type label starts at 98 = 32 + 3 rows of 22, and the 4 type rows end at 128 + 88 = 216.
    EXPECT_EQ (view->chordTypeLabel.getBounds(), juce::Rectangle<int> (2, 98, 296, 30));

    for (int i = 0; i < 28; ++i)
        EXPECT_EQ (view->typeButtons[i]->getBounds(), juce::Rectangle<int> (2 + 42 * (i % 7), 128 + 22 * (i / 7), 42, 22)) << i;

    // The altered-fifth label spans three cell widths (126), and the tension label takes the rest,
    // from 128 to 298.
    EXPECT_EQ (view->alteredFifthLabel.getBounds(), juce::Rectangle<int> (2, 216, 126, 30));
    EXPECT_EQ (view->tensionLabel.getBounds(), juce::Rectangle<int> (128, 216, 170, 30));

    // Two altered-fifth cells at 2 and 44, then four tension cells from 128 on, 42 apart.
    const int smallX[] = { 2, 44, 128, 170, 212, 254 };
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (view->alteredFifthButtons[i]->getBounds(), juce::Rectangle<int> (smallX[i], 246, 42, 22));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (view->tensionButtons[i]->getBounds(), juce::Rectangle<int> (smallX[i + 2], 246, 42, 22));

    EXPECT_EQ (view->inversionLabel.getBounds(), juce::Rectangle<int> (2, 268, 296, 30));
    EXPECT_EQ (view->inversionEditor.getBounds(), juce::Rectangle<int> (2, 298, 84, 22));
    EXPECT_EQ (view->centeredToggle.getBounds(), juce::Rectangle<int> (111, 298, 101, 22));
    EXPECT_EQ (view->centerNoteEditor.getBounds(), juce::Rectangle<int> (212, 298, 84, 22));
    // The closed-form toggle at 325 ends at 347, and the 2-pixel margin brings the total to 349,
    // the minimum height.
    EXPECT_EQ (view->closedFormToggle.getBounds(), juce::Rectangle<int> (2, 325, 296, 22));
}

TEST_F (DefaultChordViewTest, ASmallerViewSqueezesItsLowestStripsAndNarrowsItsCells)
{
    view->setBounds (0, 0, 150, 200);

    // 146 / 7: cells of 20.
    EXPECT_EQ (view->rootButtons[8]->getBounds(), juce::Rectangle<int> (22, 54, 20, 22));
    // Type 27 is column 6, row 3, at x 122 and y 194; only 200 - 2 - 194 = 4 pixels of height
    // remain for it.
    EXPECT_EQ (view->typeButtons[27]->getBounds(), juce::Rectangle<int> (122, 194, 20, 4));
    // The strips below the type grid get zero height rather than negative heights.
    EXPECT_EQ (view->alteredFifthLabel.getHeight(), 0);
    EXPECT_EQ (view->tensionButtons[3]->getHeight(), 0);
    EXPECT_EQ (view->closedFormToggle.getHeight(), 0);

    view->setBounds (0, 0, 0, 0);
    // A zero-sized view lays out to empty bounds.
    EXPECT_TRUE (view->rootButtons[0]->getBounds().isEmpty());
}

//==============================================================================
// Every press gets its release: whatever happens to the view while a chord
// button is held, the auditioned notes end.

TEST_F (DefaultChordViewTest, AReleaseAwayFromTheButtonEndsTheAudition)
{
    press (root ("E"));
    EXPECT_EQ (audition(), (std::vector<int> { 64, 68, 71 }));

    // Released far outside the button, the audition still ends.
    release (root ("E"), { 500.0f, -40.0f });
    EXPECT_TRUE (audition().empty());
}

TEST_F (DefaultChordViewTest, DestroyingTheViewWhileAButtonIsHeldEndsTheAudition)
{
    press (type ("M7"));
    EXPECT_EQ (audition(), (std::vector<int> { 60, 64, 67, 71 }));

    // The chord window switches chooser: the view goes without a release.
    view.reset();
    EXPECT_TRUE (audition().empty());
}

TEST_F (DefaultChordViewTest, TheReleaseEndsWhatThePressStartedEvenAfterTheTargetTrackChanged)
{
    auto& first = target();
    // A second track is added so the target can be switched to it while the first one still
    // sounds.
    doc->selectedPattern->addTrack ("Other");
    auto& second = *doc->selectedPattern->tracks.back();

    press (root ("G"));
    EXPECT_EQ (auditionOf (first), (std::vector<int> { 67, 71, 74 }));

    // The target changes between press and release; the release must end the notes on the first
    // track and start nothing on the second.
    doc->selectedPattern->lastSelectedTrack = second.uuid;
    release (root ("G"));
    EXPECT_TRUE (auditionOf (first).empty());
    EXPECT_TRUE (auditionOf (second).empty());
}

TEST_F (DefaultChordViewTest, HidingTheWindowWhileAButtonIsHeldEndsTheAudition)
{
    // Skips the test where no display is available, since it needs a real window.
    GUI_TEST_REQUIRES_DISPLAY();

    guitest::TestWindow window (*view);
    ASSERT_TRUE (view->isShowing());

    press (root ("A"));
    EXPECT_EQ (audition(), (std::vector<int> { 69, 73, 76 }));

    // The chord window's close button only hides it.
    window.getWindow().setVisible (false);
    EXPECT_TRUE (audition().empty());

    // A press after the window shows again sounds again.
    window.getWindow().setVisible (true);
    // After the window is shown again, a new press sounds and its release ends it, so hiding
    // leaves no stale state behind.
    press (root ("A"));
    EXPECT_EQ (audition(), (std::vector<int> { 69, 73, 76 }));
    release (root ("A"));
    EXPECT_TRUE (audition().empty());
}

//==============================================================================
TEST_F (Pictures, ChordBuilder)
{
    TempelloDocument doc (true);

    {
        DefaultChordView view (doc);
        const auto image = guitest::render (view, "moduleditors_chord_builder_default");
        // Pixel (1, 1) lies in the 2-pixel margin, so only the background is painted there.
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (1, 1), juce::Colour (gCommonBG)));

        // The lit root "C" and type "M" stand out from the unlit cells beside them.
        const auto lit = image.getPixelAt (2 + 2 * 42 + 3, 32 + 3);
        const auto unlit = image.getPixelAt (2 + 3 * 42 + 3, 32 + 3);
        EXPECT_FALSE (guitest::colourNear (lit, unlit, 10));
    }

    {
        DefaultChordView view (doc);
        // The presses are never released; every button is reset to buttonNormal afterwards so the
        // picture shows lit states, not pressed ones.
        press (*buttonWithText (view.rootButtons, "F#"));
        press (*buttonWithText (view.typeButtons, "m7-5"));
        press (*view.alteredFifthButtons[1]);
        press (*view.tensionButtons[0]);
        press (*view.tensionButtons[2]);
        press (view.centeredToggle);
        press (view.closedFormToggle);
        for (auto* b : view.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (b))
                button->setState (juce::Button::buttonNormal);

        // F# m7-5 with a raised fifth and tensions 0 and 2, centred on the editor's default 60 and
        // in closed form, gives these six notes.
        EXPECT_EQ (view.getCurrentChord()->getFinalNotes(), (std::vector<int> { 55, 57, 60, 62, 64, 66 }));
        guitest::render (view, "moduleditors_chord_builder_edited");
    }
}
