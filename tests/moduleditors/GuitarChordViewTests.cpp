// The guitar voicing chooser: its default state, the invariants after root, type
// and position choices, the enabling of the position cells, the layout of the
// chord-type buttons per root, the audition on the target track, the one-time
// loading of the database, and a damaged or empty database.

#include "ChordTestSupport.h"
#include "ModEditorTestSupport.h"

#include "moduleditors/GuitarChordView.h"
#include "resources/GuitarChordData.h"
#include "widgets/Palette.h"

using namespace chordtest;
using modedit::Pictures;

namespace
{
    // Fixture that builds a fresh chooser for each test and counts its onChordChanged
    // notifications, so tests can check both what the chooser shows and how often it announces a
    // change.
    class GuitarChordViewTest : public ChordDocumentFixture
    {
    protected:
        void SetUp() override
        {
            // Base setup runs before the chooser is built, because makeView reads *doc.
            ChordDocumentFixture::SetUp();
            view = makeView();
        }

        void TearDown() override
        {
            // The chooser is destroyed before the base teardown, so it never outlives the document
            // it was built on.
            view.reset();
            ChordDocumentFixture::TearDown();
        }

        std::unique_ptr<GuitarChordView> makeView()
        {
            auto v = std::make_unique<GuitarChordView> (*doc);
            // Each notification bumps the counter; tests compare it with the number of presses
            // that should have notified, and the unreadable-database loop resets it per case.
            v->onChordChanged = [this] { ++chordChanges; };
            return v;
        }

        // Both finders look a button up by its visible text, so tests name roots and types as the
        // user sees them.
        juce::Button& root (const juce::String& name)      { return *buttonWithText (view->rootButtons, name); }
        juce::Button& suffix (const juce::String& name)    { return *buttonWithText (view->suffixButtons, name); }

        // A full press and release, unlike the held presses some tests use to hear the audition.
        void chooseRoot (const juce::String& name)         { pressAndRelease (root (name)); }
        void chooseSuffix (const juce::String& name)       { pressAndRelease (suffix (name)); }
        // Index is zero-based: 0 is the cell labelled "1", 4 the one labelled "5".
        void choosePosition (int index)                     { pressCell (view->positionButtons, index); }

        // getCurrentChord is dereferenced directly; the first test shows it returns the chooser's
        // own currentChord member.
        std::vector<int> notes() const      { return view->getCurrentChord()->getFinalNotes(); }

        std::vector<int> voicing (const juce::String& r, const juce::String& s, int position) const
        {
            // Reads the expected notes straight from the static voicing table, so tests compare
            // the chooser with the data rather than with copied numbers; the caller must name a
            // root, type and position that exist.
            return (*GuitarChordView::findVoicings (r, s))[(size_t) position].getFinalNotes();
        }

        std::vector<bool> enabledCells() const
        {
            // Copies the five enabled flags into a vector so a whole row can be compared with one
            // literal.
            return { view->positionButtons.enabled.begin(), view->positionButtons.enabled.end() };
        }

        int litCell() const
        {
            // Index of the first cell whose state is 1, or -1 when no cell is lit.
            for (int i = 0; i < 5; ++i)
                if (view->positionButtons.states[(size_t) i] == 1)
                    return i;
            return -1;
        }

        // Texts of every toggled-on button; with radio groups a consistent chooser yields exactly
        // one.
        static juce::StringArray lit (juce::OwnedArray<TextButtonWithMouseState>& buttons)
        {
            juce::StringArray on;
            for (auto* b : buttons)
                if (b->getToggleState())
                    on.add (b->getButtonText());
            return on;
        }

