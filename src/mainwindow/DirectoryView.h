#pragma once

#include <JuceHeader.h>
#include <memory>

class CategorizedFileChooserSaver;

// One folder of the open/save dialog's tree. The tree mirrors the folders on
// disk; an item owns its sub-items.
class FileTreeViewItem : public juce::TreeViewItem
{
public:
    FileTreeViewItem (CategorizedFileChooserSaver* owner, const juce::String& displayName,
                      const juce::File& directory, bool readOnly);
    ~FileTreeViewItem() override;

    // Makes one sub-item per child folder (hidden ones too, in the order the
    // file system gives them), each with its own tree. Linked folders are shown
    // but not entered: a link to a folder above would otherwise make the tree
    // endless. Folders whose names are no usable text are left out. Nothing is
    // made on disk. The items below a read-only item are read-only too.
    void createDirectoryTree();

    // Whether the folder is still where it was when the tree was read: there,
    // a folder, and reached the same way (a folder that has turned into a link,
    // or lies below one now, is not).
    bool isStillAsRead() const;

    // Drops the sub-items and reads them from the disk again.
    void rereadDirectoryTree();

    // What the item shows: the display name, or else the folder's name without
    // its extension (the whole name when nothing would be left of it).
    juce::String getShownName() const;

    bool mightContainSubItems() override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;

    // The folder menu: "Add directory" on every item that is not read-only,
    // "Remove directory" and "Rename" below the top level; empty for a read-only
    // item.
    enum FolderMenuItem
    {
        addDirectoryItem = 1,
        removeDirectoryItem,
        renameDirectoryItem
    };

    juce::PopupMenu createFolderMenu() const;

    // Runs a menu choice: each asks in a prompt first.
    void folderMenuItemChosen (int itemId);

    // What each prompt's "OK" does with the text entered.
    void addDirectoryNamed (const juce::String& text);
    void removeDirectoryConfirmed();     // deletes this item when it succeeds
    void renameDirectoryTo (const juce::String& text);

    // The message of the remove prompt, with the number of documents the folder holds.
    juce::String getRemoveMessage() const;

    CategorizedFileChooserSaver* const owner;     // none for the invisible root
    const juce::String displayName;
    juce::File directory;
    const bool readOnly;

private:
    void readSubFolders (int folderDescriptor);

    // Where the folder lay when the tree was read (its real path).
    juce::File placeWhenRead;

    bool isTopLevel() const;
    juce::Component* getPromptParent() const;
    void refuse (const juce::String& title, const juce::String& why) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileTreeViewItem)
    JUCE_DECLARE_NON_COPYABLE (FileTreeViewItem)
};

// The left-hand side of the open/save dialog: the folders of the document store
// under "User Data" and, once the key b has been typed five times in the tree,
// the read-only backup folder under "Backup(Readonly)".
class DirectoryView : public juce::Component,
                      private juce::KeyListener
{
public:
    explicit DirectoryView (CategorizedFileChooserSaver& owner);
    ~DirectoryView() override;

    // The first item below `item` (depth first, each sub-item before the items
    // below it) whose folder is `path` (letter case counting where the file
    // system tells names apart by it); null when there is none.
    FileTreeViewItem* findDirectory (juce::File path, FileTreeViewItem* item);

    FileTreeViewItem& getRootItem() noexcept                { return *rootItem; }
    int getNumTopLevelItems() const;
    FileTreeViewItem* getTopLevelItem (int index) const;
    FileTreeViewItem* getSelectedItem() const;
    juce::TreeView& getTreeView() noexcept                  { return *treeView; }
    int getBackupKeyCount() const noexcept                  { return backupKeyCount; }

    // Reads the whole tree again from the disk, soon (not from inside the
    // callback of the item that found its folder changed): the current folder
    // stays selected while it is still as read, otherwise "User Data" is.
    void folderChangedOnDisk();
    void rereadTree();

    // Counts the presses of a lower-case b; the fifth shows the backup folder.
    // Never consumes the key.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    void resized() override;

    CategorizedFileChooserSaver& owner;

private:
    void revealBackupFolder();

    std::unique_ptr<juce::TreeView> treeView;
    std::unique_ptr<FileTreeViewItem> rootItem;
    int backupKeyCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryView)
};
