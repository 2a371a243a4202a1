/*
 * Builds the content of the File dialog: a folder tree on the left, a two-column table of the
 * current folder's documents, and a name editor with Save, Load or Discard buttons below it.
 * Selecting a folder in the tree reaches changeDirectory, which stores currentDirectory and calls
 * refreshListing; refreshListing lists the folder through listFile, sorts the rows by the header's
 * column and passes them to showListing, which replaces entries. The table reads entries through
 * the TableListBoxModel overrides, and a selected row copies its one-line name into the editor,
 * which decides whether Save is enabled. Each save, rename or delete is checked against the store
 * rule built from userDirectory and backupDirectory before it acts, and every refusal is shown
 * through refuse.
 */
#include "mainwindow/FileSaver.h"

#include "mainwindow/DocumentFolderRules.h"
#include "mainwindow/EditorRootLookup.h"
#include "model/AlertSeam.h"
#include "model/LinkSafeFiles.h"
#include "model/UserFolders.h"
#include "widgets/Palette.h"

#include <algorithm>

namespace
{
    constexpr int fileDialogWidth = 700, fileDialogHeight = 300;
    // Layout in pixels: the tree is 195 wide, the table starts at 200 so there is a 5-pixel gap,
    // the bottom row is 30 high, and each button gets an 80-wide slot with 5 pixels of margin on
    // each side.
    constexpr int treeWidth = 195, tableLeft = 200, bottomRowHeight = 30, buttonSlot = 80;

    // The framework's light blue darkened by 0.8.
    const juce::Colour selectedRowColour { 0xFF60787F };

    // By the platform's own rule: letter case counts where the file system
    // tells names apart by it.
    bool fileSaverSameFolder (const juce::File& a, const juce::File& b)
    {
        return a == b;
    }
}

//==============================================================================
CategorizedFileChooserSaver::CategorizedFileChooserSaver (const FileGlancer& glancerToUse)
    : CategorizedFileChooserSaver (glancerToUse,
                                   juce::File (getDefaultDirectory ("Pulsewright")).getChildFile (USER_SEQUENCE_DIR_NAME),
                                   juce::File (getDefaultDirectory ("Pulsewright")).getChildFile (BACKUP_DIR_NAME))
{
}

// currentDirectory starts at the user folder, so the first listing shows that folder's documents
// before the tree has reported any selection.
CategorizedFileChooserSaver::CategorizedFileChooserSaver (const FileGlancer& glancerToUse,
                                                          const juce::File& userFolder,
                                                          const juce::File& backupFolder)
    : glancer (glancerToUse),
      userDirectory (userFolder),
      backupDirectory (backupFolder),
      directoryView (*this),
      currentDirectory (userFolder)
{
    // Listed straight into entries without sorting; the rows are sorted when the header reports
    // the sort column set below.
    listFile (currentDirectory, entries, glancer);
    fileTable.setModel (this);
    fileTable.setOutlineThickness (0);
    fileTable.setMultipleSelectionEnabled (false);

    auto& header = fileTable.getHeader();
    // Both columns start 200 wide with a 30-pixel minimum; -1 leaves the maximum width unbounded.
    header.addColumn ("Title", titleColumn, 200, 30, -1, juce::TableHeaderComponent::defaultFlags);
    header.addColumn ("Last Modifed", lastModifiedColumn, 200, 30, -1, juce::TableHeaderComponent::defaultFlags);
    // The header reports this asynchronously: the rows are sorted by name shortly after.
    header.setSortColumnId (titleColumn, true);

    // Each edit of the name decides again whether Save may be pressed.
    fileNameEditor.onTextChange = [this] { updateSaveButton(); };
    // The editor starts empty, so Save stays off until a name is typed or a row is selected.
    saveButton.setEnabled (false);
    saveButton.onClick = [this] { saveClicked(); };
    loadButton.onClick = [this] { loadClicked(); };
    discardButton.onClick = [this] { discardClicked(); };

    setSize (fileDialogWidth, fileDialogHeight);

    addAndMakeVisible (directoryView);
    addAndMakeVisible (fileTable);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    // Discard is added hidden; setDialogType shows it only for SaveAndDiscard.
    addChildComponent (discardButton);
    addAndMakeVisible (fileNameEditor);

    // The layout depends on dialogType, so the type is set before the first resized lays out the
    // bottom row.
    dialogType = SaveAndLoad;
    resized();
}

