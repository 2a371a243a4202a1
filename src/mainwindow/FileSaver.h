#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

#include "mainwindow/DirectoryView.h"
#include "widgets/FocusedCaretTextEditor.h"
#include "model/DocumentInterfaces.h"
#include "model/DocumentUi.h"
#include "model/UserFolders.h"

// The content of the document's "File" dialog, the one place where documents are
// opened and saved: the folder tree on the left, the documents of the chosen
// folder in a sortable table on the right, a name editor and its buttons below.
// The document builds one and keeps it for its lifetime; the dialog window shows
// it without owning it. What saving, loading and discarding mean is left to the
// document's callbacks; the dialog lists, selects, names, renames and deletes.
//
// Every name typed here becomes a name directly inside the folder it is meant
// for, and nothing is written, renamed or deleted outside the document store
// ("User Data") or anywhere in the backup folder.
class CategorizedFileChooserSaver : public SaveLoadDialogContent,
                                    public juce::TableListBoxModel
{
public:
    // One row of the table.
    struct Entry
    {
        juce::String fullPath;
        juce::String name;              // the file name without its extension
        juce::int64 lastModified = 0;   // ms since 1970 UTC; 0 when it cannot be read
    };

    enum TableColumn
    {
        titleColumn = 1,
        lastModifiedColumn = 2
    };

    enum FileMenuItem
    {
        deleteItem = 1,
        renameItem = 2
    };

    // Over the folders of getDefaultDirectory ("Pulsewright").
    explicit CategorizedFileChooserSaver (const FileGlancer& glancer);
    CategorizedFileChooserSaver (const FileGlancer& glancer, const juce::File& userDirectory,
                                 const juce::File& backupDirectory);
    ~CategorizedFileChooserSaver() override;

    // The documents of a folder, one level only, in the order the file system
    // gives them: files whose extension is exactly ".sng" and that the glancer
    // accepts. Names that are no usable text (linksafe::isUsableName) are left
    // out. A folder that is missing lists nothing and is not made.
    static void listFile (const juce::File& directory, std::vector<Entry>& out, const FileGlancer& glancer);

    // By name (code points, letter case counting) or by modification time.
    static void sortEntries (std::vector<Entry>& entries, int column, bool forwards);

    // The first row, in display order, whose name is exactly `name`; -1 for none.
    static int findFirstRowNamed (const std::vector<Entry>& rows, const juce::String& name);

    // "5 Mar 2023 9:07", in local time.
    static juce::String formatLastModified (juce::int64 millisecondsSince1970);

    // A modal prompt without an icon, with "OK" (1) and "Cancel" (0) and no
    // shortcut keys (Escape answers 0), holding a text editor when editorName is
    // given, placed over `attachTo`. onClosed gets the result and the text; the
    // prompt is deleted when it closes.
    static void showPrompt (const juce::String& title, const juce::String& message,
                            const juce::String& editorName, const juce::String& initialText,
                            juce::Component* attachTo, std::function<void (int, const juce::String&)> onClosed);

    void setDialogType (DialogType type);
    DialogType getDialogType() const noexcept           { return dialogType; }

    void setSelectionByName (const juce::String& name) override;

    // The folder tree opens at the document's folder and the table selects its
    // file, when that folder lies in the tree.
    juce::Component* showInModalWindow (juce::Component* origin, DialogType type,
                                        const juce::String& documentPath, juce::LookAndFeel* look,
                                        std::function<void (int)> onClose) override;

    // The folder tree calls this when an item becomes selected.
    void changeDirectory (const juce::File& folder);
    // Lists the current folder again, in the header's sort order.
    void refreshListing();
    // After a folder rename: a current folder at or below `from` moves with it.
    void directoryMoved (const juce::File& from, const juce::File& to);

    const juce::File& getCurrentDirectory() const noexcept    { return currentDirectory; }

    // Whether the folder is the backup folder or lies in it.
    bool isReadOnlyDirectory (const juce::File& folder) const;

    // Why the dialog will not write, rename or delete at that path; empty when
    // it may: the path must lie in the document store, also once every link in
    // it is followed, and never in the backup folder.
    juce::String whyWriteIsRefused (const juce::File& file) const;
    // The same rule over this dialog's folders, for the file steps to ask again
    // right before they act.
    DocumentStoreRule getStoreRule() const;

    // The buttons' actions.
    void saveClicked();
    void loadClicked();
    void discardClicked();

    // The file menu of a row: empty inside the backup folder.
    juce::PopupMenu createFileMenu() const;
    void fileMenuItemChosen (int row, int itemId);
    void deleteRow (int row);
    void renameRow (int row, const juce::String& newName);

    const std::vector<Entry>& getEntries() const noexcept      { return entries; }
    int getSelectedRow() const;
    juce::String getNameText() const;
    void setNameText (const juce::String& text);

    DirectoryView& getDirectoryView() noexcept            { return directoryView; }
    juce::TableListBox& getFileTable() noexcept           { return fileTable; }
    juce::TextEditor& getNameEditor() noexcept            { return fileNameEditor; }
    juce::TextButton& getSaveButton() noexcept            { return saveButton; }
    juce::TextButton& getLoadButton() noexcept            { return loadButton; }
    juce::TextButton& getDiscardButton() noexcept         { return discardButton; }

    void resized() override;
    void paint (juce::Graphics&) override;

    // The table.
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void sortOrderChanged (int column, bool forwards) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    void updateSaveButton();
    void showListing (std::vector<Entry>&& fresh);
    int findRow (const juce::String& fullPath) const;
    void reselect (const juce::String& fullPath);
    static void refuse (const juce::String& title, const juce::String& why);

    const FileGlancer& glancer;

public:
    const juce::File userDirectory;
    const juce::File backupDirectory;

private:
    DirectoryView directoryView;
    juce::TableListBox fileTable;
    FocusedCaretTextEditor fileNameEditor;
    juce::TextButton saveButton { "Save" }, loadButton { "Load" }, discardButton { "Discard" };
    std::vector<Entry> entries;
    DialogType dialogType = SaveAndLoad;
    juce::File currentDirectory;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CategorizedFileChooserSaver)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategorizedFileChooserSaver)
};