        // Every invariant the chooser keeps after each choice.
        void expectConsistent()
        {
            // ASSERT_NE returns only from this helper, not from the calling test, so the checks
            // below are skipped but the test goes on.
            const auto* voicings = GuitarChordView::findVoicings (view->currentRoot, view->currentSuffix);
            ASSERT_NE (voicings, nullptr) << view->currentRoot << " " << view->currentSuffix;
            const int count = (int) voicings->size();

            EXPECT_LT (view->currentPosition, count);
            EXPECT_EQ (notes(), (*voicings)[(size_t) view->currentPosition].getFinalNotes());
            EXPECT_EQ (lit (view->rootButtons), juce::StringArray (view->currentRoot));
            EXPECT_EQ (lit (view->suffixButtons), juce::StringArray (view->currentSuffix));
            EXPECT_EQ (litCell(), view->currentPosition);

            // A cell is enabled exactly when a voicing exists for it: three voicings give true,
            // true, true, false, false.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (view->positionButtons.enabled[(size_t) i], i < count) << i;

            // A type button is laid out (non-empty bounds) exactly when the current root has that
            // type; the others are given empty bounds.
            for (auto* b : view->suffixButtons)
                EXPECT_EQ (! b->getBounds().isEmpty(), GuitarChordView::hasChordType (view->currentRoot, b->getButtonText()))
                    << b->getButtonText();
        }

        std::unique_ptr<GuitarChordView> view;
        int chordChanges = 0;
    };
}

TEST_F (GuitarChordViewTest, StartsOnCMajorsFirstVoicing)
{
    EXPECT_EQ (view->currentRoot, "C");
    EXPECT_EQ (view->currentSuffix, "M");
    EXPECT_EQ (view->currentPosition, 0);
    // The first entry of C "M" in the loaded table.
    EXPECT_EQ (notes(), (std::vector<int> { 48, 52, 55, 60, 64 }));
    EXPECT_EQ (view->getCurrentChord(), &view->currentChord);

    EXPECT_EQ (lit (view->rootButtons), juce::StringArray ("C"));
    EXPECT_EQ (lit (view->suffixButtons), juce::StringArray ("M"));
    EXPECT_EQ (litCell(), 0);
    // Four enabled cells: C "M" has four voicings.
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, true, true, false }));

    EXPECT_EQ (view->getWidth(), 300);
    EXPECT_EQ (view->getHeight(), 380);
    EXPECT_EQ (view->getMinHeight(), 380);
    EXPECT_TRUE (view->isOpaque());

    // Roots follow BasicChord::names() order, share radio group 1 and toggle on click, so the
    // framework keeps one lit.
    ASSERT_EQ (view->rootButtons.size(), 21);
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (view->rootButtons[i]->getButtonText(), BasicChord::names()[i]);
        EXPECT_EQ (view->rootButtons[i]->getName(), BasicChord::names()[i]);
        EXPECT_EQ (view->rootButtons[i]->getRadioGroupId(), 1);
        EXPECT_TRUE (view->rootButtons[i]->getClickingTogglesState());
    }

    // Type buttons follow suffixlist order in radio group 2; buttons exist for every type even
    // when the root lacks it.
    ASSERT_EQ (view->suffixButtons.size(), 65);
    for (int i = 0; i < 65; ++i)
    {
        EXPECT_EQ (view->suffixButtons[i]->getButtonText(), GuitarChordView::suffixlist[(size_t) i]);
        EXPECT_EQ (view->suffixButtons[i]->getRadioGroupId(), 2);
    }

    // Each label is named after its own text.
    for (auto* label : { &view->rootLabel, &view->chordTypeLabel, &view->positionLabel })
        EXPECT_EQ (label->getName(), label->getText());
    EXPECT_EQ (view->positionLabel.getText(), "Position");

    juce::StringArray cells;
    for (auto& text : view->positionButtons.labels)
        cells.add (text);
    EXPECT_EQ (cells.joinIntoString (" "), "1 2 3 4 5");
    EXPECT_EQ (view->positionButtons.cornerRadius, 0.0f);

    // Building it sounds nothing and tells no one.
    EXPECT_TRUE (audition().empty());
    EXPECT_EQ (chordChanges, 0);
    expectConsistent();
}