CategorizedFileChooserSaver::~CategorizedFileChooserSaver()
{
    // Detaching the model first stops the table, which is destroyed after this body runs, from
    // calling back into this object while it is being torn down.
    fileTable.setModel (nullptr);
}

//==============================================================================
void CategorizedFileChooserSaver::listFile (const juce::File& directory, std::vector<Entry>& out,
                                            const FileGlancer& glancerToAsk)
{
    // out is emptied first so that a folder that lists nothing leaves no old rows behind; the
    // reserve only avoids early reallocations.
    out.clear();
    out.reserve (100);

    // Nothing is made here: a folder that has gone lists nothing. Names that are
    // no usable text are not listed at all.
    for (const auto& entry : linksafe::entriesOf (directory))
    {
        if (! entry.isFile)
            continue;

        const auto file = linksafe::entryFile (directory, entry.name);

        // The comparison is exact, so a file whose extension differs only in letter case is not
        // listed.
        if (file.getFileExtension() != APP_EXTENSION)
            continue;

        const auto path = file.getFullPathName();

        // The glancer decides last; a file it rejects is skipped without any message.
        if (glancerToAsk.glanceFile (path))
            out.push_back ({ path, file.getFileNameWithoutExtension(), entry.modifiedMs });
    }
}

// Column ids other than the two known ones leave the rows untouched, which covers a header that
// has no sort column yet (id 0).
void CategorizedFileChooserSaver::sortEntries (std::vector<Entry>& rows, int column, bool forwards)
{
    if (column == titleColumn)
    {
        std::sort (rows.begin(), rows.end(), [forwards] (const Entry& a, const Entry& b)
        {
            // Reverse order swaps the operands instead of negating the test, which keeps the
            // strict weak ordering that std::sort requires; a negated test would return true for
            // equal names.
            return forwards ? a.name.compare (b.name) < 0 : b.name.compare (a.name) < 0;
        });
    }
    else if (column == lastModifiedColumn)
    {
        std::sort (rows.begin(), rows.end(), [forwards] (const Entry& a, const Entry& b)
        {
            // Times that could not be read are 0, so those rows come first going forwards and last
            // going backwards.
            return forwards ? a.lastModified < b.lastModified : b.lastModified < a.lastModified;
        });
    }
}

juce::String CategorizedFileChooserSaver::formatLastModified (juce::int64 millisecondsSince1970)
{
    const juce::Time time (millisecondsSince1970);

    // Minutes are padded to two digits, but hours and days are not, and getMonthName (true) gives
    // the short month name.
    return juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " " + juce::String (time.getYear())
           + " " + juce::String (time.getHours()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2);
}

void CategorizedFileChooserSaver::showPrompt (const juce::String& title, const juce::String& message,
                                              const juce::String& editorName, const juce::String& initialText,
                                              juce::Component* attachTo,
                                              std::function<void (int, const juce::String&)> onClosed)
{
    // The window is created with new and is not owned here; the final true passed to
    // enterModalState has the framework delete it once it closes.
    auto* prompt = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, attachTo);

    if (editorName.isNotEmpty())
        prompt->addTextEditor (editorName, initialText);

    prompt->addButton ("OK", 1);
    prompt->addButton ("Cancel", 0);

    // The SafePointer lets the callback check that the window still exists before it reads the
    // editor, since it reads null once the window is gone.
    juce::Component::SafePointer<juce::AlertWindow> safe (prompt);

    // The callback runs before the prompt is deleted, so the text can still be read.
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe, editorName, onClosed] (int result)
                             {
                                 // text stays empty when there is no editor or the window has
                                 // gone, so onClosed always receives a string.
                                 juce::String text;

                                 if (auto* window = safe.getComponent(); window != nullptr && editorName.isNotEmpty())
                                     if (auto* editor = window->getTextEditor (editorName))
                                         text = editor->getText();

                                 // An empty std::function is allowed; the result is then dropped.
                                 if (onClosed)
                                     onClosed (result, text);
                             }),
                             true);
}

