// The open/save dialog's content and its folder tree on a folder inside the test
// run's private home: listing, the buttons, the table, the file and folder menus
// and their prompts, and everything that must never reach outside the document
// store or into the backups.

#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"
#include "common/BadNames.h"
#include "FileDialogTestSupport.h"

#include "mainwindow/DocumentFolderRules.h"
#include "mainwindow/FileSaver.h"
#include "model/AlertSeam.h"
#include "model/LinkSafeFiles.h"
#include "model/UserFolders.h"
#include "widgets/Palette.h"
#include "widgets/TempelloDefaultLaF.h"

#include <memory>
#include <vector>

namespace fdcontent
{
    // The text every test document gets unless a test passes its own; it starts with
    // "<Pulsewright", so RootTagGlancer takes any file written with it for a document.
    const juce::String documentText { "<Pulsewright xmlver=\"1\"/>" };

    // Takes a file for a document when it starts like one.
    struct RootTagGlancer : public FileGlancer
    {
        // Reads the whole file as text and looks only at its start, so a file whose text starts
        // with "<Pulsewright" passes whatever follows. A file that cannot be read gives an empty
        // string and is refused.
        bool glanceFile (const juce::String& path) const override
        {
            return juce::File (path).loadFileAsString().startsWith ("<Pulsewright");
        }
    };

    // Records what the dialog tells the user.
    struct ToldUser : public AlertPresenter
    {
        // Keeps every request in the order it came and, when a callback is given, answers it at
        // once with 1. No test ever waits on a window for something the dialog tells through the
        // presenter.
        void show (const AlertRequest& request, std::function<void (int)> onResult) override
        {
            told.push_back (request);
            if (onResult)
                onResult (1);
        }

        // An empty string when nothing was told, so a test can compare the title without checking
        // the vector first.
        juce::String lastTitle() const   { return told.empty() ? juce::String() : told.back().title; }
        juce::String lastMessage() const { return told.empty() ? juce::String() : told.back().message; }

        // Tests clear this between cases, so its size counts the refusals of one case only (for
        // example 5 per name in the typed-names test).
        std::vector<AlertRequest> told;
    };

    // The names in the order the dialog holds its entries, which is the table's current sort
    // order; the tests compare this order, not just the set of names.
    juce::StringArray namesShown (const CategorizedFileChooserSaver& dialog)
    {
        juce::StringArray names;
        for (auto& entry : dialog.getEntries())
            names.add (entry.name);
        return names;
    }

    // Collects the text of each item the iterator yields, in menu order, so a test can compare a
    // whole menu such as { "Delete", "Rename" } at once.
    juce::StringArray menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    }


    // What an alert window says (it reads it out as "title. message").
    juce::String promptMessage (const juce::AlertWindow& alert)
    {
        // The description reads "title. message", so everything after the first "title. " is the
        // message: "Rename. Input new name" gives "Input new name". If that prefix is not found,
        // the result is empty.
        return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
    }

    // The key code is the lower-cased character and the text character is the one given. So typed
    // ('B', shift) has code 'b' but text 'B', which the backup-key test tells apart from a plain
    // 'b'.
    juce::KeyPress typed (juce::juce_wchar character, juce::ModifierKeys mods = {})
    {
        return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (character), mods, character);
    }

    // A right-button event at (5, 5) in the target, handed straight to itemClicked or cellClicked
    // with no real mouse.
    juce::MouseEvent rightClickOn (juce::Component& target)
    {
        return guitest::mouseAt (target, 5.0f, 5.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }

    // A document store ("userdata") and a backup folder beside it, in a folder of
    // the private home.
    class DialogOnFolders : public ::testing::Test
    {
    protected:
        // Each test gets its own folder under the private home, named with a fresh Uuid, so runs
        // and tests share no files. Only the document store is made here; the backup folder stays
        // missing so tests can see the dialog make it.
        DialogOnFolders()
            : root (testsupport::getTestHome().getChildFile ("dialog-" + juce::Uuid().toString())),
              user (root.getChildFile (USER_SEQUENCE_DIR_NAME)),
              backup (root.getChildFile (BACKUP_DIR_NAME))
        {
            user.createDirectory();
        }

        // Open prompts go first and the dialog next, before its folders are deleted from under it.
        // deleteRecursively (false) removes links as links, not what they lead to.
        ~DialogOnFolders() override
        {
            guitest::dismissAllModals();
            dialog.reset();
            root.deleteRecursively (false);
        }

        // Makes the folder (with any missing parents) and writes name + APP_EXTENSION there with
        // the given text. Returns the file so tests can change its time or check it later.
        juce::File document (const juce::File& folder, const juce::String& name, const juce::String& text = documentText)
        {
            folder.createDirectory();
            auto file = folder.getChildFile (name + APP_EXTENSION);
            file.replaceWithText (text);
            return file;
        }

        // Replaces any earlier dialog, so a test that calls this once per case gets a dialog that
        // reads the disk anew. The callbacks only record: saved and loaded get the path handed
        // over, and discarded counts the calls. Nothing is written by them.
        CategorizedFileChooserSaver& build()
        {
            dialog = std::make_unique<CategorizedFileChooserSaver> (glancer, user, backup);
            dialog->onSave = [this] (const juce::String& path) { saved.add (path); };
            dialog->onLoad = [this] (const juce::String& path) { loaded.add (path); };
            dialog->onDiscard = [this] { ++discarded; };
            return *dialog;
        }

        // Looks at the top-level items first: User Data, plus the backups once revealed. Then it
        // asks findDirectory below the root item; the tests treat a null result as "no item for
        // this folder".
        FileTreeViewItem* itemFor (const juce::File& folder)
        {
            auto& view = dialog->getDirectoryView();

            for (int i = 0; i < view.getNumTopLevelItems(); ++i)
                if (view.getTopLevelItem (i)->directory == folder)
                    return view.getTopLevelItem (i);

            return view.findDirectory (folder, &view.getRootItem());
        }

        // Five lower-case b keys on the tree reveal the backup folder; later presses add nothing
        // (see the test of the fifth b).
        void revealBackups()
        {
            for (int i = 0; i < 5; ++i)
                dialog->getDirectoryView().keyPressed (typed ('b'), &dialog->getDirectoryView());
        }

        // setSelected (true, true) deselects every other item first, so the dialog lists this
        // folder. The ASSERT returns only from this helper; the calling test carries on.
        void select (const juce::File& folder)
        {
            auto* item = itemFor (folder);
            ASSERT_NE (item, nullptr) << folder.getFullPathName();
            item->setSelected (true, true);
        }

        // The tests assert the row is at least 0 before using it as an index.
        int rowOf (const juce::String& name) const
        {
            return CategorizedFileChooserSaver::findFirstRowNamed (dialog->getEntries(), name);
        }

        // Members are built in declaration order, and the constructor builds user and backup from
        // root, so root must stay first. presenter is declared after told, so it is built after
        // the recorder it holds and destroyed before it.
        const juce::File root, user, backup;
        RootTagGlancer glancer;
        ToldUser told;
        ScopedAlertPresenter presenter { told };
        std::unique_ptr<CategorizedFileChooserSaver> dialog;
        juce::StringArray saved, loaded;
        int discarded = 0;
    };
}

using namespace fdcontent;
using filedialogtest::treeSnapshot;
using FileDialogContent = DialogOnFolders;

//==============================================================================
TEST_F (FileDialogContent, StartsOnUserDataWithItsDocumentsSortedByTitle)
{
    // "Sub/Deep" lies in a sub-folder, so it appears in the tree and not in the list.
    for (auto name : { "b", "C", "a" })
        document (user, name);
    document (user.getChildFile ("Sub"), "Deep");

    auto& d = build();

    EXPECT_EQ (d.getWidth(), 700);
    EXPECT_EQ (d.getHeight(), 300);
    EXPECT_EQ (d.getCurrentDirectory(), user);
    // The name editor starts empty, and an empty name keeps Save off.
    EXPECT_FALSE (d.getSaveButton().isEnabled());
    EXPECT_TRUE (d.getSaveButton().isVisible());
    EXPECT_TRUE (d.getLoadButton().isVisible());
    EXPECT_FALSE (d.getDiscardButton().isVisible());
    EXPECT_TRUE (d.getNameText().isEmpty());
    EXPECT_EQ (d.getFileTable().getOutlineThickness(), 0);
    EXPECT_FALSE (d.getFileTable().isRowSelected (0));

    auto& header = d.getFileTable().getHeader();
    // Two visible columns, each 200 wide, sorted on column 1 (title) forwards. The expected order
    // C, a, b is code-point order: upper-case 'C' comes before every lower-case letter.
    ASSERT_EQ (header.getNumColumns (true), 2);
    EXPECT_EQ (header.getColumnName (1), "Title");
    EXPECT_EQ (header.getColumnName (2), "Last Modifed");
    EXPECT_EQ (header.getColumnWidth (1), 200);
    EXPECT_EQ (header.getColumnWidth (2), 200);
    EXPECT_EQ (header.getSortColumnId(), 1);
    EXPECT_TRUE (header.isSortedForwards());

    // The header reports its sort order a moment later: code points, upper case first.
    ASSERT_TRUE (guitest::runUntil ([&] { return namesShown (d) == juce::StringArray { "C", "a", "b" }; }))
        << namesShown (d).joinIntoString (",");

    // The root item is hidden, so User Data is the only top-level item until the backups are
    // revealed. Its single sub-item is the "Sub" folder made above.
    auto& view = d.getDirectoryView();
    EXPECT_FALSE (view.getTreeView().isRootItemVisible());
    ASSERT_EQ (view.getNumTopLevelItems(), 1);
    auto* userData = view.getTopLevelItem (0);
    EXPECT_EQ (userData->getShownName(), "User Data");
    EXPECT_EQ (userData->directory, user);
    EXPECT_FALSE (userData->readOnly);
    EXPECT_TRUE (userData->isSelected());
    ASSERT_EQ (userData->getNumSubItems(), 1);
    EXPECT_TRUE (userData->mightContainSubItems());
}