// Walks one choice sequence and checks after each step whether the position is kept or reset to 0
// when the new chord has fewer voicings.
TEST_F (GuitarChordViewTest, RootTypeAndPositionChoicesKeepEveryInvariant)
{
    // Position 4 of C major, then a type of three voicings: back to position 1.
    choosePosition (3);
    EXPECT_EQ (view->currentPosition, 3);
    EXPECT_EQ (notes(), voicing ("C", "M", 3));
    expectConsistent();

    // "5" has three voicings, so position 3 no longer exists and the chooser falls back to 0.
    chooseSuffix ("5");
    EXPECT_EQ (view->currentPosition, 0);
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, true, false, false }));
    expectConsistent();

    // Five voicings light up the fifth cell.
    chooseSuffix ("9");
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, true, true, true }));
    choosePosition (4);
    EXPECT_EQ (notes(), voicing ("C", "9", 4));
    expectConsistent();

    // B# is C: the same five voicings, the fifth still chosen.
    chooseRoot ("B#");
    // Same voicing count (five), so position 4 is still valid and kept.
    EXPECT_EQ (view->currentPosition, 4);
    EXPECT_EQ (notes(), voicing ("C", "9", 4));
    expectConsistent();

    // C sharp has four: back to the first.
    chooseRoot ("C#");
    EXPECT_EQ (view->currentSuffix, "9");
    EXPECT_EQ (view->currentPosition, 0);
    // Position 4 is out of range for four voicings, and the chooser resets to 0 rather than
    // clamping to 3.
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, true, true, false }));
    expectConsistent();

    // A root change re-enables cells the previous chord had disabled: C# "sus2sus4"
    // has two voicings, C "sus2sus4" three.
    chooseSuffix ("sus2sus4");
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, false, false, false }));
    chooseRoot ("C");
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, true, false, false }));
    expectConsistent();

    // G "sus2sus4" has five; A flat has no "sus2sus4": the type becomes "M".
    chooseRoot ("G");
    choosePosition (4);
    EXPECT_EQ (notes(), voicing ("G", "sus2sus4", 4));
    chooseRoot ("Ab");
    // A type the new root lacks is replaced by "M" at position 0.
    EXPECT_EQ (view->currentSuffix, "M");
    EXPECT_EQ (view->currentPosition, 0);
    EXPECT_TRUE (suffix ("M").getToggleState());
    EXPECT_FALSE (suffix ("sus2sus4").getToggleState());
    // The hidden type is both untoggled and unplaced.
    EXPECT_TRUE (suffix ("sus2sus4").getBounds().isEmpty());
    EXPECT_EQ (notes(), (std::vector<int> { 44, 48, 51, 56, 60 }));
    expectConsistent();

    chooseRoot ("G#");
    EXPECT_EQ (view->currentSuffix, "M");
    expectConsistent();
}

// Runs every root against every type it has; the position row must stay consistent whatever the
// previous choice was.
TEST_F (GuitarChordViewTest, EveryRootAndTypeCombinationStaysConsistent)
{
    for (auto* r : view->rootButtons)
    {
        const auto rootName = r->getButtonText();
        chooseRoot (rootName);
        expectConsistent();

        for (auto* s : view->suffixButtons)
        {
            if (! GuitarChordView::hasChordType (rootName, s->getButtonText()))
                continue;

            // Pressing cell 4 first means each type change may start from a position it does not
            // have; when the current type has fewer than five voicings the cell is disabled and
            // the press does nothing.
            choosePosition (4);
            pressAndRelease (*s);
            expectConsistent();
        }
    }
}

