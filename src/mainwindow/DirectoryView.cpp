/*
 * Builds and edits the folder tree on the left of the open/save dialog. Each FileTreeViewItem
 * reads its child folders through the folder above it, held open, and records where its folder
 * really lay (placeWhenRead). Selecting an item first checks that record: if the folder still
 * matches, the owner lists it; if not, DirectoryView::folderChangedOnDisk queues a rereadTree,
 * which rebuilds every top-level item and restores a selection. A right-click menu leads to a
 * prompt, and the prompt's "OK" leads to addDirectoryNamed, removeDirectoryConfirmed or
 * renameDirectoryTo, which check the name and the owner's write rule again before touching the
 * disk. DirectoryView owns the tree view and an invisible root with no owner.
 */
#include "mainwindow/DirectoryView.h"

#include "mainwindow/DocumentFolderRules.h"
#include "mainwindow/FileSaver.h"
#include "model/AlertSeam.h"
#include "model/LinkSafeFiles.h"

namespace
{
    // The backup item shows this text instead of its folder's name, because getShownName prefers a
    // non-empty display name.
    const juce::String backupItemName { "Backup(Readonly)" };
    // keyPressed compares the incremented count with "==", so only the fifth press adds the backup
    // item; the sixth and later presses give 6, 7 and so on, and add nothing more.
    constexpr int backupRevealPresses = 5;
}

//==============================================================================
FileTreeViewItem::FileTreeViewItem (CategorizedFileChooserSaver* ownerToUse, const juce::String& nameToShow,
                                    const juce::File& folder, bool isReadOnly)
    : owner (ownerToUse), displayName (nameToShow), directory (folder), readOnly (isReadOnly)
{
}

FileTreeViewItem::~FileTreeViewItem() = default;

void FileTreeViewItem::createDirectoryTree()
{
    // An empty result means the folder could not be resolved, and the item is then left with no
    // sub-items.
    placeWhenRead = linksafe::resolve (directory);

    if (placeWhenRead == juce::File())
        return;

    const auto folder = linksafe::openRealFolder (placeWhenRead);

    if (folder.isOpen())
        readSubFolders (folder.get());
}

// `folder` is a descriptor that the caller keeps open until this returns.
void FileTreeViewItem::readSubFolders (int folder)
{
    // Each level is read through the folder above, held open: a link swapped in
    // meanwhile is never entered.
    for (const auto& entry : linksafe::entriesIn (folder))
    {
        if (! entry.isFolder)
            continue;

        // The sub-item keeps the path as seen below this item, not the resolved one, and takes
        // over this item's owner and read-only flag.
        auto* item = new FileTreeViewItem (owner, {}, linksafe::entryFile (directory, entry.name), readOnly);

        // A linked folder records where its link points but is not entered, so it has no sub-items
        // and mightContainSubItems gives false for it.
        if (entry.isLink)
        {
            item->placeWhenRead = linksafe::resolve (item->directory);
        }
        else
        {
            // For a real folder, the real place is this folder's real place plus the name;
            // isStillAsRead later compares a fresh resolve of the path with it.
            item->placeWhenRead = linksafe::entryFile (placeWhenRead, entry.name);

            // The child is opened relative to the held descriptor, not by path, so it is the same
            // folder that was just listed.
            if (const auto inner = linksafe::openSubFolder (folder, entry.name); inner.isOpen())
                item->readSubFolders (inner.get());
        }

        addSubItem (item);
    }
}

bool FileTreeViewItem::isStillAsRead() const
{
    // Example: a folder read at /store/A that has since been replaced by a link to /tmp now
    // resolves to /tmp, which differs from placeWhenRead, so the check fails.
    const auto now = linksafe::resolve (directory);
    return now != juce::File() && now == placeWhenRead && now.isDirectory();
}

void FileTreeViewItem::rereadDirectoryTree()
{
    // This deletes the old sub-items, so any pointer to one of them is no longer valid afterwards.
    clearSubItems();
    createDirectoryTree();
    treeHasChanged();
}