// Save needs a name that is not all blanks (spaces or a tab) and a folder outside the backups; a
// leading blank before other text still counts as a name.
TEST_F (FileDialogContent, SaveIsEnabledOnlyForANameOutsideTheBackups)
{
    user.getChildFile ("Sub").createDirectory();
    backup.getChildFile ("Older").createDirectory();
    build();
    // The backups must be revealed for their items to exist, so select can find them.
    revealBackups();

    struct Case { const char* what; juce::File folder; juce::String name; bool enabled; };
    const Case cases[] = {
        { "empty", user, "", false },
        { "blanks", user, "   ", false },
        { "a tab", user, "\t", false },
        { "a name", user, "Take", true },
        { "a name with a leading blank", user, " Take", true },
        { "a sub-folder, no name", user.getChildFile ("Sub"), "", false },
        { "a sub-folder", user.getChildFile ("Sub"), "Take", true },
        { "the backups", backup, "Take", false },
        { "inside the backups", backup.getChildFile ("Older"), "Take", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The folder is chosen before the name, so each case checks the button as it stands after
        // the name is set in that folder.
        select (c.folder);
        dialog->setNameText (c.name);
        EXPECT_EQ (dialog->getSaveButton().isEnabled(), c.enabled);
    }

    // Typing reaches the button too.
    select (user);
    // sendTextChangeMessage is true, so the change goes through the editor's listener. JUCE posts
    // that notice as a message, which is why the messages are pumped before checking.
    dialog->getNameEditor().setText ("typed", true);
    guitest::pumpMessages();
    EXPECT_TRUE (dialog->getSaveButton().isEnabled());

    // Another folder does not enable it for a blank name.
    dialog->setNameText (" ");
    select (user.getChildFile ("Sub"));
    EXPECT_FALSE (dialog->getSaveButton().isEnabled());
}

// Save hands over user/" Lead" + extension with the name kept as typed. Load hands over a path
// only when a document of that name is in the current folder.
TEST_F (FileDialogContent, SaveAndLoadHandOverTheNameAsTyped)
{
    const auto existing = document (user, "Song A");
    document (user.getChildFile ("Sub"), "Deep");
    user.getChildFile ("Folder.sng").createDirectory();
    auto& d = build();

    // Not trimmed: the leading blank stays part of the name.
    d.setNameText (" Lead");
    d.saveClicked();
    ASSERT_EQ (saved.size(), 1);
    EXPECT_EQ (saved[0], user.getChildFile (" Lead.sng").getFullPathName());

    // The listing is read again after the save.
    document (user, " Lead");
    d.setNameText (" Lead");
    d.saveClicked();
    EXPECT_TRUE (namesShown (d).contains (" Lead"));

    // Load only hands over a document file of the current folder.
    for (auto name : { "Missing", "Deep", "Folder", "" })
    {
        d.setNameText (name);
        d.loadClicked();
    }
    EXPECT_TRUE (loaded.isEmpty());

    d.setNameText ("Song A");
    d.loadClicked();
    EXPECT_EQ (loaded, juce::StringArray { existing.getFullPathName() });

    // The discard button is hidden in this dialog type, but discardClicked still calls onDiscard
    // once.
    d.discardClicked();
    EXPECT_EQ (discarded, 1);
    // None of the saves, loads or the discard above told the user anything.
    EXPECT_TRUE (told.told.empty());
}

TEST_F (FileDialogContent, TypedNamesNeverReachOutsideTheirFolder)
{
    // A document outside the store for the names to aim at.
    document (root, "Outside", "<Pulsewright>outside</Pulsewright>");
    document (user, "Mine");
    const auto sub = user.getChildFile ("Sub");
    sub.createDirectory();
    build();

    // Names that climb out with "..", contain a separator, are absolute, start with "~", are only
    // dots, or hold control or other special characters. Each must be refused by every step that
    // takes a typed name.
    const juce::String names[] = {
        "../Outside", "../../Outside", "Sub/../../Outside", "a/b", root.getChildFile ("Outside").getFullPathName(),
        "~", "~/Outside", ".", "..", "Bell\a", "Tab\tName", "Esc\x1b", "Del\x7f",
        "Next" + juce::String::charToString (0x85) + "Line", "Song" + juce::String::charToString (0x202e) + "gns.exe",
        // Pasted: an encoded surrogate, which the field keeps as it came.
        juce::String (juce::CharPointer_UTF8 ("sur\xed\xa0\x80")),
    };

    // A snapshot of root's whole tree and the number of entries in the test home; both are
    // compared after all the names were tried.
    const auto before = treeSnapshot (root);
    const auto homeBefore = treeSnapshot (testsupport::getTestHome()).size();

    for (auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        // Cleared per name, so the count of 5 below belongs to this name alone: save, load, file
        // rename, folder add and folder rename.
        told.told.clear();

        dialog->setNameText (name);
        dialog->saveClicked();
        EXPECT_EQ (told.lastTitle(), "Save");

        dialog->loadClicked();
        EXPECT_EQ (told.lastTitle(), "Load");

        // Renames the existing "Mine" row to the bad name; the refusal must come with the title
        // "Rename".
        dialog->renameRow (rowOf ("Mine"), name);
        EXPECT_EQ (told.lastTitle(), "Rename");

        itemFor (user)->addDirectoryNamed (name);
        EXPECT_EQ (told.lastTitle(), "Add directory");

        // Sub's own item is asked to take the bad name; the same "Rename" title as a document
        // rename is expected.
        itemFor (sub)->renameDirectoryTo (name);
        EXPECT_EQ (told.lastTitle(), "Rename");

        EXPECT_EQ (told.told.size(), 5u) << "each refusal is told";
    }

    // A document name too long for a save to write: neither saved nor renamed to.
    const auto tooLong = juce::String::repeatedString ("a", 235);
    told.told.clear();
    dialog->setNameText (tooLong);
    dialog->saveClicked();
    dialog->renameRow (rowOf ("Mine"), tooLong);
    ASSERT_EQ (told.told.size(), 2u);
    EXPECT_EQ (told.told[0].title, "Save");
    EXPECT_EQ (told.told[1].title, "Rename");
    EXPECT_TRUE (told.lastMessage().contains ("at most 234 bytes")) << told.lastMessage();

    EXPECT_TRUE (saved.isEmpty());
    EXPECT_TRUE (loaded.isEmpty());
    // Nothing under root changed and nothing was added to the home, so no name made or moved a
    // file anywhere. Sub's item still points at Sub.
    EXPECT_EQ (treeSnapshot (root), before);
    EXPECT_EQ (treeSnapshot (testsupport::getTestHome()).size(), homeBefore) << "nothing made in the home folder";
    EXPECT_EQ (itemFor (sub)->directory, sub);
}

TEST_F (FileDialogContent, SwitchingFoldersShowsTheNewRowsInTheHeadersOrder)
{
    // Times relative to t0: x1 +0 h, x2 +1 h, y1 +3 h and y2 +2 h. Newest first gives y1, y2 in
    // Second and x2, x1 in First; oldest first gives y2, y1.
    const auto first = user.getChildFile ("First"), second = user.getChildFile ("Second");
    const auto t0 = juce::Time (2020, 0, 1, 12, 0, 0, 0, true);

    document (first, "x1").setLastModificationTime (t0);
    document (first, "x2").setLastModificationTime (t0 + juce::RelativeTime::hours (1));
    document (second, "y1").setLastModificationTime (t0 + juce::RelativeTime::hours (3));
    document (second, "y2").setLastModificationTime (t0 + juce::RelativeTime::hours (2));
    auto& d = build();
    guitest::pumpMessages();

    select (first);
    EXPECT_EQ (namesShown (d), (juce::StringArray { "x1", "x2" }));
    // x2 is row 1 in title order (x1, x2), which this selection confirms.
    d.setSelectionByName ("x2");
    EXPECT_EQ (d.getSelectedRow(), 1);

    // As many rows as before: every one is the new folder's.
    select (second);
    // Second has as many documents as First (2), so a stale row left over from First would show up
    // here by name.
    EXPECT_EQ (d.getNumRows(), 2);
    EXPECT_EQ (namesShown (d), (juce::StringArray { "y1", "y2" }));
    // The row selection is cleared with the change of folder, but the name editor keeps "x2".
    EXPECT_EQ (d.getSelectedRow(), -1);
    EXPECT_EQ (d.getNameText(), "x2") << "the name editor keeps its text";

    // Sorted by date, newest first; the next folder follows that order too.
    d.getFileTable().getHeader().setSortColumnId (CategorizedFileChooserSaver::lastModifiedColumn, false);
    ASSERT_TRUE (guitest::runUntil ([&] { return namesShown (d) == juce::StringArray { "y1", "y2" }; }));
    // sortOrderChanged applies an order at once. Forwards on the date column gives oldest first
    // (y2 at +2 h before y1 at +3 h); the next call goes back to newest first.
    d.sortOrderChanged (CategorizedFileChooserSaver::lastModifiedColumn, true);
    EXPECT_EQ (namesShown (d), (juce::StringArray { "y2", "y1" }));
    d.sortOrderChanged (CategorizedFileChooserSaver::lastModifiedColumn, false);

    // The new folder's rows come in the header's current order: x2 (+1 h) before x1 (+0 h).
    select (first);
    EXPECT_EQ (namesShown (d), (juce::StringArray { "x2", "x1" }));
    EXPECT_EQ (d.getFileTable().getHeader().getSortColumnId(), CategorizedFileChooserSaver::lastModifiedColumn);

    // Sorting keeps the selection on its document.
    d.setSelectionByName ("x1");
    d.sortOrderChanged (CategorizedFileChooserSaver::titleColumn, true);
    EXPECT_EQ (namesShown (d), (juce::StringArray { "x1", "x2" }));
    EXPECT_EQ (d.getSelectedRow(), 0);
}

// Only an exact, case-sensitive match selects a row. "song b" differs in case and "Song" is only a
// prefix, so each just lands in the name editor with no row selected.
TEST_F (FileDialogContent, SelectionByNameSelectsTheRowOrPutsTheNameInTheEditor)
{
    document (user, "Song A");
    document (user, "Song B");
    auto& d = build();

    d.setSelectionByName ("Song B");
    EXPECT_EQ (d.getSelectedRow(), CategorizedFileChooserSaver::findFirstRowNamed (d.getEntries(), "Song B"));
    EXPECT_EQ (d.getNameText(), "Song B");
    EXPECT_TRUE (d.getSaveButton().isEnabled());

    for (auto miss : { "song b", "Unnamed", "Song" })
    {
        d.setSelectionByName (miss);
        EXPECT_EQ (d.getSelectedRow(), -1);
        EXPECT_EQ (d.getNameText(), miss);
    }

    // Selecting a row puts its name into the editor; clearing the selection does not.
    d.getFileTable().selectRow (0);
    EXPECT_EQ (d.getNameText(), d.getEntries()[0].name);
    d.getFileTable().deselectAllRows();
    EXPECT_EQ (d.getNameText(), d.getEntries()[0].name);
}

// At 700 x 300: the tree is 195 wide and 5 short of the bottom. The table runs from x 200 to the
// right edge and is 30 short of the bottom (270). The bottom row is 20 high at y 275. From the
// right, a 5 margin, a 70-wide button at 625, a 10 gap, a 70-wide button at 545, then a 5 gap, so
// the editor spans 200 to 540 (width 340).
TEST_F (FileDialogContent, LayoutFollowsTheSizeAndTheButtons)
{
    auto& d = build();
    using R = juce::Rectangle<int>;

    struct Case
    {
        const char* what;
        SaveLoadDialogContent::DialogType type;
        int w, h;
        R tree, table, editor, save, other;     // other: "Load", "Discard", or nothing
    };

    // SaveAndDiscard swaps the two button slots: Save takes the right slot (625) and Discard the
    // left (545).
    const Case cases[] = {
        { "save and load", SaveLoadDialogContent::SaveAndLoad, 700, 300,
          { 0, 0, 195, 295 }, { 200, 0, 500, 270 }, { 200, 275, 340, 20 }, { 545, 275, 70, 20 }, { 625, 275, 70, 20 } },
        { "save and discard", SaveLoadDialogContent::SaveAndDiscard, 700, 300,
          { 0, 0, 195, 295 }, { 200, 0, 500, 270 }, { 200, 275, 340, 20 }, { 625, 275, 70, 20 }, { 545, 275, 70, 20 } },
        { "larger", SaveLoadDialogContent::SaveAndLoad, 900, 500,
          { 0, 0, 195, 495 }, { 200, 0, 700, 470 }, { 200, 475, 540, 20 }, { 745, 475, 70, 20 }, { 825, 475, 70, 20 } },
        { "narrow: one slot only", SaveLoadDialogContent::SaveAndLoad, 250, 20,
          { 0, 0, 195, 15 }, { 200, 0, 50, 0 }, { 200, 5, 0, 10 }, { 205, 5, 0, 10 }, { 205, 5, 40, 10 } },
        { "no room for the table", SaveLoadDialogContent::SaveAndLoad, 150, 300,
          { 0, 0, 150, 295 }, { 150, 0, 0, 270 }, { 150, 275, 0, 20 }, { 155, 275, 0, 20 }, { 155, 275, 0, 20 } },
    };

    // The narrow cases show the layout shrinking slots to width or height 0 rather than going
    // negative. At 150 wide the tree takes the full width and everything else starts at 150 or 155
    // with width 0.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        d.setDialogType (c.type);
        d.setSize (c.w, c.h);

        EXPECT_EQ (d.getDirectoryView().getBounds(), c.tree);
        EXPECT_EQ (d.getFileTable().getBounds(), c.table);
        EXPECT_EQ (d.getNameEditor().getBounds(), c.editor);
        EXPECT_EQ (d.getSaveButton().getBounds(), c.save);
        // The second button is Load or Discard depending on the dialog type.
        auto& other = c.type == SaveLoadDialogContent::SaveAndLoad ? d.getLoadButton() : d.getDiscardButton();
        EXPECT_EQ (other.getBounds(), c.other);
    }

    // Only the name editor: it takes the bottom row, the buttons stay as they are.
    d.setDialogType (SaveLoadDialogContent::SaveAndLoad);
    d.setSize (700, 300);
    d.setDialogType (SaveLoadDialogContent::NameOnly);
    EXPECT_EQ (d.getNameEditor().getBounds(), R (200, 275, 500, 20));
    EXPECT_TRUE (d.getLoadButton().isVisible());
    EXPECT_FALSE (d.getDiscardButton().isVisible());
}