// Audition lasts from press to release, and each press, even of an already lit button, notifies
// once.
TEST_F (GuitarChordViewTest, PressesSoundTheVoicingWhileHeldAndNotify)
{
    press (root ("E"));
    EXPECT_EQ (audition(), voicing ("E", "M", 0));
    EXPECT_EQ (chordChanges, 1);
    release (root ("E"));
    EXPECT_TRUE (audition().empty());

    press (suffix ("m7"));
    EXPECT_EQ (audition(), voicing ("E", "m7", 0));
    release (suffix ("m7"));
    EXPECT_TRUE (audition().empty());

    // The false argument leaves the cell held; the mouseUp below ends it.
    pressCell (view->positionButtons, 4, false);
    EXPECT_EQ (audition(), (std::vector<int> { 59, 64, 67, 74 }));
    // Three notifying presses so far: root, type and position.
    EXPECT_EQ (chordChanges, 3);

    // Released away from the row: the release still belongs to the pressed cell.
    view->positionButtons.mouseUp (guitest::mouseEvent (view->positionButtons, { 10.0f, 300.0f }, { 260.0f, 10.0f }, 1, {}, true));
    EXPECT_TRUE (audition().empty());

    // The root that is already on, pressed again: sounds again and notifies again.
    press (root ("E"));
    EXPECT_TRUE (root ("E").getToggleState());
    EXPECT_EQ (audition(), voicing ("E", "m7", 4));
    EXPECT_EQ (chordChanges, 4);
    // A release far outside the button still ends the audition.
    release (root ("E"), { 400.0f, 400.0f });
    EXPECT_TRUE (audition().empty());
}

TEST_F (GuitarChordViewTest, PressingADisabledPositionCellDoesNothing)
{
    // C "M" has four voicings, so the fifth cell is disabled.
    ASSERT_FALSE (view->positionButtons.enabled[4]);
    pressCell (view->positionButtons, 4, false);

    EXPECT_EQ (view->currentPosition, 0);
    EXPECT_EQ (litCell(), 0);
    EXPECT_EQ (chordChanges, 0);
    EXPECT_TRUE (audition().empty());
}

// With no target track the chooser still updates its chord but neither sounds nor notifies.
TEST_F (GuitarChordViewTest, WithoutATargetTrackChoicesWorkSilentlyAndTellNoOne)
{
    forgetTargetTrack();
    chooseRoot ("D");
    chooseSuffix ("/F#");
    choosePosition (2);
    EXPECT_EQ (notes(), voicing ("D", "/F#", 2));
    EXPECT_EQ (chordChanges, 0);
    EXPECT_TRUE (audition().empty());
    expectConsistent();

    // With no selected pattern as well, a root change still keeps the type A has.
    doc->selectedPattern.reset();
    chooseRoot ("A");
    EXPECT_EQ (view->currentSuffix, "/F#");
    EXPECT_EQ (chordChanges, 0);
}

// Layout rows stack top to bottom: root label, root grid, type label, type grid, position label,
// position row, each with a 2 px margin.
TEST_F (GuitarChordViewTest, LayoutForRootE)
{
    chooseRoot ("E");
    view->setBounds (0, 0, 300, 380);

    EXPECT_EQ (view->rootLabel.getBounds(), juce::Rectangle<int> (2, 2, 296, 30));
    // Seven root buttons per row, 42 by 22: three rows from y 32 end at 98, where the type label
    // starts.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (view->rootButtons[i]->getBounds(), juce::Rectangle<int> (2 + 42 * (i % 7), 32 + 22 * (i / 7), 42, 22)) << i;

    EXPECT_EQ (view->chordTypeLabel.getBounds(), juce::Rectangle<int> (2, 98, 296, 30));

    int placed = 0;
    for (auto* b : view->suffixButtons)
    {
        if (! GuitarChordView::hasChordType ("E", b->getButtonText()))
        {
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int>()) << b->getButtonText();
            continue;
        }

        // Only the root's types are placed, in the same seven-column grid from y 128 (98 plus the
        // 30 px label), in suffixlist order with no gaps.
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (2 + 42 * (placed % 7), 128 + 22 * (placed / 7), 42, 22)) << b->getButtonText();
        ++placed;
    }

    // 58 types need nine rows, 128 + 9 * 22 = 326, where the position label begins; the row then
    // ends at 378, leaving 2 px of the 380.
    EXPECT_EQ (placed, 58);
    EXPECT_EQ (view->positionLabel.getBounds(), juce::Rectangle<int> (2, 326, 296, 30));
    EXPECT_EQ (view->positionButtons.getBounds(), juce::Rectangle<int> (2, 356, 296, 22));
}