juce::String FileTreeViewItem::getShownName() const
{
    if (displayName.isNotEmpty())
        return displayName;

    // Example: "Songs.old" shows as "Songs"; ".config" would leave nothing, so the whole name is
    // shown.
    const auto name = directory.getFileNameWithoutExtension();
    return name.isNotEmpty() ? name : directory.getFileName();
}

bool FileTreeViewItem::mightContainSubItems()
{
    // The items mirror the folders on disk, read when the tree was built.
    return getNumSubItems() > 0;
}

void FileTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.drawText (getShownName(), 0, 0, width, height, juce::Justification::centredLeft, true);
}

void FileTreeViewItem::itemClicked (const juce::MouseEvent& e)
{
    // Only a right-click opens the menu; a left-click selection is handled in
    // itemSelectionChanged.
    if (! e.mods.isRightButtonDown() || readOnly || owner == nullptr)
        return;

    auto menu = createFolderMenu();

    if (menu.getNumItems() == 0)
        return;

    auto& view = owner->getDirectoryView();
    menu.setLookAndFeel (&view.getLookAndFeel());
    // The deletion check closes the menu if the view goes away. The weak reference covers this
    // item being deleted by a reread while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (view),
                        [weak = juce::WeakReference<FileTreeViewItem> (this)] (int chosen)
                        {
                            if (auto* item = weak.get())
                                item->folderMenuItemChosen (chosen);
                        });
}

void FileTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Deselection is ignored, and so is the root, which has no owner.
    if (! isNowSelected || owner == nullptr)
        return;

    // A folder that has gone, or that a link has taken the place of, is never
    // listed or made again from this item: the tree is read anew.
    if (! isStillAsRead())
    {
        owner->getDirectoryView().folderChangedOnDisk();
        return;
    }

    owner->changeDirectory (directory);
}

bool FileTreeViewItem::isTopLevel() const
{
    auto* parent = getParentItem();
    // An item with no parent, or whose parent is the invisible root, counts as top level.
    return parent == nullptr || parent->getParentItem() == nullptr;
}

juce::Component* FileTreeViewItem::getPromptParent() const
{
    // Prompts are tied to the tree view; the root, which has no owner, has no parent for them.
    return owner != nullptr ? &owner->getDirectoryView().getTreeView() : nullptr;
}

void FileTreeViewItem::refuse (const juce::String& title, const juce::String& why) const
{
    alerts::showMessage (title, why);
}

juce::PopupMenu FileTreeViewItem::createFolderMenu() const
{
    juce::PopupMenu menu;

    if (readOnly)
        return menu;

    menu.addItem (addDirectoryItem, "Add directory");

    if (! isTopLevel())
    {
        menu.addItem (removeDirectoryItem, "Remove directory");
        menu.addItem (renameDirectoryItem, "Rename");
    }

    return menu;
}