//==============================================================================
TEST_F (FileDialogContent, DeletingRemovesTheFileAndRowOrKeepsBothAndSaysSo)
{
    document (user, "Keep");
    const auto doomed = document (user, "Doomed");
    const auto stubborn = document (user, "Stubborn");
    auto& d = build();
    // Sorting by title fixes the rows as Doomed, Keep, Stubborn (rows 0, 1, 2).
    d.sortOrderChanged (CategorizedFileChooserSaver::titleColumn, true);

    EXPECT_EQ (menuTexts (d.createFileMenu()), (juce::StringArray { "Delete", "Rename" }));

    // Stubborn is selected while row 0 is deleted. Stubborn moves from row 2 to row 1 and the
    // selection must move with it.
    d.setSelectionByName ("Stubborn");
    d.fileMenuItemChosen (rowOf ("Doomed"), CategorizedFileChooserSaver::deleteItem);
    EXPECT_FALSE (doomed.exists());
    EXPECT_EQ (namesShown (d), (juce::StringArray { "Keep", "Stubborn" }));
    EXPECT_EQ (d.getSelectedRow(), rowOf ("Stubborn")) << "the selection stays with its document";
    EXPECT_TRUE (told.told.empty());

    // Something the file cannot be removed from now stands in its place.
    stubborn.deleteFile();
    stubborn.getChildFile ("inside").create();

    d.deleteRow (rowOf ("Stubborn"));
    EXPECT_EQ (namesShown (d), (juce::StringArray { "Keep", "Stubborn" })) << "the row stays";
    EXPECT_EQ (told.lastTitle(), "Delete");
    EXPECT_TRUE (told.lastMessage().contains ("could not be deleted"));
    EXPECT_TRUE (stubborn.getChildFile ("inside").exists());
}

TEST_F (FileDialogContent, RenamingCopiesThenRemovesAndRefusesTakenNames)
{
    // Each document holds its own text, so bytes can be checked for surviving under the right
    // name.
    const auto song = document (user, "Song A", "<Pulsewright>the music</Pulsewright>");
    const auto other = document (user, "Other", "<Pulsewright>other</Pulsewright>");
    const auto when = juce::Time (2022, 1, 2, 3, 4, 5, 0, true);
    song.setLastModificationTime (when);
    auto& d = build();
    d.sortOrderChanged (CategorizedFileChooserSaver::titleColumn, true);
    const auto row = rowOf ("Song A");

    // To its own name, or to blanks: nothing happens.
    d.renameRow (row, "Song A");
    d.renameRow (row, "   ");
    EXPECT_EQ (song.loadFileAsString(), "<Pulsewright>the music</Pulsewright>");
    EXPECT_TRUE (told.told.empty());

    // Onto another document: refused, both kept.
    d.renameRow (row, "Other");
    EXPECT_EQ (told.lastTitle(), "Rename");
    EXPECT_TRUE (told.lastMessage().contains ("already"));
    EXPECT_EQ (song.loadFileAsString(), "<Pulsewright>the music</Pulsewright>");
    EXPECT_EQ (other.loadFileAsString(), "<Pulsewright>other</Pulsewright>");

    // A rename: the same bytes and time under the new name, the row changed in place.
    d.renameRow (row, "Song B");
    const auto renamed = user.getChildFile ("Song B.sng");
    EXPECT_FALSE (song.exists());
    EXPECT_EQ (renamed.loadFileAsString(), "<Pulsewright>the music</Pulsewright>");
    EXPECT_EQ (renamed.getLastModificationTime().toMilliseconds() / 1000, when.toMilliseconds() / 1000);
    EXPECT_EQ (d.getEntries()[(size_t) row].name, "Song B");
    EXPECT_EQ (d.getEntries()[(size_t) row].fullPath, renamed.getFullPathName());
    EXPECT_EQ (namesShown (d), (juce::StringArray { "Other", "Song B" })) << "no new listing or sorting";

    // A copy that cannot be made: nothing changes, and the user hears of it.
    renamed.deleteFile();
    renamed.getChildFile ("inside").create();
    told.told.clear();
    d.renameRow (row, "Song C");
    EXPECT_TRUE (told.lastMessage().contains ("could not be renamed"));
    EXPECT_FALSE (user.getChildFile ("Song C.sng").exists());
    EXPECT_TRUE (renamed.getChildFile ("inside").exists());
    EXPECT_EQ (d.getEntries()[(size_t) row].name, "Song B");
}