TEST_F (GuitarChordViewTest, SlashTypesFollowThePlainOnesWithoutGaps)
{
    auto placedTypes = [this]
    {
        juce::StringArray names;
        int lastBottom = 0;
        for (auto* b : view->suffixButtons)
        {
            if (! b->getBounds().isEmpty())
            {
                names.add (b->getButtonText());
                lastBottom = juce::jmax (lastBottom, b->getBottom());
            }
        }
        // Row count from the lowest placed button: for A, bottom 128 + 8 * 22 = 304 gives 8.
        return std::make_pair (names, (lastBottom - 128) / 22);
    };

    chooseRoot ("A");
    auto [a, aRows] = placedTypes();
    // A's 54 types: 42 plain ones fill six rows exactly, so the first slash type "/C#" starts row
    // 6 at the left edge.
    EXPECT_EQ (a.size(), 54);
    EXPECT_EQ (aRows, 8);
    EXPECT_EQ (a[42], "/C#");
    EXPECT_EQ (suffix ("/C#").getBounds(), juce::Rectangle<int> (2, 128 + 6 * 22, 42, 22));

    chooseRoot ("B");
    auto [b, bRows] = placedTypes();
    EXPECT_EQ (b.size(), 42);
    // B has only the 42 plain types, so six rows.
    EXPECT_EQ (bRows, 6);

    chooseRoot ("D");
    auto [d, dRows] = placedTypes();
    EXPECT_EQ (d.size(), 47);
    EXPECT_EQ (dRows, 7);
    // D adds five slash types after the 42 plain ones, opening a seventh row.
    EXPECT_EQ (juce::StringArray (d.begin() + 42, 5).joinIntoString (" "), "/F# /A /Bb /B /C");
}

//==============================================================================
// The database is read once per process, by the first chooser.

TEST_F (GuitarChordViewTest, TheFirstChooserLoadsTheDatabaseAndASecondDoesNotReloadIt)
{
    // The fixture's chooser is destroyed first; the scoped tables start empty (asserted below), so
    // the next construction is the first load.
    view.reset();
    ScopedGuitarTables asAtStartUp;
    ASSERT_TRUE (GuitarChordView::chordlist.empty());

    auto first = std::make_unique<GuitarChordView> (*doc);
    EXPECT_TRUE (GuitarChordView::databaseLoaded);
    EXPECT_EQ (GuitarChordView::chordlist.size(), 21u);
    ASSERT_EQ (GuitarChordView::suffixlist.size(), 65u);
    EXPECT_EQ (first->suffixButtons.size(), 65);

    // A mark the loader would wipe out, were it run again.
    const auto suffixes = GuitarChordView::suffixlist;
    // Added after the load, so it survives only if the second chooser skips the loader.
    GuitarChordView::chordlist["Fb"]["M"] = { GuitarChord ({ 1, 2, 3 }) };

    auto second = std::make_unique<GuitarChordView> (*doc);
    EXPECT_EQ (GuitarChordView::suffixlist, suffixes);
    EXPECT_EQ (GuitarChordView::chordlist["Fb"]["M"].size(), 1u);
    EXPECT_EQ (second->suffixButtons.size(), 65);
    // The second chooser still starts on the first C "M" voicing from the first load.
    EXPECT_EQ (second->getCurrentChord()->getFinalNotes(), (std::vector<int> { 48, 52, 55, 60, 64 }));
}

//==============================================================================
// An empty or unreadable database leaves the chooser usable.