void FileTreeViewItem::folderMenuItemChosen (int itemId)
{
    if (owner == nullptr || readOnly)
        return;

    // Each prompt's callback holds only this weak reference: if the item is deleted while the
    // prompt is open, its "OK" does nothing.
    juce::WeakReference<FileTreeViewItem> weak (this);

    if (itemId == addDirectoryItem)
    {
        CategorizedFileChooserSaver::showPrompt ("Add directory", "Input directory name", "Directory name",
                                                 "New Directory", getPromptParent(),
                                                 [weak] (int result, const juce::String& text)
                                                 {
                                                     // A result of 1 is the "OK" that the callback acts
                                                     // on; any other result is ignored.
                                                     if (auto* item = weak.get(); item != nullptr && result == 1)
                                                         item->addDirectoryNamed (text);
                                                 });
        return;
    }

    // The menu never offers these choices on a top-level item; this guard also ignores any other
    // id that reaches the method.
    if (isTopLevel() || (itemId != removeDirectoryItem && itemId != renameDirectoryItem))
        return;

    // A folder that leads outside the document store is shown, but not changed
    // from here: asking first would only be refused afterwards.
    const auto title = itemId == removeDirectoryItem ? juce::String ("Remove directory") : juce::String ("Rename");

    // The write rule is checked before the prompt is shown, and checked again in the action that
    // runs after "OK".
    if (const auto why = owner->whyWriteIsRefused (directory); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    if (itemId == removeDirectoryItem)
    {
        CategorizedFileChooserSaver::showPrompt ("Confirmation", getRemoveMessage(), {}, {}, getPromptParent(),
                                                 [weak] (int result, const juce::String&)
                                                 {
                                                     if (auto* item = weak.get(); item != nullptr && result == 1)
                                                         item->removeDirectoryConfirmed();
                                                 });
        return;
    }

    // The whole name: an "OK" on the unchanged text must leave the folder as it is.
    CategorizedFileChooserSaver::showPrompt ("Rename", "Input new directory name", "Directory name",
                                             directory.getFileName(), getPromptParent(),
                                             [weak] (int result, const juce::String& text)
                                             {
                                                 if (auto* item = weak.get(); item != nullptr && result == 1)
                                                     item->renameDirectoryTo (text);
                                             });
}

juce::String FileTreeViewItem::getRemoveMessage() const
{
    juce::String message ("Are you sure to remove this directory ? Containing files are also removed.");

    const auto documents = documentfolders::countDocuments (directory);

    // Zero documents adds no line; one gives "It holds 1 document.", three give "It holds 3
    // documents."
    if (documents > 0)
        message << "\n" << "It holds " << documents << (documents == 1 ? " document." : " documents.");

    return message;
}

void FileTreeViewItem::addDirectoryNamed (const juce::String& text)
{
    // A blank name is dropped without any message.
    if (owner == nullptr || readOnly || text.trim().isEmpty())
        return;

    const juce::String title ("Add directory");

    if (const auto why = documentfolders::whyNameIsRefused (text); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    const auto folder = documentfolders::childOf (directory, text);

    // childOf returns an empty File when the name would not end up as a direct child of this
    // folder.
    if (folder == juce::File())
    {
        refuse (title, "\"" + text + "\" cannot be used as a folder name here.");
        return;
    }

    if (const auto why = owner->whyWriteIsRefused (folder); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    // If anything already has this name, including a link whose target is gone, nothing is made
    // and no message is shown.
    if (folder.exists() || folder.isSymbolicLink())
        return;

    // Made in the folder held open, checked again right before.
    juce::String refusal;

    // The store rule's check for the new place runs as part of making the folder; its refusal
    // text, if any, is added to the message.
    if (! linksafe::makeFolder (folder, owner->getStoreRule().placeCheckFor (folder), &refusal))
    {
        refuse (title, "\"" + text + "\" could not be made." + (refusal.isNotEmpty() ? "\n\n" + refusal : juce::String()));
        return;
    }

    // The new item is not read-only, because a read-only item has already returned above.
    auto* item = new FileTreeViewItem (owner, {}, folder, false);
    item->createDirectoryTree();
    addSubItem (item);

    // Every item from the new one up to the root is opened, so the new folder can be seen.
    for (juce::TreeViewItem* open = item; open != nullptr; open = open->getParentItem())
        open->setOpen (true);

    // The dialog then lists the new, empty folder.
    item->setSelected (true, true, juce::sendNotification);
}

void FileTreeViewItem::removeDirectoryConfirmed()
{
    // The parent is taken before anything is removed, because the removal at the end deletes this
    // item.
    auto* parent = getParentItem();

    if (owner == nullptr || readOnly || isTopLevel() || parent == nullptr)
        return;

    const juce::String title ("Remove directory");

    if (const auto why = owner->whyWriteIsRefused (directory); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    // Links inside are removed, never followed, also one swapped in while it runs.
    juce::String refusal;
    // A non-empty refusal means the place check stopped the removal.
    linksafe::removeTree (directory, owner->getStoreRule().placeCheckFor (directory), &refusal);

    if (refusal.isNotEmpty())
    {
        refuse (title, refusal);
        return;
    }

    if (directory.exists() || directory.isSymbolicLink())
    {
        // Part of it may be gone: the items show what is left, and the dialog
        // does not stay on a folder that went.
        rereadDirectoryTree();

        // If the dialog's current folder was inside what was removed, it moves to this folder,
        // which still exists.
        if (! owner->getCurrentDirectory().isDirectory())
            setSelected (true, true, juce::sendNotification);

        refuse (title, "\"" + directory.getFileName() + "\" could not be removed completely.");
        return;
    }

    // The parent is selected while this item still exists, so the dialog lists the parent before
    // this item is deleted.
    parent->setSelected (true, true, juce::sendNotification);

    // Deletes this item with its sub-items: nothing may touch it afterwards.
    parent->removeSubItem (getIndexInParent(), true);
}

void FileTreeViewItem::renameDirectoryTo (const juce::String& text)
{
    if (owner == nullptr || readOnly || isTopLevel() || text.trim().isEmpty())
        return;

    const juce::String title ("Rename");

    if (const auto why = documentfolders::whyNameIsRefused (text); why.isNotEmpty())
    {
        refuse (title, why);
        return;
    }

    // This copy of the old path is kept because `directory` is reassigned further down.
    const auto oldFolder = directory;
    const auto newFolder = documentfolders::childOf (oldFolder.getParentDirectory(), text);

    if (newFolder == juce::File())
    {
        refuse (title, "\"" + text + "\" cannot be used as a folder name here.");
        return;
    }

    // The write rule must allow both the old folder and the new one.
    for (const auto& folder : { oldFolder, newFolder })
    {
        if (const auto why = owner->whyWriteIsRefused (folder); why.isNotEmpty())
        {
            refuse (title, why);
            return;
        }
    }

    using documentfolders::MoveResult;
    juce::String refusal;
    const auto result = documentfolders::moveFolderByCopy (oldFolder, newFolder,
                                                               owner->getStoreRule().placeCheckFor (newFolder), &refusal);
    const auto because = refusal.isNotEmpty() ? "\n\n" + refusal : juce::String();

    // The same name as before: nothing happens and no message is shown.
    if (result == MoveResult::unchanged)
        return;

    if (result == MoveResult::nameTaken)
    {
        refuse (title, "There is already something named \"" + text + "\" here. Choose another name.");
        return;
    }

    if (result == MoveResult::failed)
    {
        refuse (title, "\"" + oldFolder.getFileName() + "\" could not be renamed. Nothing was changed." + because);
        return;
    }

    // The sub-items are read again: kept as they were, they would still point
    // below the old name, and selecting one would make the old folder again.
    directory = newFolder;
    rereadDirectoryTree();

    // The old folder is added back as a sibling directly after this item, so whatever could not be
    // removed stays visible.
    if (result == MoveResult::originalKept)
    {
        // Everything reached the new folder; what could not go stays visible.
        auto* parent = getParentItem();
        auto* left = new FileTreeViewItem (owner, {}, oldFolder, false);
        left->createDirectoryTree();
        // The parent is not null here, because top-level items returned at the start.
        parent->addSubItem (left, getIndexInParent() + 1);

        refuse (title, "\"" + oldFolder.getFileName() + "\" was copied to \"" + newFolder.getFileName()
                           + "\", but the old folder could not be removed completely." + because);
    }

    // The owner is told only after the tree already shows the new name.
    owner->directoryMoved (oldFolder, newFolder);
}

//==============================================================================
DirectoryView::DirectoryView (CategorizedFileChooserSaver& ownerToUse)
    : owner (ownerToUse),
      treeView (std::make_unique<juce::TreeView>()),
      rootItem (std::make_unique<FileTreeViewItem> (nullptr, juce::String(), juce::File(), true))
{
    // "User Data" is made on the first start; a link or anything else in its
    // place is left as it is.
    if (! owner.userDirectory.exists() && ! owner.userDirectory.isSymbolicLink())
        linksafe::makeFolder (owner.userDirectory);

    // "User Data" can be written to; its sub-items take that over.
    auto* userData = new FileTreeViewItem (&owner, "User Data", owner.userDirectory, false);
    userData->createDirectoryTree();
    rootItem->addSubItem (userData);

    treeView->setRootItem (rootItem.get());
    // No notification is sent, so the owner's changeDirectory is not called while the view is
    // still being built.
    userData->setSelected (true, true, juce::dontSendNotification);
    // With the root hidden, the top-level items appear as the tree's roots.
    treeView->setRootItemVisible (false);

    addAndMakeVisible (*treeView);
    addKeyListener (this);
}

DirectoryView::~DirectoryView()
{
    removeKeyListener (this);
    // The tree view is detached from the root before either one is destroyed, because the tree
    // view refers to the root item.
    treeView->setRootItem (nullptr);
    treeView.reset();
    rootItem.reset();
}

FileTreeViewItem* DirectoryView::findDirectory (juce::File path, FileTreeViewItem* item)
{
    if (item == nullptr)
        return nullptr;

    for (int i = 0; i < item->getNumSubItems(); ++i)
    {
        // Sub-items of any other type are skipped, and their children are not searched.
        auto* sub = dynamic_cast<FileTreeViewItem*> (item->getSubItem (i));

        if (sub == nullptr)
            continue;

        if (sub->directory == path)
            return sub;

        if (auto* below = findDirectory (path, sub))
            return below;
    }

    return nullptr;
}

int DirectoryView::getNumTopLevelItems() const
{
    return rootItem->getNumSubItems();
}

FileTreeViewItem* DirectoryView::getTopLevelItem (int index) const
{
    return dynamic_cast<FileTreeViewItem*> (rootItem->getSubItem (index));
}

FileTreeViewItem* DirectoryView::getSelectedItem() const
{
    return dynamic_cast<FileTreeViewItem*> (treeView->getSelectedItem (0));
}

bool DirectoryView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The typed character only: the b key with shift (B) does not count.
    if (key.getTextCharacter() == 'b' && ++backupKeyCount == backupRevealPresses)
        revealBackupFolder();

    // The key is never consumed, so it still reaches the tree and the other listeners.
    return false;
}

void DirectoryView::revealBackupFolder()
{
    // The backup folder is made on its first reveal, but only when nothing at all is in its place.
    if (! owner.backupDirectory.exists() && ! owner.backupDirectory.isSymbolicLink())
        linksafe::makeFolder (owner.backupDirectory);

    // Read-only, so neither this item nor its sub-items offer a folder menu.
    auto* backup = new FileTreeViewItem (&owner, backupItemName, owner.backupDirectory, true);
    backup->createDirectoryTree();
    rootItem->addSubItem (backup);
}

void DirectoryView::folderChangedOnDisk()
{
    // The safe pointer turns the queued call into a no-op if the view is deleted before it runs.
    juce::Component::SafePointer<DirectoryView> safe (this);

    juce::MessageManager::callAsync ([safe]
    {
        if (auto* view = safe.getComponent())
            view->rereadTree();
    });
}

void DirectoryView::rereadTree()
{
    // Every top-level item is read again first, so any item pointer held from before is no longer
    // valid.
    for (int i = 0; i < getNumTopLevelItems(); ++i)
        getTopLevelItem (i)->rereadDirectoryTree();

    const auto current = owner.getCurrentDirectory();
    FileTreeViewItem* item = nullptr;

    // The search stops at the first top-level item whose tree holds the current folder.
    for (int i = 0; i < getNumTopLevelItems() && item == nullptr; ++i)
    {
        auto* top = getTopLevelItem (i);
        item = top->directory == current ? top : findDirectory (current, top);
    }

    // Otherwise the first top-level item ("User Data") is chosen; there may be none, and then
    // nothing is selected.
    if (item == nullptr || ! item->isStillAsRead())
        item = getTopLevelItem (0);

    if (item == nullptr)
        return;

    // No notification is sent here; the lines below choose between refreshing the listing and
    // changing the folder.
    item->setSelected (true, true, juce::dontSendNotification);

    for (juce::TreeViewItem* open = item->getParentItem(); open != nullptr; open = open->getParentItem())
        open->setOpen (true);

    // The same folder is only listed again; a fallback folder is listed through changeDirectory.
    if (item->directory == current)
        owner.refreshListing();
    else
        owner.changeDirectory (item->directory);
}

void DirectoryView::resized()
{
    treeView->setBounds (getLocalBounds());
}