TEST_F (FileDialogContent, LinksLeadingOutsideAreListedButNeverChangedThroughTheDialog)
{
    const auto theirs = document (root.getChildFile ("Outside"), "Theirs", "<Pulsewright>theirs</Pulsewright>");
    const auto outsideFolder = root.getChildFile ("Outside Folder");
    document (outsideFolder, "Far", "<Pulsewright>far</Pulsewright>");
    outsideFolder.getChildFile ("Deeper").createDirectory();
    const auto mine = document (user, "Mine");

    const auto link = user.getChildFile ("Linked.sng");
    const auto linkedFolder = user.getChildFile ("Linked Folder");
    const auto alias = user.getChildFile ("Alias.sng");
    // Three links: one to a document outside the store, one to a folder outside it, and one with
    // the relative target "Mine.sng", which resolves inside user.
    ASSERT_TRUE (juce::File::createSymbolicLink (link, theirs.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (linkedFolder, outsideFolder.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (alias, "Mine.sng", false));

    const auto outsideBefore = treeSnapshot (root.getChildFile ("Outside"));
    const auto outsideFolderBefore = treeSnapshot (outsideFolder);
    auto& d = build();

    // Listed, and the linked folder shown without being entered.
    EXPECT_TRUE (namesShown (d).contains ("Linked"));
    // The outside folder has a sub-folder, but the link's item shows none: the link is listed and
    // not entered.
    auto* folderItem = itemFor (linkedFolder);
    ASSERT_NE (folderItem, nullptr);
    EXPECT_EQ (folderItem->getNumSubItems(), 0);

    // Not renamed, deleted or saved over through the link.
    d.fileMenuItemChosen (rowOf ("Linked"), CategorizedFileChooserSaver::renameItem);
    EXPECT_EQ (told.lastTitle(), "Rename") << "refused before any prompt";
    EXPECT_EQ (guitest::numModals(), 0);
    d.renameRow (rowOf ("Linked"), "Taken Over");
    d.deleteRow (rowOf ("Linked"));
    EXPECT_EQ (told.lastTitle(), "Delete");
    // Saving onto the link's name is refused and never reaches onSave; the link stays a link and
    // stays listed.
    d.setNameText ("Linked");
    d.saveClicked();
    EXPECT_EQ (told.lastTitle(), "Save");
    EXPECT_TRUE (saved.isEmpty());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (namesShown (d).contains ("Linked"));

    // Loading through it is reading only, and allowed.
    d.loadClicked();
    EXPECT_EQ (loaded, juce::StringArray { link.getFullPathName() });

    // Inside the linked folder: its documents are listed, nothing is written.
    select (linkedFolder);
    EXPECT_EQ (namesShown (d), juce::StringArray { "Far" });
    d.setNameText ("New");
    d.saveClicked();
    d.deleteRow (0);
    d.renameRow (0, "Moved");
    EXPECT_TRUE (saved.isEmpty());

    // Add, rename and remove on the linked folder's item all fail. The last alert is the
    // removal's, and the item and the link both stay.
    folderItem->addDirectoryNamed ("Inner");
    folderItem->renameDirectoryTo ("Renamed");
    folderItem->removeDirectoryConfirmed();
    EXPECT_EQ (told.lastTitle(), "Remove directory");
    EXPECT_TRUE (linkedFolder.isSymbolicLink());
    EXPECT_EQ (itemFor (linkedFolder), folderItem);

    EXPECT_EQ (treeSnapshot (root.getChildFile ("Outside")), outsideBefore);
    EXPECT_EQ (treeSnapshot (outsideFolder), outsideFolderBefore);

    // A link that stays inside the store is an ordinary row: deleting it removes
    // the link, not the document it names.
    select (user);
    told.told.clear();
    d.deleteRow (rowOf ("Alias"));
    EXPECT_TRUE (told.told.empty());
    EXPECT_FALSE (alias.isSymbolicLink());
    EXPECT_TRUE (mine.existsAsFile());
}

TEST_F (FileDialogContent, TheBackupsStayReadOnlyThroughEveryPath)
{
    const auto older = backup.getChildFile ("Older");
    const auto backupFile = document (backup, "Backup_2024", "<Pulsewright>backup</Pulsewright>");
    document (older, "Backup_2023");
    auto& d = build();
    revealBackups();
    const auto before = treeSnapshot (backup);

    // Both the backup folder and a folder inside it are read-only items.
    auto* backupItem = itemFor (backup);
    auto* olderItem = itemFor (older);
    ASSERT_NE (backupItem, nullptr);
    ASSERT_NE (olderItem, nullptr);
    EXPECT_TRUE (backupItem->readOnly);
    EXPECT_TRUE (olderItem->readOnly) << "folders inside the backups are read-only too";

    // Each folder step is called directly, bypassing the empty menu, and each must change nothing.
    for (auto* item : { backupItem, olderItem })
    {
        EXPECT_EQ (item->createFolderMenu().getNumItems(), 0);
        item->folderMenuItemChosen (FileTreeViewItem::addDirectoryItem);
        item->addDirectoryNamed ("New");
        item->renameDirectoryTo ("Renamed");
        item->removeDirectoryConfirmed();
    }

    // For each backup folder: no file menu, no right-click menu, Save off even with a name, and
    // every file step called directly still changes nothing.
    for (auto* folder : { &backup, &older })
    {
        select (*folder);
        EXPECT_EQ (d.createFileMenu().getNumItems(), 0);
        d.cellClicked (0, 1, rightClickOn (d.getFileTable()));
        EXPECT_EQ (guitest::numModals(), 0) << "no menu";

        d.setNameText ("New");
        EXPECT_FALSE (d.getSaveButton().isEnabled());
        d.saveClicked();
        d.fileMenuItemChosen (0, CategorizedFileChooserSaver::deleteItem);
        d.fileMenuItemChosen (0, CategorizedFileChooserSaver::renameItem);
        d.deleteRow (0);
        d.renameRow (0, "Renamed");
    }

    EXPECT_TRUE (saved.isEmpty());
    EXPECT_EQ (treeSnapshot (backup), before);
    EXPECT_EQ (guitest::numModals(), 0);

    // Reading a backup is what the folder is for.
    select (backup);
    d.setNameText ("Backup_2024");
    d.loadClicked();
    EXPECT_EQ (loaded, juce::StringArray { backupFile.getFullPathName() });
}

//==============================================================================
TEST_F (FileDialogContent, TheBackupFolderAppearsOnceOnTheFifthLowerCaseB)
{
    auto& d = build();
    auto& view = d.getDirectoryView();
    EXPECT_FALSE (backup.exists());

    // Each of the first four b presses returns false, passing the key on to other handlers while
    // counting it.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (view.keyPressed (typed ('b'), &view)) << "the key goes on to others";

    // Shift-B has text 'B', the next press has key code 'b' but no text character, and 'x' is a
    // different key. None of the three is counted, and none resets the count, which stays 4.
    EXPECT_FALSE (view.keyPressed (typed ('B', juce::ModifierKeys::shiftModifier), &view));
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('b', {}, 0), &view)) << "the key code alone does not count";
    EXPECT_FALSE (view.keyPressed (typed ('x'), &view));
    EXPECT_EQ (view.getBackupKeyCount(), 4);
    EXPECT_EQ (view.getNumTopLevelItems(), 1);

    // The fifth counted b adds the backups as top-level item 1 and makes the folder, which did not
    // exist before.
    view.keyPressed (typed ('b'), &view);
    ASSERT_EQ (view.getNumTopLevelItems(), 2);
    auto* item = view.getTopLevelItem (1);
    EXPECT_EQ (item->getShownName(), "Backup(Readonly)");
    EXPECT_EQ (item->directory, backup);
    EXPECT_TRUE (item->readOnly);
    EXPECT_TRUE (backup.isDirectory()) << "made when it was missing";

    // Twenty more presses add nothing more.
    for (int i = 0; i < 20; ++i)
        view.keyPressed (typed ('b'), &view);
    EXPECT_EQ (view.getNumTopLevelItems(), 2) << "added once in the dialog's life";
}