void CategorizedFileChooserSaver::refuse (const juce::String& title, const juce::String& why)
{
    alerts::showMessage (title, why);
}

//==============================================================================
void CategorizedFileChooserSaver::setDialogType (DialogType type)
{
    // For NameOnly neither branch below runs; resized then lays out only the name editor, across
    // the table's width.
    dialogType = type;

    if (type == SaveAndLoad)
    {
        saveButton.setVisible (true);
        loadButton.setVisible (true);
        discardButton.setVisible (false);
    }
    else if (type == SaveAndDiscard)
    {
        saveButton.setVisible (true);
        loadButton.setVisible (false);
        discardButton.setVisible (true);
    }

    // resized is needed here because the buttons swap slots: Load or Save takes the right-hand
    // slot depending on the type.
    resized();
}

// A linear scan with a case-sensitive comparison, so "Song" and "song" count as different names.
int CategorizedFileChooserSaver::findFirstRowNamed (const std::vector<Entry>& rows, const juce::String& name)
{
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].name == name)
            return (int) row;

    return -1;
}

void CategorizedFileChooserSaver::setSelectionByName (const juce::String& name)
{
    // A listed name selects its row without scrolling to it and deselects any other row.
    if (const auto row = findFirstRowNamed (entries, name); row >= 0)
    {
        // Selecting puts the name into the editor.
        fileTable.selectRow (row, true, true);
        return;
    }

    // With no match the selection is cleared and the editor gets the name on one line, for example
    // unnamedFileName for a document that has no path yet.
    fileTable.deselectAllRows();
    setNameText (documentfolders::oneLineName (name));
}

juce::Component* CategorizedFileChooserSaver::showInModalWindow (juce::Component* origin, DialogType type,
                                                                 const juce::String& documentPath,
                                                                 juce::LookAndFeel* look,
                                                                 std::function<void (int)> onClose)
{
    setDialogType (type);

    FileTreeViewItem* found = nullptr;
    juce::File file;

    // Only an absolute path is looked up; an empty or relative one leaves found null, so the tree
    // keeps its current selection.
    if (documentPath.isNotEmpty() && juce::File::isAbsolutePath (documentPath))
    {
        file = juce::File (documentPath);
        const auto folder = file.getParentDirectory();

        // Each top-level folder is tried in turn until one matches: the document's folder may be
        // the top item itself or lie somewhere below it, where findDirectory searches.
        for (int i = 0; i < directoryView.getNumTopLevelItems() && found == nullptr; ++i)
        {
            auto* top = directoryView.getTopLevelItem (i);

            if (fileSaverSameFolder (top->directory, folder))
                found = top;
            else if (folder.isAChildOf (top->directory))
                found = directoryView.findDirectory (folder, top);
        }
    }

    // The table shows the folder as it is now on disk, whether or not the
    // selection changes it.
    const bool changesFolder = found != nullptr && ! fileSaverSameFolder (found->directory, currentDirectory);

    if (found != nullptr)
    {
        found->setSelected (true, true, juce::sendNotification);

        // Every ancestor is opened so that the selected folder can be seen in the tree.
        for (juce::TreeViewItem* item = found; item != nullptr; item = item->getParentItem())
            item->setOpen (true);
    }

    // When found is null or is already the current folder, selecting it leads to no new listing
    // through changeDirectory, so the table is listed again here.
    if (! changesFolder)
        refreshListing();

    // A document without a path proposes unnamedFileName; a path outside the tree selects no file
    // and leaves the editor's text as it was.
    if (documentPath.isEmpty())
        setSelectionByName (unnamedFileName);
    else if (found != nullptr)
        setSelectionByName (file.getFileNameWithoutExtension());

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "File";
    // The content is non-owned, so closing the window leaves this component alive for the document
    // that keeps it.
    options.content.setNonOwned (this);
    options.componentToCentreAround = findEditorRoot (origin);
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    // launchAsync returns at once, with the window already modal; its result reaches onClose only
    // when it is dismissed.
    auto* window = options.launchAsync();

    if (window != nullptr)
    {
        // The given look replaces the window's default one; a null look leaves the default in
        // place.
        window->setLookAndFeel (look);

        // The callback is attached to the window that is already modal, so it runs when that
        // window's modal state ends.
        if (onClose != nullptr)
            juce::ModalComponentManager::getInstance()->attachCallback (window,
                                                                        juce::ModalCallbackFunction::create (std::move (onClose)));
    }

    // Null when the launch failed; no callback is attached in that case.
    return window;
}