TEST_F (GuitarChordViewTest, AnUnreadableDatabaseLeavesAChooserWithoutTypesOrVoicings)
{
    view.reset();

    // Four inputs: empty text, text that is not JSON, an empty chords object, and a root whose
    // positions is a number instead of a list.
    for (auto* text : { "", "garbage", R"({"chords":{}})", R"({"chords":{"C":[{"suffix":"major","positions":7}]}})" })
    {
        SCOPED_TRACE (text);
        // The given text stands in for the database for this iteration only, and is undone when
        // the scope ends.
        ScopedGuitarTables broken ((juce::String (text)));
        view = makeView();
        // Reset per case so counts from the previous chooser do not leak in.
        chordChanges = 0;

        EXPECT_EQ (view->suffixButtons.size(), 0);
        EXPECT_EQ (view->rootButtons.size(), 21);
        EXPECT_TRUE (notes().empty());
        EXPECT_EQ (enabledCells(), (std::vector<bool> (5, false)));
        EXPECT_EQ (lit (view->rootButtons), juce::StringArray ("C"));

        // Every control still answers, and nothing sounds.
        chooseRoot ("F#");
        EXPECT_EQ (view->currentRoot, "F#");
        EXPECT_EQ (lit (view->rootButtons), juce::StringArray ("F#"));
        EXPECT_TRUE (notes().empty());
        // All cells are disabled, so neither press changes the position.
        pressCell (view->positionButtons, 0);
        pressCell (view->positionButtons, 3);
        EXPECT_EQ (view->currentPosition, 0);
        EXPECT_TRUE (audition().empty());
        // Each call must return without effect on an empty table.
        view->solveInconsistentParameter (0);
        view->solveInconsistentParameter (1);
        view->solveInconsistentParameter (7);

        view->setBounds (0, 0, 300, 380);
        // With no type rows, the position label sits right under the type label at 128 and the row
        // at 158.
        EXPECT_EQ (view->positionButtons.getBounds(), juce::Rectangle<int> (2, 158, 296, 22));
        const auto image = guitest::render (*view);
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (299, 379), juce::Colour (gCommonBG)));

        view.reset();
    }
}

TEST_F (GuitarChordViewTest, ADamagedDatabaseOffersWhatItHas)
{
    view.reset();

    // C lacks "M" and its "7" lost its second voicing's notes; D lacks everything.
    ScopedGuitarTables damaged (juce::String (R"({"chords":{
        "C":[{"suffix":"minor","positions":[{"midi":[48,51,55]},{"midi":[60,63,67]}]},
             {"suffix":"7","positions":[{"midi":[48,52,58]},{"midi":"none"},{"midi":[60,64,70]}]}],
        "A":[{"suffix":"major","positions":[{"midi":[45,49,52]}]},{"suffix":"7","positions":[{"midi":[45,49,55]}]}],
        "D":7}})"));
    // The text is valid JSON; only its content is damaged.
    ASSERT_TRUE (damaged.parsed);

    view = makeView();

    // Read in key order: A's "M" and "7", then C's "m".
    ASSERT_EQ (view->suffixButtons.size(), 3);
    // Key order puts A first, so C's minor (read as "m") is the third and last button.
    EXPECT_EQ (view->suffixButtons[2]->getButtonText(), "m");

    // C has no "M": the chooser starts on the first type C has.
    EXPECT_EQ (view->currentSuffix, "7");
    // The second C "7" entry has no note list and is dropped, leaving two voicings and two enabled
    // cells.
    EXPECT_EQ (notes(), (std::vector<int> { 48, 52, 58 }));
    EXPECT_EQ (enabledCells(), (std::vector<bool> { true, true, false, false, false }));
    expectConsistent();

    choosePosition (1);
    // Position 1 is the third entry in the text, the one after the dropped voicing.
    EXPECT_EQ (notes(), (std::vector<int> { 60, 64, 70 }));
    chooseSuffix ("m");
    // C "m" also has two voicings, so position 1 is kept across the type change.
    EXPECT_EQ (notes(), (std::vector<int> { 60, 63, 67 }));
    expectConsistent();

    chooseRoot ("A");
    EXPECT_EQ (view->currentSuffix, "M");
    EXPECT_EQ (view->currentPosition, 0);
    EXPECT_EQ (notes(), (std::vector<int> { 45, 49, 52 }));
    expectConsistent();

    // A root with nothing: no type to show, no voicing to choose.
    chooseRoot ("D");
    EXPECT_TRUE (notes().empty());
    EXPECT_EQ (enabledCells(), (std::vector<bool> (5, false)));
    for (auto* b : view->suffixButtons)
        EXPECT_TRUE (b->getBounds().isEmpty());

    // Back on C, the chooser again starts on the first type C has.
    chooseRoot ("C");
    EXPECT_EQ (view->currentSuffix, "7");
    expectConsistent();
}