TEST_F (FileDialogContent, FolderItemsShowTheirNameAndTheMenuOfTheirLevel)
{
    const auto set = user.getChildFile ("Live.2023");
    set.getChildFile ("Takes").createDirectory();
    user.getChildFile (".hidden").createDirectory();
    backup.getChildFile ("Older").createDirectory();
    build();
    revealBackups();

    // "Live.2023" shows "Live", while ".hidden", whose only dot starts the name, shows in full.
    EXPECT_EQ (itemFor (set)->getShownName(), "Live") << "the part from the last dot is not shown";
    EXPECT_EQ (itemFor (user.getChildFile (".hidden"))->getShownName(), ".hidden");
    // A folder with a sub-folder may have sub-items; an empty folder reports none.
    EXPECT_TRUE (itemFor (set)->mightContainSubItems());
    EXPECT_FALSE (itemFor (set.getChildFile ("Takes"))->mightContainSubItems());

    // User Data offers only "Add directory". Folders below it offer all three items. The backup
    // items offer none.
    const juce::StringArray full { "Add directory", "Remove directory", "Rename" };
    EXPECT_EQ (menuTexts (itemFor (user)->createFolderMenu()), juce::StringArray { "Add directory" });
    EXPECT_EQ (menuTexts (itemFor (set)->createFolderMenu()), full);
    EXPECT_EQ (menuTexts (itemFor (set.getChildFile ("Takes"))->createFolderMenu()), full);
    EXPECT_TRUE (menuTexts (itemFor (backup)->createFolderMenu()).isEmpty());
    EXPECT_TRUE (menuTexts (itemFor (backup.getChildFile ("Older"))->createFolderMenu()).isEmpty());

    // The top-level items are never removed or renamed, whatever asks.
    itemFor (user)->removeDirectoryConfirmed();
    itemFor (user)->renameDirectoryTo ("Elsewhere");
    EXPECT_TRUE (user.isDirectory());
    EXPECT_EQ (itemFor (user)->directory, user);

    // The item's own painting: white text.
    juce::Image image (juce::Image::ARGB, 120, 20, true);
    {
        juce::Graphics g (image);
        itemFor (set)->paintItem (g, 120, 20);
    }
    EXPECT_GT (guitest::countPixels (image, image.getBounds(), juce::Colours::white, 40), 10);
}

TEST_F (FileDialogContent, AddingAFolderMakesSelectsAndListsIt)
{
    document (user, "Top");
    const auto set = user.getChildFile ("Set");
    set.createDirectory();
    auto& d = build();
    auto* setItem = itemFor (set);

    // After adding, the new folder is made, selected, and its parent and User Data are open. The
    // dialog lists the new folder, which is empty (0 rows).
    setItem->addDirectoryNamed ("New Directory");
    const auto made = set.getChildFile ("New Directory");
    EXPECT_TRUE (made.isDirectory());
    auto* madeItem = itemFor (made);
    ASSERT_NE (madeItem, nullptr);
    EXPECT_EQ (madeItem->getParentItem(), setItem);
    EXPECT_TRUE (madeItem->isSelected());
    EXPECT_TRUE (setItem->isOpen());
    EXPECT_TRUE (itemFor (user)->isOpen());
    EXPECT_EQ (d.getCurrentDirectory(), made);
    EXPECT_EQ (d.getNumRows(), 0);

    // The same name again, or blanks: nothing happens.
    setItem->addDirectoryNamed ("New Directory");
    setItem->addDirectoryNamed ("  ");
    EXPECT_EQ (setItem->getNumSubItems(), 1);
    EXPECT_TRUE (told.told.empty());

    // Names are taken as typed.
    itemFor (user)->addDirectoryNamed (" Spaced ");
    EXPECT_TRUE (user.getChildFile (" Spaced ").isDirectory());
}

TEST_F (FileDialogContent, RemovingAFolderCountsItsDocumentsAndSelectsItsParent)
{
    document (user, "Top");
    const auto set = user.getChildFile ("Set");
    document (set, "One");
    document (set, "Two");
    document (set.getChildFile ("Inner"), "Three");
    set.getChildFile ("Inner").getChildFile ("notes.txt").create();
    user.getChildFile ("Empty").createDirectory();
    document (user.getChildFile ("Single"), "Only");
    auto& d = build();

    // The count covers documents at any depth: Set holds One, Two and Inner/Three, making 3, while
    // notes.txt is not counted. One document gives the singular "document", and an empty folder
    // gets no count line.
    const juce::String question ("Are you sure to remove this directory ? Containing files are also removed.");
    EXPECT_EQ (itemFor (set)->getRemoveMessage(), question + "\nIt holds 3 documents.");
    EXPECT_EQ (itemFor (user.getChildFile ("Single"))->getRemoveMessage(), question + "\nIt holds 1 document.");
    EXPECT_EQ (itemFor (user.getChildFile ("Empty"))->getRemoveMessage(), question);

    select (set.getChildFile ("Inner"));
    EXPECT_EQ (namesShown (d), juce::StringArray { "Three" });

    // The selected folder's parent is selected when it goes.
    itemFor (set.getChildFile ("Inner"))->removeDirectoryConfirmed();
    EXPECT_FALSE (set.getChildFile ("Inner").exists());
    EXPECT_EQ (itemFor (set.getChildFile ("Inner")), nullptr);
    EXPECT_TRUE (itemFor (set)->isSelected());
    EXPECT_EQ (d.getCurrentDirectory(), set);

    // Removing Set, now holding One and Two, selects User Data, where only "Top" is listed. No
    // alert was raised because the confirmation is skipped here.
    itemFor (set)->removeDirectoryConfirmed();
    EXPECT_FALSE (set.exists());
    EXPECT_EQ (d.getCurrentDirectory(), user);
    EXPECT_EQ (namesShown (d), juce::StringArray { "Top" });
    EXPECT_TRUE (told.told.empty());
}

TEST_F (FileDialogContent, RenamingAFolderReadsItsItemsAgainAndTheListFollows)
{
    const auto set = user.getChildFile ("Set");
    document (set.getChildFile ("Inner"), "Deep");
    set.getChildFile ("Inner").getChildFile ("Deeper").createDirectory();
    user.getChildFile ("Other").createDirectory();
    auto& d = build();
    auto* setItem = itemFor (set);

    select (set.getChildFile ("Inner"));
    d.setSelectionByName ("Deep");

    // To its own name, or onto an existing folder: nothing changes.
    setItem->renameDirectoryTo ("Set");
    EXPECT_TRUE (told.told.empty());
    setItem->renameDirectoryTo ("Other");
    EXPECT_EQ (told.lastTitle(), "Rename");
    EXPECT_TRUE (set.getChildFile ("Inner").getChildFile ("Deep.sng").existsAsFile());
    EXPECT_EQ (setItem->directory, set);

    // The rename moves the whole tree under "Gig" and points the item at the new path.
    setItem->renameDirectoryTo ("Gig");
    const auto gig = user.getChildFile ("Gig");
    EXPECT_FALSE (set.exists());
    EXPECT_TRUE (gig.getChildFile ("Inner").getChildFile ("Deep.sng").existsAsFile());
    EXPECT_EQ (setItem->directory, gig);

    // The items below point below the new name...
    ASSERT_EQ (setItem->getNumSubItems(), 1);
    // The item at each depth below now carries a path under Gig.
    auto* inner = dynamic_cast<FileTreeViewItem*> (setItem->getSubItem (0));
    EXPECT_EQ (inner->directory, gig.getChildFile ("Inner"));
    EXPECT_EQ (dynamic_cast<FileTreeViewItem*> (inner->getSubItem (0))->directory, gig.getChildFile ("Inner").getChildFile ("Deeper"));

    // ...and so does the list, with the folder still selected.
    EXPECT_EQ (d.getCurrentDirectory(), gig.getChildFile ("Inner"));
    EXPECT_EQ (d.getDirectoryView().getSelectedItem(), inner);
    EXPECT_EQ (namesShown (d), juce::StringArray { "Deep" });

    // Selecting any of them never makes the old folder again.
    inner->getSubItem (0)->setSelected (true, true);
    setItem->setSelected (true, true);
    d.saveClicked();
    EXPECT_FALSE (set.exists());
}

//==============================================================================
// Links that someone else puts in place while the dialog works: between its last
// check and the step itself (the race window the file steps open for tests).

namespace fdcontent
{
    // Runs `swap` once, when the step reaches `at`; removed with the scope.
    struct SwapInAt
    {
        // Installs a hook that the file steps call with each path they reach just before acting.
        // The shared done flag lets the swap run on the first match only, even if the stored
        // function is copied. The destructor installs an empty function in its place.
        SwapInAt (const juce::File& at, std::function<void()> swap)
        {
            linksafe::setRaceWindowForTests ([at, swap, done = std::make_shared<bool> (false)] (const juce::File& path)
            {
                if (path == at && ! *done)
                {
                    *done = true;
                    swap();
                }
            });
        }

        ~SwapInAt() { linksafe::setRaceWindowForTests ({}); }
    };

    // An absolute target with no overwrite; false when the link cannot be made, which the callers
    // assert.
    bool makeLink (const juce::File& link, const juce::File& target)
    {
        return juce::File::createSymbolicLink (link, target.getFullPathName(), false);
    }
}

