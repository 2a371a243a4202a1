/*
 * Checks the context menu that the piano roll builds for notes: its rows, shortcut labels and
 * Division submenu, what each item does to the selected notes and the undo history, and that an
 * item run after its roll is gone does nothing. rowsOf flattens one menu level into Row records.
 * findItem searches submenus too, so Division's choices can be run by their text. Items are run by
 * calling their action directly, without showing the menu.
 */
#include "PianoRollEditingTestSupport.h"

#include "mainwindow/ShortcutKey.h"
#include "widgets/MenuItems.h"

using namespace editortest;

namespace
{
    using PianoRollNoteMenu = PianoRollEditingFixture;

    // One menu entry as read back for comparison; shortcut stays empty unless the item carries a
    // shortcut component.
    struct Row
    {
        juce::String text;
        juce::String shortcut;
        bool enabled = false;
        bool hasSubMenu = false;
    };

    // The iterator is built without its recursion flag, so only top-level rows are returned; a
    // submenu shows up as one row with hasSubMenu set.
    std::vector<Row> rowsOf (juce::PopupMenu& menu)
    {
        std::vector<Row> rows;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            Row row;
            row.text = item.text;
            row.enabled = item.isEnabled;
            row.hasSubMenu = item.subMenu != nullptr;

            // The shortcut text is read from the custom component, because these items display
            // their key through MenuItemWithShortCutKey.
            if (auto* shortcut = dynamic_cast<MenuItemWithShortCutKey*> (item.customComponent.get()))
                row.shortcut = shortcut->shortcutText;

            rows.push_back (row);
        }

        return rows;
    }

    // The true flag makes the iterator descend into submenus. The first item whose text matches
    // wins, and null means no match. The returned pointer lives only as long as the menu.
    juce::PopupMenu::Item* findItem (juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }
}

TEST_F (PianoRollNoteMenu, ListsTheCommandsWithTheirShortcutsAndTheDivisionSubmenu)
{
    makeRoll();
    auto menu = roll->createNoteMenu();
    const auto rows = rowsOf (menu);

    // Looks up the current binding in the piano-roll context, so the test follows whatever keys
    // the manager holds.
    const auto keyText = [] (int command)
    {
        return ShortcueKeyManager::getInstance().getShortcutKeyString (ShortcueKeyManager::pianoRoll, command);
    };

    ASSERT_EQ (rows.size(), 5u);
    const char* texts[] = { "Switch muting notes", "Repeat notes", "Combine notes", "Delete", "Division" };
    const juce::String shortcuts[] = { keyText (ShortcueKeyManager::muteSwitch), keyText (ShortcueKeyManager::repeat),
                                       keyText (ShortcueKeyManager::combine),
                                       keyText (ShortcueKeyManager::deleteSelected), {} };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (rows[i].text, texts[i]);
        EXPECT_EQ (rows[i].shortcut, shortcuts[i]);
        EXPECT_TRUE (rows[i].enabled);
        // Only the fifth row, Division, opens a submenu.
        EXPECT_EQ (rows[i].hasSubMenu, i == 4);
    }

    // These pin the default bindings: command-M for muting and backspace for delete.
    EXPECT_EQ (shortcuts[0], juce::KeyPress ('M', juce::ModifierKeys::commandModifier, 0).getTextDescriptionWithIcons());
    EXPECT_EQ (shortcuts[3], juce::KeyPress (juce::KeyPress::backspaceKey).getTextDescriptionWithIcons());

    auto* division = findItem (menu, "Division");
    ASSERT_NE (division, nullptr);
    // Division is drawn with a SubmenuHeaderItem component and holds the two division choices.
    EXPECT_NE (dynamic_cast<SubmenuHeaderItem*> (division->customComponent.get()), nullptr);
    const auto subRows = rowsOf (*division->subMenu);
    ASSERT_EQ (subRows.size(), 2u);
    EXPECT_EQ (subRows[0].text, "Equal division of step");
    EXPECT_EQ (subRows[1].text, "Equal division of note duration");
    EXPECT_TRUE (subRows[0].enabled && subRows[1].enabled);
}