//==============================================================================
void CategorizedFileChooserSaver::changeDirectory (const juce::File& folder)
{
    // Selecting the same folder again is ignored, so the listing and its selection survive
    // repeated tree notifications.
    if (fileSaverSameFolder (folder, currentDirectory))
        return;

    currentDirectory = folder;
    // Save is judged again because entering or leaving the backup folder changes whether it may be
    // enabled.
    updateSaveButton();
    refreshListing();
}

void CategorizedFileChooserSaver::refreshListing()
{
    std::vector<Entry> fresh;
    // A separate vector keeps entries as they are until the sorted result is ready.
    listFile (currentDirectory, fresh, glancer);

    // The header shows its sort order: the new rows follow it.
    auto& header = fileTable.getHeader();
    sortEntries (fresh, header.getSortColumnId(), header.isSortedForwards());

    showListing (std::move (fresh));
}

void CategorizedFileChooserSaver::showListing (std::vector<Entry>&& fresh)
{
    // With as many rows as before the table would redraw none of them.
    if (fresh.size() == entries.size())
    {
        entries.clear();
        fileTable.updateContent();
    }

    // The name editor keeps its text.
    fileTable.deselectAllRows();
    // Rows are deselected before the swap, so no old selected index is carried over onto the new
    // rows.
    entries = std::move (fresh);
    fileTable.updateContent();
    fileTable.repaint();
}

void CategorizedFileChooserSaver::directoryMoved (const juce::File& from, const juce::File& to)
{
    // A current folder outside the moved one is not affected.
    if (! isSameOrInside (currentDirectory, from))
        return;

    // Example: with from /Store/A, to /Store/B and a current folder /Store/A/x/y, the relative
    // path x/y gives /Store/B/x/y.
    currentDirectory = currentDirectory == from ? to : to.getChildFile (currentDirectory.getRelativePathFrom (from));

    updateSaveButton();
    refreshListing();

    // The tree's selection follows the folder to where it went.
    for (int i = 0; i < directoryView.getNumTopLevelItems(); ++i)
    {
        auto* top = directoryView.getTopLevelItem (i);
        // The top item itself or a folder below it, searched the same way as in showInModalWindow.
        auto* item = fileSaverSameFolder (top->directory, currentDirectory) ? top
                                                                            : directoryView.findDirectory (currentDirectory, top);

        if (item != nullptr)
        {
            // dontSendNotification keeps the tree from calling changeDirectory again, since the
            // folder and the listing are already updated.
            item->setSelected (true, true, juce::dontSendNotification);

            // Only the ancestors are opened; the item's own children stay as they were.
            for (juce::TreeViewItem* open = item->getParentItem(); open != nullptr; open = open->getParentItem())
                open->setOpen (true);

            break;
        }
    }
}