// Set holds documents at three depths and two links to Outside. Removal must take away the links,
// not what they lead to, even when Inner itself is swapped for a link while the removal runs.
TEST_F (FileDialogContent, ARemovalRemovesLinksAsLinksAlsoOneSwappedInForAFolder)
{
    const auto outside = root.getChildFile ("Outside");
    document (outside, "Theirs", "<Pulsewright>theirs</Pulsewright>");
    document (outside.getChildFile ("Deeper"), "Deep", "<Pulsewright>deep</Pulsewright>");
    const auto outsideBefore = treeSnapshot (outside);

    const auto set = user.getChildFile ("Set");
    document (set, "One");
    document (set.getChildFile ("Inner"), "Two");
    document (set.getChildFile ("Inner").getChildFile ("Innermost"), "Three");
    ASSERT_TRUE (makeLink (set.getChildFile ("Linked"), outside));
    ASSERT_TRUE (makeLink (set.getChildFile ("Inner").getChildFile ("Also linked"), outside));
    auto& d = build();
    // The dialog is built only so the tree items exist for itemFor.
    juce::ignoreUnused (d);

    // Right before the removal enters "Inner", it is moved away and a link to the
    // outside folder takes its name.
    const auto movedAway = root.getChildFile ("Moved away");
    // Just before the removal enters Inner, the real Inner is moved out of the store and a link to
    // Outside takes its name.
    SwapInAt swap (set.getChildFile ("Inner"), [&]
    {
        ASSERT_TRUE (set.getChildFile ("Inner").moveFileTo (movedAway));
        ASSERT_TRUE (makeLink (set.getChildFile ("Inner"), outside));
    });

    itemFor (set)->removeDirectoryConfirmed();

    // Set is gone as a folder and leaves no link, no alert was raised, Outside is unchanged, and
    // the moved folder keeps its document.
    EXPECT_FALSE (set.exists() || set.isSymbolicLink());
    EXPECT_TRUE (told.told.empty()) << told.lastMessage();
    EXPECT_EQ (treeSnapshot (outside), outsideBefore) << "nothing outside was removed";
    EXPECT_TRUE (movedAway.getChildFile ("Two.sng").existsAsFile()) << "what was moved out of reach stays";
}

TEST_F (FileDialogContent, ARenameNeverWritesThroughALinkThatTakesTheNewNameMeanwhile)
{
    const auto outside = root.getChildFile ("Outside");
    const auto theirs = document (outside, "Theirs", "<Pulsewright>theirs</Pulsewright>");
    const auto outsideBefore = treeSnapshot (outside);

    const auto song = document (user, "Song", "<Pulsewright>the music</Pulsewright>");
    const auto set = user.getChildFile ("Set");
    document (set.getChildFile ("Inner"), "Take", "<Pulsewright>take</Pulsewright>");
    auto& d = build();
    d.sortOrderChanged (CategorizedFileChooserSaver::titleColumn, true);

    struct Case
    {
        const char* what;
        juce::File swappedAt;            // where the link appears
        juce::File linkTo;
        std::function<void()> rename;
        juce::File original;             // what must still be there afterwards
    };

    // Three points where a link appears in the middle of a rename: at a document's new name, at a
    // folder's new name, and at a file inside the folder's copy. In each, the rename must be
    // refused with the original left in place.
    const Case cases[] = {
        { "a document's new name becomes a link to an outside file",
          user.getChildFile ("Renamed.sng"), theirs,
          [&] { d.renameRow (rowOf ("Song"), "Renamed"); }, song },
        { "a folder's new name becomes a link to an outside folder",
          user.getChildFile ("Gig"), outside,
          [&] { itemFor (set)->renameDirectoryTo ("Gig"); }, set.getChildFile ("Inner").getChildFile ("Take.sng") },
        { "a file inside the folder's copy becomes a link to an outside file",
          user.getChildFile ("Tour").getChildFile ("Inner").getChildFile ("Take.sng"), theirs,
          [&] { itemFor (set)->renameDirectoryTo ("Tour"); }, set.getChildFile ("Inner").getChildFile ("Take.sng") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        told.told.clear();

        {
            SwapInAt swap (c.swappedAt, [&] { ASSERT_TRUE (makeLink (c.swappedAt, c.linkTo)); });
            c.rename();
        }

        EXPECT_EQ (treeSnapshot (outside), outsideBefore) << "nothing was written outside";
        EXPECT_TRUE (c.original.existsAsFile()) << "the original stays when the copy cannot be made";
        EXPECT_EQ (told.lastTitle(), "Rename");
        EXPECT_TRUE (told.lastMessage().contains ("could not be renamed")) << told.lastMessage();

        // Removes the link left at the swap point so the next case starts clean; deleteFile on a
        // link removes the link itself.
        c.swappedAt.deleteFile();
    }

    // The failed document rename left the row on its original path, the partly made "Tour" copy
    // was taken away again, and Set's item still points at Set.
    ASSERT_GE (rowOf ("Song"), 0);
    EXPECT_EQ (d.getEntries()[(size_t) rowOf ("Song")].fullPath, song.getFullPathName());
    EXPECT_FALSE (user.getChildFile ("Tour").exists()) << "a folder copy that failed is taken away again";
    EXPECT_EQ (itemFor (set)->directory, set);
}

TEST_F (FileDialogContent, DeleteAndRenameNeverRemoveThroughAFolderSwappedForALink)
{
    const auto outside = root.getChildFile ("Outside");
    const auto theirs = document (outside, "Victim", "<Pulsewright>theirs</Pulsewright>");
    const auto sub = user.getChildFile ("sub");
    const auto away = user.getChildFile ("away");

    struct Case
    {
        const char* what;
        juce::File swappedAt;       // the step's last look before it acts
        std::function<void (CategorizedFileChooserSaver&)> step;
        const char* refusal;
    };

    // Delete is hooked at the document itself, and rename at the copy's new name. At each, sub is
    // moved away and replaced by a link to Outside just before the step acts.
    const Case cases[] = {
        { "Delete", sub.getChildFile ("Victim.sng"),
          [&] (CategorizedFileChooserSaver& d) { d.deleteRow (rowOf ("Victim")); }, "could not be deleted" },
        { "Rename, once the copy appears", sub.getChildFile ("Renamed.sng"),
          [&] (CategorizedFileChooserSaver& d) { d.renameRow (rowOf ("Victim"), "Renamed"); }, "could not be renamed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a fresh sub holding "Victim" and a fresh dialog, removing by raw
        // path whatever the previous case left.
        badnames::removeTree (sub.getFullPathName().toStdString());
        badnames::removeTree (away.getFullPathName().toStdString());
        document (sub, "Victim", "<Pulsewright>mine</Pulsewright>");
        told.told.clear();

        auto& d = build();
        select (sub);
        ASSERT_GE (rowOf ("Victim"), 0);

        // Right then `sub` is moved away and a link to the outside folder takes its name.
        auto reached = std::make_shared<bool> (false);
        {
            // reached is copied into the lambda, so the flag still tells after the hook is gone
            // that the step really passed the hooked path.
            SwapInAt swap (c.swappedAt, [&, reached]
            {
                *reached = true;
                ASSERT_TRUE (sub.moveFileTo (away));
                ASSERT_TRUE (makeLink (sub, outside));
            });

            c.step (d);
        }

        // Outside keeps its single document unchanged. The original sits in "away" and no renamed
        // copy is left there; the refusal names the step.
        EXPECT_TRUE (*reached) << "the step looks once more right before it acts";
        EXPECT_EQ (theirs.loadFileAsString(), "<Pulsewright>theirs</Pulsewright>") << "the outside document stays";
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFiles), 1) << "and nothing joins it";
        EXPECT_TRUE (away.getChildFile ("Victim.sng").existsAsFile()) << "the original stays where it went";
        EXPECT_FALSE (away.getChildFile ("Renamed.sng").exists()) << "a copy made for a rename goes again";
        EXPECT_TRUE (told.lastMessage().contains (c.refusal)) << told.lastMessage();

        // Removes the link left at sub before the next case.
        sub.deleteFile();
    }
}