TEST_F (PianoRollNoteMenu, EachItemActsOnTheSelectedNotesWithItsUndoPolicy)
{
    // One menu item run with or without a selection. expectedSteps is the undo count afterwards,
    // and tellsTheLanes says whether the track sends NotesChanged. Delete records a step even with
    // nothing selected. The two division items never record one but still notify the track.
    struct Case
    {
        const char* item;
        bool withSelection;
        Strings expectedNotes;
        size_t expectedSteps;
        bool tellsTheLanes;
    };

    // Selected: 2@60 and 3@60; unselected: 8@64.
    const Case cases[] = {
        { "Switch muting notes", true, { "2@60", "3@60", "8@64" }, 1, false },
        { "Switch muting notes", false, { "2@60", "3@60", "8@64" }, 0, false },
        { "Repeat notes", true, { "2@60", "3@60", "4@60", "5@60", "8@64" }, 1, true },
        { "Repeat notes", false, { "2@60", "3@60", "8@64" }, 0, true },
        { "Combine notes", true, { "2@60", "8@64" }, 1, true },
        { "Combine notes", false, { "2@60", "3@60", "8@64" }, 0, true },
        { "Delete", true, { "8@64" }, 1, true },
        { "Delete", false, { "2@60", "3@60", "8@64" }, 1, true },
        { "Equal division of step", true, { "2@60", "3@60", "8@64" }, 0, true },
        { "Equal division of note duration", true, { "2@60", "3@60", "8@64" }, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.item) + (c.withSelection ? " with a selection" : " without one"));
        SetUp();
        makeRoll();
        // The two row-60 notes are selected only when the case asks for it; 8@64 never is, so it
        // shows which notes an item leaves alone.
        put (2, 60, c.withSelection);
        put (3, 60, c.withSelection);
        put (8, 64);
        const auto before = notes();
        // Records the track's notifications, so the NotesChanged flag can be checked once the item
        // has run.
        FlagRecorder lanes;
        track().addListener (&lanes);

        {
            // The menu holds the document's look-and-feel: it goes before the document.
            auto menu = roll->createNoteMenu();
            auto* item = findItem (menu, c.item);
            ASSERT_NE (item, nullptr);
            // The action runs inside this scope, so the menu is destroyed before TearDown releases
            // the document.
            item->action();
        }

        EXPECT_EQ (notes(), c.expectedNotes);
        EXPECT_EQ (undoSteps(), c.expectedSteps);
        EXPECT_EQ (lanes.received (Track::NotesChanged), c.tellsTheLanes);
        track().removeListener (&lanes);

        if (juce::String (c.item) == "Switch muting notes")
            EXPECT_EQ (core (2, 60).muted, c.withSelection);

        if (juce::String (c.item).startsWith ("Equal division"))
        {
            // ssDivMethod ends up false for division of the step and true for division of the note
            // duration; either way the document is marked modified.
            EXPECT_EQ (core (2, 60).ssDivMethod, juce::String (c.item).endsWith ("duration"));
            EXPECT_TRUE (doc->modified);
        }

        // When a step was recorded, one undo must restore the notes exactly as they were before
        // the item ran.
        if (c.expectedSteps > 0)
        {
            doc->actionManager.undo();
            EXPECT_EQ (notes(), before);
        }

        TearDown();
    }
}

TEST_F (PianoRollNoteMenu, AnItemChosenAfterTheRollWentDoesNothing)
{
    makeRoll();
    put (2, 60, true);
    auto menu = roll->createNoteMenu();
    // The roll is destroyed while its menu lives on. Running Delete afterwards must leave the note
    // in place and record no undo step.
    roll.reset();

    findItem (menu, "Delete")->action();
    EXPECT_EQ (notes(), Strings { "2@60" });
    EXPECT_EQ (undoSteps(), 0u);
}
