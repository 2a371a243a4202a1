#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

#include "model/DocumentInterfaces.h"
#include "model/DocumentUi.h"

// Folder tree of the open/save dialog: one top-level item per root folder with
// its sub-folders below it.
class DirectoryView : public juce::TreeView
{
public:
    DirectoryView();
    ~DirectoryView() override;

    void addRootFolder (const juce::File& folder, const juce::String& displayName);
    int getNumRootFolders() const;
    juce::File getRootFolder (int index) const;
    juce::TreeViewItem* getRootFolderItem (int index) const;

    // The item below `under` (searched through its whole sub-tree) that shows
    // `folder`, or null.
    juce::TreeViewItem* findDirectory (juce::File folder, juce::TreeViewItem* under);

    juce::File getSelectedFolder() const;
    static juce::File getFolderOfItem (const juce::TreeViewItem* item);

    std::function<void (const juce::File&)> onFolderSelected;

private:
    class FolderItem;
    class RootItem;
    std::unique_ptr<juce::TreeViewItem> root;
};

// The content of the document's open/save dialog. The document builds one and
// keeps it for its lifetime; the dialog window shows it without owning it.
class CategorizedFileChooserSaver : public SaveLoadDialogContent,
                                    private juce::ListBoxModel
{
public:
    CategorizedFileChooserSaver (const FileGlancer& glancer,
                                 const juce::File& userFolder,
                                 const juce::File& backupFolder);
    ~CategorizedFileChooserSaver() override;

    void setDialogType (DialogType type);
    DialogType getDialogType() const noexcept           { return dialogType; }

    void setSelectionByName (const juce::String& name) override;

    // The folder tree opens at the document's folder and the list selects its
    // file, when that folder lies below one of the tree's roots.
    juce::Component* showInModalWindow (juce::Component* origin, DialogType type,
                                        const juce::String& documentPath, juce::LookAndFeel* look,
                                        std::function<void (int)> onClose) override;

    // Fills the file list with the accepted document files of the selected folder.
    void listFile();

    void selectFolder (const juce::File& folder);
    juce::File getCurrentFolder() const;
    juce::String getNameText() const;
    void setNameText (const juce::String& text);
    // The path the buttons hand over: current folder / name + extension.
    juce::String getComposedPath() const;

    const juce::Array<juce::File>& getListedFiles() const noexcept { return listedFiles; }
    int getSelectedRow() const;

    DirectoryView& getDirectoryView() noexcept            { return directoryView; }
    juce::TextButton& getSaveButton() noexcept            { return saveButton; }
    juce::TextButton& getLoadButton() noexcept            { return loadButton; }
    juce::TextButton& getDiscardButton() noexcept         { return discardButton; }

    const juce::File userFolder;
    const juce::File backupFolder;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void updateSaveButton();

    const FileGlancer& glancer;
    DialogType dialogType = SaveAndLoad;
    DirectoryView directoryView;
    juce::ListBox fileList;
    juce::Label nameLabel;
    juce::TextEditor nameEditor;
    juce::TextButton saveButton { "Save" }, loadButton { "Load" }, discardButton { "Discard" };
    juce::Array<juce::File> listedFiles;
    juce::File currentFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategorizedFileChooserSaver)
};