TEST_F (FileDialogContent, AFolderThatTurnedIntoALinkOrWentIsNeverMadeAgainFromTheTree)
{
    const auto outside = root.getChildFile ("Outside");
    outside.createDirectory();
    const auto sub = user.getChildFile ("sub");
    const auto deeper = sub.getChildFile ("deep").getChildFile ("deeper");
    const auto gone = user.getChildFile ("gone");
    ASSERT_TRUE (deeper.createDirectory() && gone.createDirectory());

    // A place that looks the same below: only where a folder lies tells it apart.
    const auto set = user.getChildFile ("Set");
    const auto lookalike = root.getChildFile ("Lookalike");
    ASSERT_TRUE (set.getChildFile ("Inner").createDirectory());
    document (lookalike.getChildFile ("Inner"), "Theirs", "<Pulsewright>theirs</Pulsewright>");

    struct Case
    {
        const char* what;
        juce::File selected;
        std::function<void()> change;       // after the tree was read
    };

    // Each case changes the disk after the tree was read. Then the stale item is selected and the
    // dialog must not write through it or list a different place under its name.
    const Case cases[] = {
        { "a folder above became a link to an outside folder", deeper, [&]
          {
              ASSERT_TRUE (sub.moveFileTo (root.getChildFile ("away")));
              ASSERT_TRUE (makeLink (sub, outside));

              // Adding a folder below the stale item is refused, with the reason.
              itemFor (sub.getChildFile ("deep"))->addDirectoryNamed ("New");
              EXPECT_EQ (told.lastTitle(), "Add directory");
              EXPECT_TRUE (told.lastMessage().contains ("outside")) << told.lastMessage();
          } },
        { "the folder was removed", gone, [&] { ASSERT_TRUE (gone.deleteRecursively()); } },
        { "a folder above became a link to a place with the same sub-folders", set.getChildFile ("Inner"), [&]
          {
              ASSERT_TRUE (set.moveFileTo (root.getChildFile ("Set away")));
              ASSERT_TRUE (makeLink (set, lookalike));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& d = build();
        ASSERT_NE (itemFor (c.selected), nullptr);

        c.change();
        // Selection with sendNotification, so the dialog acts on it as on a user's choice.
        itemFor (c.selected)->setSelected (true, true, juce::sendNotification);

        // The tree is read anew, and the dialog stays in a folder that is there.
        EXPECT_TRUE (guitest::runUntil ([&] { return itemFor (c.selected) == nullptr; })) << "the tree is read again";
        EXPECT_EQ (d.getCurrentDirectory(), user);
        EXPECT_EQ (d.getDirectoryView().getSelectedItem(), itemFor (user));
        EXPECT_TRUE (namesShown (d).isEmpty()) << "documents of another place are listed under the old name: "
                                               << namesShown (d).joinIntoString (", ");
    }

    // Outside is still empty, "gone" was not made again, and sub's item shows the link without
    // entering it.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing was made outside";
    EXPECT_FALSE (gone.exists()) << "a folder that went is not made again";
    ASSERT_NE (itemFor (sub), nullptr);
    EXPECT_EQ (itemFor (sub)->getNumSubItems(), 0) << "the link is shown, not entered";
}

TEST_F (FileDialogContent, UserDataOrTheBackupFolderThatWentIsNotMadeAgainFromTheTree)
{
    // The dialog makes "User Data" when it starts and the backup folder when the
    // backups are revealed, each only when it is missing; a tree read again after
    // either went shows it empty and leaves it gone.
    const auto sub = user.getChildFile ("Sub");

    struct Case
    {
        const char* what;
        juce::File gone;
        juce::File listedAfter;
    };

    // User Data gone leaves the dialog on User Data's path. Backups gone leaves it on Sub, the
    // folder it listed before.
    const Case cases[] = {
        { "User Data", user, user },
        { "the backup folder", backup, sub },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // document makes any missing parents, so in the second case this also brings back the User
        // Data removed by the first.
        document (sub, "Song");
        document (backup.getChildFile ("Older"), "Backup_2023");
        auto& d = build();
        revealBackups();
        select (sub);
        ASSERT_EQ (d.getCurrentDirectory(), sub);

        // The folder goes from disk and then its item is selected, as if the user clicked it
        // afterwards.
        ASSERT_TRUE (c.gone.deleteRecursively());
        itemFor (c.gone)->setSelected (true, true, juce::sendNotification);

        // The tree is read anew, leaving the item with no sub-items and the folder still missing.
        EXPECT_TRUE (guitest::runUntil ([&] { return itemFor (c.gone)->getNumSubItems() == 0; }))
            << "the tree is read again";
        EXPECT_FALSE (c.gone.exists() || c.gone.isSymbolicLink()) << c.what << " that went is made again from the tree";
        EXPECT_EQ (d.getCurrentDirectory().getFullPathName(), c.listedAfter.getFullPathName());
        EXPECT_EQ (d.getDirectoryView().getSelectedItem(), itemFor (c.listedAfter));
    }

    // With User Data deleted, building a dialog makes it again. The backup folder is made only
    // once the fifth b reveals it.
    ASSERT_TRUE (user.deleteRecursively());
    build();
    EXPECT_TRUE (user.isDirectory()) << "a dialog that starts makes User Data";
    EXPECT_FALSE (backup.exists());
    revealBackups();
    EXPECT_TRUE (backup.isDirectory()) << "revealing the backups makes their folder";
}

TEST_F (FileDialogContent, NamesThatAreNotTextAreNeitherListedNorCountedNorInTheTree)
{
    // Removed by name bytes whatever happens here: the fixture's own removal
    // lists through the framework.
    struct RawCleanUp { juce::File folder; ~RawCleanUp() { badnames::removeTree (folder.getFullPathName().toStdString()); } } cleanUp { root };

    const auto set = user.getChildFile ("Set");
    set.createDirectory();
    juce::StringArray expected;

    // Each kind is written both in User Data and in Set. A kind marked usable is expected in the
    // list as its UTF-8 text minus its last four characters.
    for (const auto& name : badnames::kinds())
    {
        ASSERT_TRUE (badnames::writeFile (badnames::join (user.getFullPathName().toStdString(), name.bytes), documentText.toStdString())) << name.what;
        ASSERT_TRUE (badnames::writeFile (badnames::join (set.getFullPathName().toStdString(), name.bytes), documentText.toStdString())) << name.what;

        if (name.usable)
            expected.add (juce::String::fromUTF8 (name.bytes.data(), (int) name.bytes.size()).dropLastCharacters (4));
    }

    // Two folders whose names are raw bytes, one holding a document; neither may appear in the
    // tree, and that document is not counted.
    ASSERT_TRUE (badnames::makeFolder (badnames::join (user.getFullPathName().toStdString(), "Folder\xe9")));
    ASSERT_TRUE (badnames::makeFolder (badnames::join (user.getFullPathName().toStdString(), "B\xc1\xa1nd")));
    ASSERT_TRUE (badnames::writeFile (badnames::join (user.getFullPathName().toStdString(), "Folder\xe9/Inside.sng"), documentText.toStdString()));

    auto& d = build();
    d.sortOrderChanged (CategorizedFileChooserSaver::titleColumn, true);

    // Both lists are sorted, case-sensitively, so only which names are shown matters, not the
    // table's order.
    auto shown = namesShown (d);
    shown.sort (false);
    expected.sort (false);
    EXPECT_EQ (shown, expected);

    auto* userItem = itemFor (user);
    ASSERT_NE (userItem, nullptr);
    ASSERT_EQ (userItem->getNumSubItems(), 1) << "only \"Set\" is a folder with a name that is text";
    EXPECT_EQ (dynamic_cast<FileTreeViewItem*> (userItem->getSubItem (0))->directory, set);

    // Set holds one document per usable kind, and User Data holds its own plus Set's. For example,
    // 3 usable kinds give 3 and 6. The document in the raw-named folder adds nothing.
    const auto usable = (int) expected.size();
    EXPECT_EQ (documentfolders::countDocuments (set), usable);
    EXPECT_EQ (documentfolders::countDocuments (user), 2 * usable);
    EXPECT_TRUE (itemFor (set)->getRemoveMessage().contains ("It holds " + juce::String (usable) + " documents."));

    // Removing the folder removes the names that are not text too.
    itemFor (set)->removeDirectoryConfirmed();
    EXPECT_FALSE (set.exists());
    EXPECT_TRUE (told.told.empty()) << told.lastMessage();
}

TEST_F (FileDialogContent, ListedDocumentsLoadWhateverTheirNamesHold)
{
    auto& d = build();

    for (const auto& name : badnames::kinds())
    {
        if (! name.usable)
            continue;

        SCOPED_TRACE (name.what);
        ASSERT_TRUE (badnames::writeFile (badnames::join (user.getFullPathName().toStdString(), name.bytes), documentText.toStdString()));
        const auto shown = juce::String::fromUTF8 (name.bytes.data(), (int) name.bytes.size()).dropLastCharacters (4);

        // The file was written after the dialog was built, so the listing is read again before its
        // row is selected.
        d.refreshListing();
        loaded.clear();
        told.told.clear();
        d.getFileTable().selectRow (rowOf (shown));
        d.loadClicked();

        // The path handed over must match the raw bytes of the name on disk, not a re-encoded form
        // of the shown text.
        ASSERT_EQ (loaded.size(), 1) << told.lastMessage();
        EXPECT_EQ (loaded[0].toStdString(), badnames::join (user.getFullPathName().toStdString(), name.bytes));
        EXPECT_TRUE (told.told.empty());
    }
}

//==============================================================================
// The prompts and menus as windows on the display.

TEST_F (FileDialogContent, PromptsAskForTheNameAndOnlyOkActs)
{
    // Skips the test when there is no display, since these prompts are real windows.
    GUI_TEST_REQUIRES_DISPLAY();
    const auto song = document (user, "Song A");
    const auto live = user.getChildFile ("Live.2023");
    document (live, "Take");
    auto& d = build();

    // Finds the open AlertWindow with this title, or null.
    auto prompt = [] (const juce::String& title) { return guitest::findModal<juce::AlertWindow> (title); };

    // The file's rename prompt, filled with the row's name.
    d.fileMenuItemChosen (rowOf ("Song A"), CategorizedFileChooserSaver::renameItem);
    auto* rename = prompt ("Rename");
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (promptMessage (*rename), "Input new name");
    ASSERT_NE (rename->getTextEditor ("File name"), nullptr);
    EXPECT_EQ (rename->getTextEditor ("File name")->getText(), "Song A");
    EXPECT_EQ (rename->getNumButtons(), 2);

    // Escape answers "Cancel".
    rename->getTextEditor ("File name")->setText ("Escaped");
    // Escape sent to the prompt closes it as "Cancel", so the typed "Escaped" is dropped and the
    // document stays.
    static_cast<juce::Component*> (rename)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (guitest::runUntil ([] { return guitest::numModals() == 0; }));
    EXPECT_TRUE (song.existsAsFile());

    // A second prompt; "OK" with "Song B" renames the file.
    d.fileMenuItemChosen (rowOf ("Song A"), CategorizedFileChooserSaver::renameItem);
    prompt ("Rename")->getTextEditor ("File name")->setText ("Song B");
    ASSERT_TRUE (guitest::answerAlert ("OK"));
    ASSERT_TRUE (guitest::runUntil ([] { return guitest::numModals() == 0; }));
    EXPECT_TRUE (user.getChildFile ("Song B.sng").existsAsFile());
    EXPECT_FALSE (song.exists());

    // "Add directory" offers "New Directory".
    itemFor (user)->folderMenuItemChosen (FileTreeViewItem::addDirectoryItem);
    auto* add = prompt ("Add directory");
    ASSERT_NE (add, nullptr);
    EXPECT_EQ (promptMessage (*add), "Input directory name");
    EXPECT_EQ (add->getTextEditor ("Directory name")->getText(), "New Directory");
    ASSERT_TRUE (guitest::answerAlert ("OK"));
    ASSERT_TRUE (guitest::runUntil ([] { return guitest::numModals() == 0; }));
    EXPECT_TRUE (user.getChildFile ("New Directory").isDirectory());

    // The folder's rename prompt holds its whole name: "OK" on it changes nothing.
    itemFor (live)->folderMenuItemChosen (FileTreeViewItem::renameDirectoryItem);
    auto* renameFolder = prompt ("Rename");
    ASSERT_NE (renameFolder, nullptr);
    EXPECT_EQ (promptMessage (*renameFolder), "Input new directory name");
    EXPECT_EQ (renameFolder->getTextEditor ("Directory name")->getText(), "Live.2023");
    ASSERT_TRUE (guitest::answerAlert ("OK"));
    ASSERT_TRUE (guitest::runUntil ([] { return guitest::numModals() == 0; }));
    EXPECT_TRUE (live.getChildFile ("Take.sng").existsAsFile());

    // Removing asks, saying what it holds; "Cancel" keeps it, "OK" removes it.
    for (auto answer : { "Cancel", "OK" })
    {
        itemFor (live)->folderMenuItemChosen (FileTreeViewItem::removeDirectoryItem);
        auto* confirm = prompt ("Confirmation");
        ASSERT_NE (confirm, nullptr);
        EXPECT_TRUE (promptMessage (*confirm).endsWith ("It holds 1 document."));
        EXPECT_EQ (confirm->getTextEditor ("Directory name"), nullptr);
        ASSERT_TRUE (guitest::answerAlert (answer));
        ASSERT_TRUE (guitest::runUntil ([] { return guitest::numModals() == 0; }));
        EXPECT_EQ (live.exists(), juce::String (answer) == "Cancel");
    }

    // Everything went through the prompt windows; the presenter was told nothing.
    EXPECT_TRUE (told.told.empty());
}

TEST_F (FileDialogContent, RightClicksOpenMenusWhereTheyCanActAndKeysInTheEditorsDoNotCount)
{
    GUI_TEST_REQUIRES_DISPLAY();
    document (user, "Song A");
    user.getChildFile ("Set").createDirectory();
    auto& d = build();
    // The dialog sits in a real window so menus can open and keys can reach the focused component.
    guitest::TestWindow window (d);
    revealBackups();

    // Clicks, waits 30 message rounds, notes whether any modal opened, then dismisses menus and
    // modals so the next check starts with none.
    auto menuOpened = [] (const std::function<void()>& click)
    {
        click();
        guitest::pumpMessages (30);
        const bool opened = guitest::numModals() > 0;
        juce::PopupMenu::dismissAllActiveMenus();
        guitest::dismissAllModals();
        return opened;
    };

    // A right click on User Data opens its folder menu, while a left click only selects. The
    // backup item, which has no menu items, opens nothing.
    EXPECT_TRUE (menuOpened ([&] { itemFor (user)->itemClicked (rightClickOn (d.getDirectoryView())); }));
    EXPECT_FALSE (menuOpened ([&] { itemFor (user)->itemClicked (guitest::mouseAt (d.getDirectoryView(), 5, 5)); }))
        << "a left click only selects";
    EXPECT_FALSE (menuOpened ([&] { itemFor (backup)->itemClicked (rightClickOn (d.getDirectoryView())); }));

    select (user);
    EXPECT_TRUE (menuOpened ([&] { d.cellClicked (0, 1, rightClickOn (d.getFileTable())); }));
    select (backup);
    EXPECT_FALSE (menuOpened ([&] { d.cellClicked (0, 1, rightClickOn (d.getFileTable())); }));

    // Typing b into the name editor or the table never reaches the tree.
    auto& view = d.getDirectoryView();
    const auto counted = view.getBackupKeyCount();

    // Typed into the name editor, the five b keys become its text and none reaches the tree's
    // count.
    ASSERT_TRUE (window.focus (d.getNameEditor()));
    for (int i = 0; i < 5; ++i)
        window.press (typed ('b'));
    EXPECT_EQ (d.getNameText(), "bbbbb");

    ASSERT_TRUE (window.focus (d.getFileTable()));
    for (int i = 0; i < 5; ++i)
        window.press (typed ('b'));
    EXPECT_EQ (view.getBackupKeyCount(), counted);

    // In the tree they count.
    ASSERT_TRUE (window.focus (view.getTreeView()));
    window.press (typed ('b'));
    EXPECT_EQ (view.getBackupKeyCount(), counted + 1);
}

//==============================================================================
TEST (Pictures, FileDialogWithDocumentsAndFolders)
{
    // The dialog as the document shows it: its look, a few documents with their
    // dates, folders below "User Data", and once with the backups shown and chosen.
    const auto root = testsupport::getTestHome().getChildFile ("dialog-picture");
    // A fixed folder under the test home, removed before the pictures are made and again at the
    // end.
    const auto user = root.getChildFile (USER_SEQUENCE_DIR_NAME), backup = root.getChildFile (BACKUP_DIR_NAME);
    root.deleteRecursively();

    const auto base = juce::Time (2024, 2, 14, 9, 7, 0, 0, true);
    int index = 0;

    // Each file is 26.5 hours newer than the one before: offsets 0, 26.5, 53, 79.5 and 106 hours,
    // so the dates column shows distinct values.
    for (auto name : { "Bassline sketch", "Chorus idea", "Drum Groove 03", "Verse with a rather long title that does not fit", "Intro" })
    {
        auto file = user.getChildFile (juce::String (name) + APP_EXTENSION);
        file.create();
        file.replaceWithText (documentText);
        file.setLastModificationTime (base + juce::RelativeTime::hours (26.5 * index++));
    }

    // "Live Set/Takes" makes "Live Set" too, so "Live Set" gets two sub-folders and "Remixes.2023"
    // shows as "Remixes".
    for (auto folder : { "Live Set/Takes", "Live Set/Rehearsal", "Sketches", "Remixes.2023" })
        user.getChildFile (folder).createDirectory();

    for (auto name : { "Backup_20240301_101500", "Backup_20240302_181200" })
    {
        auto file = backup.getChildFile (juce::String (name) + APP_EXTENSION);
        file.create();
        file.replaceWithText (documentText);
    }

    {
        RootTagGlancer glancer;
        TempelloDefaultLaF look;
        CategorizedFileChooserSaver dialog (glancer, user, backup);
        // The look is set before the first layout; it is cleared again below so the dialog holds
        // no pointer to it when the scope ends.
        dialog.setLookAndFeel (&look);
        guitest::pumpMessages();   // the first sort, by title

        auto& view = dialog.getDirectoryView();
        view.getTopLevelItem (0)->setOpen (true);
        // User Data and then "Live Set" are opened, so the picture shows the nested folders.
        view.findDirectory (user.getChildFile ("Live Set"), view.getTopLevelItem (0))->setOpen (true);
        dialog.setSelectionByName ("Chorus idea");
        guitest::pumpMessages();   // the tree lays its items out a moment later

        const auto image = guitest::render (dialog, "file_dialog_documents");

        const auto table = dialog.getFileTable().getBounds();
        // The row's rectangle within the table, moved by the table's position into the dialog's
        // coordinates, where the image was rendered.
        const auto selectedRow = dialog.getFileTable().getRowPosition (dialog.getSelectedRow(), true)
                                     .translated (table.getX(), table.getY());
        // More than 400 pixels within 2 of this colour must lie in the selected row.
        EXPECT_GT (guitest::countPixels (image, selectedRow, juce::Colour (0xFF60787F), 2), 400)
            << "the selected row in its colour";
        EXPECT_GT (guitest::countPixels (image, dialog.getDirectoryView().getBounds(), juce::Colours::white, 60), 150)
            << "folder names in white";
        // The table's top 30 pixels are left out, and more than 300 near-white pixels must remain
        // for the row texts.
        EXPECT_GT (guitest::countPixels (image, table.withTrimmedTop (30), juce::Colours::white, 60), 300)
            << "the rows' texts";
        EXPECT_EQ (dialog.getNameText(), "Chorus idea");
        EXPECT_TRUE (dialog.getSaveButton().isEnabled());

        // The backups, revealed and chosen: "Save" cannot be pressed there.
        for (int i = 0; i < 5; ++i)
            view.keyPressed (typed ('b'), &view);
        view.getTopLevelItem (1)->setSelected (true, true);
        dialog.setDialogType (SaveLoadDialogContent::SaveAndDiscard);
        dialog.setNameText ("Chorus idea");
        guitest::pumpMessages();

        const auto backups = guitest::render (dialog, "file_dialog_backups");
        EXPECT_EQ (dialog.getNumRows(), 2);
        // Although the name matches a listed document, Save stays off in the backups.
        EXPECT_FALSE (dialog.getSaveButton().isEnabled());
        EXPECT_GT (guitest::countPixels (backups, dialog.getDirectoryView().getBounds(), juce::Colours::white, 60), 150);

        // Cleared before the dialog and the look go at the end of this scope.
        dialog.setLookAndFeel (nullptr);
    }

    root.deleteRecursively();
}