bool CategorizedFileChooserSaver::isReadOnlyDirectory (const juce::File& folder) const
{
    // The backup folder and everything in it are read-only to this dialog: Save stays disabled and
    // the row menu is empty there.
    return isSameOrInside (folder, backupDirectory);
}

DocumentStoreRule CategorizedFileChooserSaver::getStoreRule() const
{
    // A new rule on each call, built from the two const folders.
    return { userDirectory, backupDirectory };
}

juce::String CategorizedFileChooserSaver::whyWriteIsRefused (const juce::File& file) const
{
    return getStoreRule().whyWriteIsRefused (file);
}

//==============================================================================
void CategorizedFileChooserSaver::saveClicked()
{
    const auto text = getNameText();

    // A blank name or the backup folder does nothing and shows nothing; updateSaveButton keeps the
    // button disabled in both cases.
    if (text.trim().isEmpty() || isReadOnlyDirectory (currentDirectory))
        return;

    const juce::String title ("Save");

    // The name rules come first, then the concrete path: an empty File from childOf means the name
    // cannot be placed in this folder.
    if (const auto why = documentfolders::whyDocumentNameIsRefused (text); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    const auto file = documentfolders::childOf (currentDirectory, text + APP_EXTENSION);

    if (file == juce::File())
    {
        refuse (title, "\"" + text + "\" cannot be used as a name here.");
        return;
    }

    // A valid child name can still be refused, for example when a link along the path leads
    // outside the document store.
    if (const auto why = whyWriteIsRefused (file); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    // The dialog writes nothing itself; onSave does, and the listing is taken again afterwards so
    // that the saved document shows up.
    if (onSave)
        onSave (file.getFullPathName());

    refreshListing();
}

void CategorizedFileChooserSaver::loadClicked()
{
    const auto text = getNameText();

    // A listed document opens whatever its name holds: the rules are for new
    // names. The selected row first, when the name field shows its name.
    auto row = getSelectedRow();

    // The selected row counts only when its one-line name equals the editor's text; otherwise the
    // first row with exactly that name is used. Example: with "Beat" selected and "Beat 2" typed,
    // the rows are searched for "Beat 2".
    if (! juce::isPositiveAndBelow (row, (int) entries.size())
        || documentfolders::oneLineName (entries[(size_t) row].name) != text)
        row = findFirstRowNamed (entries, text);

    if (row >= 0)
    {
        if (onLoad)
            onLoad (entries[(size_t) row].fullPath);

        return;
    }

    // An unlisted name goes through whyNameIsRefused, which is not the check that Save uses,
    // before any file is looked for.
    if (const auto why = documentfolders::whyNameIsRefused (text); why.isNotEmpty())
    {
        refuse ("Load", why);
        return;
    }

    const auto file = documentfolders::childOf (currentDirectory, text + APP_EXTENSION);

    // A name with no existing file does nothing and shows no message; a file that exists but that
    // the glancer left out of the table can still be opened by typing its name.
    if (file != juce::File() && file.existsAsFile() && onLoad)
        onLoad (file.getFullPathName());
}

void CategorizedFileChooserSaver::discardClicked()
{
    if (onDiscard)
        onDiscard();
}

//==============================================================================
juce::PopupMenu CategorizedFileChooserSaver::createFileMenu() const
{
    juce::PopupMenu menu;

    // An empty menu tells cellClicked to show nothing.
    if (isReadOnlyDirectory (currentDirectory))
        return menu;

    menu.addItem (deleteItem, "Delete");
    menu.addItem (renameItem, "Rename");
    return menu;
}

void CategorizedFileChooserSaver::cellClicked (int row, int, const juce::MouseEvent& e)
{
    // Only a right click on an existing row opens the menu; other clicks are left to the table's
    // own selection handling.
    if (! e.mods.isRightButtonDown() || ! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    auto menu = createFileMenu();

    if (menu.getNumItems() == 0)
        return;

    // The menu is drawn with the dialog's look and feel rather than the default one.
    menu.setLookAndFeel (&getLookAndFeel());

    // The rows may change before the choice arrives: the row is found again by its file.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this),
                        [weak = juce::WeakReference<CategorizedFileChooserSaver> (this),
                         path = entries[(size_t) row].fullPath] (int chosen)
                        {
                            // The weak reference reads null once the dialog has been destroyed;
                            // findRow gives -1 when the file is no longer listed, and
                            // fileMenuItemChosen rejects that.
                            if (auto* dialog = weak.get())
                                dialog->fileMenuItemChosen (dialog->findRow (path), chosen);
                        });
}

void CategorizedFileChooserSaver::fileMenuItemChosen (int row, int itemId)
{
    // Both checks run again because the choice arrives asynchronously, and the folder may have
    // changed to the backup folder in the meantime.
    if (! juce::isPositiveAndBelow (row, (int) entries.size()) || isReadOnlyDirectory (currentDirectory))
        return;

    const auto& entry = entries[(size_t) row];

    if (itemId == deleteItem)
    {
        deleteRow (row);
        return;
    }

    // A dismissed menu answers 0, which matches no item and does nothing.
    if (itemId != renameItem)
        return;

    // A link that leads outside is refused before anything is asked.
    if (const auto why = whyWriteIsRefused (juce::File (entry.fullPath)); why.isNotEmpty())
    {
        refuse ("Rename", why);
        return;
    }

    // The prompt starts with the current name on one line; renameRow takes that text, left
    // unchanged, as no rename.
    showPrompt ("Rename", "Input new name", "File name", documentfolders::oneLineName (entry.name), this,
                [weak = juce::WeakReference<CategorizedFileChooserSaver> (this), path = entry.fullPath]
                (int result, const juce::String& text)
                {
                    // Only OK (1) renames; the row is found again by its path because the prompt
                    // answers asynchronously as well.
                    if (auto* dialog = weak.get(); dialog != nullptr && result == 1)
                        dialog->renameRow (dialog->findRow (path), text);
                });
}

void CategorizedFileChooserSaver::deleteRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    const auto entry = entries[(size_t) row];
    const juce::File file (entry.fullPath);
    const juce::String title ("Delete");

    if (const auto why = whyWriteIsRefused (file); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    // A link goes itself; what it points at stays. The removal happens in the
    // folder held open and checked again right before it.
    juce::String refusal;

    // placeCheckFor gives removeFile the store check to repeat at the moment of removal; refusal
    // receives the reason when it declines.
    if (! linksafe::removeFile (file, getStoreRule().placeCheckFor (file), &refusal))
    {
        refuse (title, "\"" + entry.name + "\" could not be deleted." + (refusal.isNotEmpty() ? "\n\n" + refusal : juce::String()));
        return;
    }

    // The selection is remembered by path, unless the deleted row itself was selected, in which
    // case nothing is reselected.
    const auto selectedRow = getSelectedRow();
    const auto selectedPath = selectedRow >= 0 && selectedRow != row ? entries[(size_t) selectedRow].fullPath
                                                                      : juce::String();

    // Erasing moves every later row up by one, which is why the selection is restored by path and
    // not by index.
    entries.erase (entries.begin() + row);
    fileTable.deselectAllRows();
    fileTable.updateContent();
    reselect (selectedPath);
    fileTable.repaint();
}

void CategorizedFileChooserSaver::renameRow (int row, const juce::String& newName)
{
    // Stale rows and blank names are ignored without a message.
    if (! juce::isPositiveAndBelow (row, (int) entries.size()) || newName.trim().isEmpty())
        return;

    const juce::String title ("Rename");
    auto& entry = entries[(size_t) row];

    // The name unchanged (as the prompt showed it, on one line) is no rename,
    // whatever the rules for new names would say of it.
    if (newName == entry.name || newName == documentfolders::oneLineName (entry.name))
        return;

    if (const auto why = documentfolders::whyDocumentNameIsRefused (newName); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    const juce::File from (entry.fullPath);
    // Only the name changes; the renamed file stays in the same folder as the original.
    const auto to = documentfolders::childOf (from.getParentDirectory(), newName + APP_EXTENSION);

    if (to == juce::File())
    {
        refuse (title, "\"" + newName + "\" cannot be used as a name here.");
        return;
    }

    // Both ends are checked: the source so that nothing outside the store is moved, and the target
    // so that the new name cannot lead out of it.
    for (const auto& file : { from, to })
    {
        if (const auto why = whyWriteIsRefused (file); why.isNotEmpty())
        {
            refuse (title, why);
            return;
        }
    }

    using documentfolders::MoveResult;

    juce::String refusal;

    // The move is made by copying, with the store check repeated for the target right before it
    // acts; each result leads to exactly one outcome below.
    switch (documentfolders::moveFileByCopy (from, to, getStoreRule().placeCheckFor (to), &refusal))
    {
        // unchanged returns without any message.
        case MoveResult::unchanged:
            return;

        case MoveResult::nameTaken:
            refuse (title, "A document named \"" + newName + "\" is already in this folder. Choose another name.");
            return;

        case MoveResult::failed:
        // originalKept is reported like failed, with a message saying nothing was changed.
        case MoveResult::originalKept:
            refuse (title, "\"" + entry.name + "\" could not be renamed. Nothing was changed."
                               + (refusal.isNotEmpty() ? "\n\n" + refusal : juce::String()));
            return;

        case MoveResult::moved:
            break;
    }

    // The row is updated in place rather than listed again, so it keeps its position even where
    // the new name would sort elsewhere.
    entry.name = newName;
    entry.fullPath = to.getFullPathName();
    fileTable.repaintRow (row);
}

//==============================================================================
int CategorizedFileChooserSaver::getSelectedRow() const
{
    return fileTable.getSelectedRow();
}

juce::String CategorizedFileChooserSaver::getNameText() const
{
    return fileNameEditor.getText();
}

void CategorizedFileChooserSaver::setNameText (const juce::String& text)
{
    // The direct call updates the button at once, without waiting on the text-change notification
    // that setText sends.
    fileNameEditor.setText (text, true);
    updateSaveButton();
}

int CategorizedFileChooserSaver::findRow (const juce::String& fullPath) const
{
    // Paths are compared exactly; -1 when the file is no longer listed.
    for (size_t row = 0; row < entries.size(); ++row)
        if (entries[row].fullPath == fullPath)
            return (int) row;

    return -1;
}

void CategorizedFileChooserSaver::reselect (const juce::String& fullPath)
{
    // An empty path selects nothing, which is what deleteRow passes when the deleted row itself
    // was selected.
    const auto row = fullPath.isEmpty() ? -1 : findRow (fullPath);

    if (row >= 0)
        fileTable.selectRow (row, true, true);
}

void CategorizedFileChooserSaver::updateSaveButton()
{
    // Both are needed: a name with visible characters and a folder outside the backup folder.
    saveButton.setEnabled (! isReadOnlyDirectory (currentDirectory) && getNameText().trim().isNotEmpty());
}

//==============================================================================
void CategorizedFileChooserSaver::resized()
{
    // With the default 700 x 300: the tree is 195 x 295, the table starts at x 200 and is 500 x
    // 270, the bottom row starts at y 275 and is 20 high, the right button is at x 625 and 70
    // wide, the second one at x 545, and the editor runs from x 200 with a width of 340.
    const auto w = getWidth();
    const auto h = getHeight();

    // jmin and jmax keep every size from going negative when the window is shrunk below the fixed
    // widths.
    directoryView.setBounds (0, 0, juce::jmin (w, treeWidth), juce::jmax (0, h - 5));

    const auto left = juce::jmin (w, tableLeft);
    const auto tableWidth = w - left;
    // In a window lower than 30 pixels the bottom row takes the whole height and the table gets
    // none.
    const auto bottom = juce::jmin (h, bottomRowHeight);

    fileTable.setBounds (left, 0, tableWidth, juce::jmax (0, h - bottom));

    const auto rowY = h - bottom + 5;
    const auto rowHeight = juce::jmax (0, bottom - 10);

    if (dialogType == NameOnly)
    {
        fileNameEditor.setBounds (left, rowY, juce::jmax (0, tableWidth), rowHeight);
        return;
    }

    const auto rightSlot = juce::jmin (tableWidth, buttonSlot);
    const auto secondSlot = juce::jmin (tableWidth - rightSlot, buttonSlot);

    // SaveAndLoad puts Load at the far right with Save beside it; SaveAndDiscard puts Save at the
    // far right with Discard beside it.
    auto& rightButton = dialogType == SaveAndLoad ? loadButton : saveButton;
    auto& secondButton = dialogType == SaveAndLoad ? saveButton : discardButton;

    rightButton.setBounds (w - rightSlot + 5, rowY, juce::jmax (0, rightSlot - 10), rowHeight);
    secondButton.setBounds (w - rightSlot - secondSlot + 5, rowY, juce::jmax (0, secondSlot - 10), rowHeight);
    fileNameEditor.setBounds (left, rowY, juce::jmax (0, tableWidth - rightSlot - secondSlot), rowHeight);
}

void CategorizedFileChooserSaver::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}

int CategorizedFileChooserSaver::getNumRows()
{
    return (int) entries.size();
}

void CategorizedFileChooserSaver::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    if (selected)
    {
        // A selected row ignores the stripe.
        g.fillAll (selectedRowColour);
        return;
    }

    // Odd rows get a faint stripe, the background moved 3% toward the text colour; even rows keep
    // the table's own background.
    if (row % 2 == 1)
    {
        const auto background = fileTable.findColour (juce::ListBox::backgroundColourId);
        g.fillAll (background.interpolatedWith (fileTable.findColour (juce::ListBox::textColourId), 0.03f));
    }
}

void CategorizedFileChooserSaver::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) row];
    // The name is shown on one line, as in the editor, so a name that holds line breaks cannot
    // spill across rows.
    const auto text = column == titleColumn ? documentfolders::oneLineName (entry.name)
                                            : formatLastModified (entry.lastModified);

    g.setColour (fileTable.findColour (juce::ListBox::textColourId));
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);

    g.setColour (fileTable.findColour (juce::ListBox::backgroundColourId));
    // A 1-pixel line in the background colour at the right edge of each cell separates the
    // columns.
    g.fillRect (width - 1, 0, 1, height);
}

void CategorizedFileChooserSaver::sortOrderChanged (int column, bool forwards)
{
    // Column 0, reported when no column is sorted, and any unknown id leave the order unchanged.
    if (column != titleColumn && column != lastModifiedColumn)
        return;

    // The selection stays with its document.
    const auto selectedRow = getSelectedRow();
    const auto selectedPath = selectedRow >= 0 && selectedRow < (int) entries.size()
                                  ? entries[(size_t) selectedRow].fullPath : juce::String();

    sortEntries (entries, column, forwards);
    fileTable.updateContent();

    // Looking the path up again after sorting gives the row's new index.
    if (selectedPath.isNotEmpty())
        fileTable.selectRow (findRow (selectedPath), true, true);

    fileTable.repaint();
}

void CategorizedFileChooserSaver::selectedRowsChanged (int lastRowSelected)
{
    // Deselection reports -1, which is ignored, so the editor keeps its text.
    if (juce::isPositiveAndBelow (lastRowSelected, (int) entries.size()))
        setNameText (documentfolders::oneLineName (entries[(size_t) lastRowSelected].name));
}