//==============================================================================
// Every press gets its release.

TEST_F (GuitarChordViewTest, DestroyingTheChooserWhileAButtonIsHeldEndsTheAudition)
{
    // Held without release, so the audition keeps sounding until something ends it.
    press (suffix ("7"));
    EXPECT_EQ (audition(), voicing ("C", "7", 0));

    // The chord window switches back to the chord builder.
    view.reset();
    EXPECT_TRUE (audition().empty());
}

// The audition must end on the track it started on, even if the target changes while the cell is
// held.
TEST_F (GuitarChordViewTest, APositionHeldWhileTheTargetTrackChangesEndsOnItsOwnTrack)
{
    auto& first = target();
    doc->selectedPattern->addTrack ("Other");
    auto& second = *doc->selectedPattern->tracks.back();

    pressCell (view->positionButtons, 1, false);
    EXPECT_EQ (auditionOf (first), voicing ("C", "M", 1));

    // Makes the new track the target before the release.
    doc->selectedPattern->lastSelectedTrack = second.uuid;
    view->positionButtons.mouseUp (guitest::mouseEvent (view->positionButtons, { 70.0f, 10.0f }, { 70.0f, 10.0f }, 1, {}));
    EXPECT_TRUE (auditionOf (first).empty());
    // The second track never sounded and still sounds nothing.
    EXPECT_TRUE (auditionOf (second).empty());
}

TEST_F (GuitarChordViewTest, HidingTheWindowWhileAButtonIsHeldEndsTheAudition)
{
    // Needs a real window, so the test is skipped where no display is available.
    GUI_TEST_REQUIRES_DISPLAY();

    guitest::TestWindow window (*view);
    ASSERT_TRUE (view->isShowing());

    pressCell (view->positionButtons, 2, false);
    EXPECT_EQ (audition(), voicing ("C", "M", 2));

    window.getWindow().setVisible (false);
    EXPECT_TRUE (audition().empty());
}

//==============================================================================
TEST_F (Pictures, GuitarChordChooser)
{
    TempelloDocument doc (true);

    {
        GuitarChordView view (doc);
        // Renders the default chooser and stores the named picture.
        const auto image = guitest::render (view, "moduleditors_guitar_chooser_default");
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (1, 1), juce::Colour (gCommonBG)));

        // Below C's 46 types (seven rows from y 128) and the position row, the
        // view is background.
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (150, 376), juce::Colour (gCommonBG)));
        // Two neighbouring root buttons in the first row must differ by more than the tolerance of
        // 10.
        EXPECT_FALSE (guitest::colourNear (image.getPixelAt (2 + 2 * 42 + 3, 32 + 3), image.getPixelAt (2 + 3 * 42 + 3, 32 + 3), 10));
    }

    {
        GuitarChordView view (doc);
        pressAndRelease (*buttonWithText (view.rootButtons, "E"));
        pressAndRelease (*buttonWithText (view.suffixButtons, "m7"));
        pressCell (view.positionButtons, 4);
        // Resets every button to its normal state so no hover or down look from the simulated
        // presses shows in the picture.
        for (auto* b : view.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (b))
                button->setState (juce::Button::buttonNormal);

        EXPECT_EQ (view.currentPosition, 4);
        guitest::render (view, "moduleditors_guitar_chooser_e_m7");
    }
}
