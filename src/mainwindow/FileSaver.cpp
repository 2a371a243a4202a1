#include "mainwindow/FileSaver.h"

#include "mainwindow/EditorRootLookup.h"
#include "model/UserFolders.h"
#include "widgets/Palette.h"

//==============================================================================
// One folder of the tree; its sub-folders are listed when it is first opened.
class DirectoryView::FolderItem : public juce::TreeViewItem
{
public:
    FolderItem (DirectoryView& view, juce::File folderToShow, juce::String shownName)
        : owner (view), folder (std::move (folderToShow)), displayName (std::move (shownName))
    {
    }

    bool mightContainSubItems() override       { return true; }
    juce::String getUniqueName() const override { return folder.getFullPathName(); }

    void itemOpennessChanged (bool isNowOpen) override
    {
        if (isNowOpen)
            fillSubItems();
    }

    void fillSubItems()
    {
        if (filled)
            return;

        filled = true;
        auto subFolders = folder.findChildFiles (juce::File::findDirectories, false);
        subFolders.sort();
        for (auto& sub : subFolders)
            addSubItem (new FolderItem (owner, sub, sub.getFileName()));
    }

    void itemSelectionChanged (bool isNowSelected) override
    {
        if (isNowSelected && owner.onFolderSelected)
            owner.onFolderSelected (folder);
    }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        if (isSelected())
            g.fillAll (juce::Colour (0xFF525252));

        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.6f);
        g.drawText (displayName, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }

    DirectoryView& owner;
    const juce::File folder;
    const juce::String displayName;

private:
    bool filled = false;
};

// Invisible root that holds the top-level folders.
class DirectoryView::RootItem : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
};

DirectoryView::DirectoryView()
    : root (std::make_unique<RootItem>())
{
    setRootItem (root.get());
    setRootItemVisible (false);
    root->setOpen (true);
}

DirectoryView::~DirectoryView()
{
    setRootItem (nullptr);
}

void DirectoryView::addRootFolder (const juce::File& folder, const juce::String& displayName)
{
    root->addSubItem (new FolderItem (*this, folder, displayName));
}

int DirectoryView::getNumRootFolders() const
{
    return root->getNumSubItems();
}

juce::TreeViewItem* DirectoryView::getRootFolderItem (int index) const
{
    return root->getSubItem (index);
}

juce::File DirectoryView::getRootFolder (int index) const
{
    return getFolderOfItem (getRootFolderItem (index));
}

juce::File DirectoryView::getFolderOfItem (const juce::TreeViewItem* item)
{
    if (auto* folderItem = dynamic_cast<const FolderItem*> (item))
        return folderItem->folder;

    return {};
}

juce::TreeViewItem* DirectoryView::findDirectory (juce::File folder, juce::TreeViewItem* under)
{
    if (under == nullptr)
        return nullptr;

    if (auto* folderItem = dynamic_cast<FolderItem*> (under))
        folderItem->fillSubItems();

    for (int i = 0; i < under->getNumSubItems(); ++i)
    {
        auto* item = under->getSubItem (i);
        const auto itemFolder = getFolderOfItem (item);

        if (itemFolder == folder)
            return item;

        if (folder.isAChildOf (itemFolder))
            if (auto* found = findDirectory (folder, item))
                return found;
    }

    return nullptr;
}

juce::File DirectoryView::getSelectedFolder() const
{
    return getFolderOfItem (getSelectedItem (0));
}

//==============================================================================
CategorizedFileChooserSaver::CategorizedFileChooserSaver (const FileGlancer& glancerToUse,
                                                          const juce::File& userFolderIn,
                                                          const juce::File& backupFolderIn)
    : userFolder (userFolderIn), backupFolder (backupFolderIn), glancer (glancerToUse)
{
    // Saving needs the folder to exist.
    userFolder.createDirectory();

    directoryView.addRootFolder (userFolder, "User Data");
    directoryView.onFolderSelected = [this] (const juce::File& folder)
    {
        currentFolder = folder;
        listFile();
    };
    addAndMakeVisible (directoryView);

    fileList.setModel (this);
    addAndMakeVisible (fileList);

    nameLabel.setText ("Name :", juce::dontSendNotification);
    addAndMakeVisible (nameLabel);

    nameEditor.onTextChange = [this] { updateSaveButton(); };
    addAndMakeVisible (nameEditor);

    saveButton.onClick = [this]
    {
        if (onSave && getNameText().isNotEmpty())
            onSave (getComposedPath());
    };
    loadButton.onClick = [this]
    {
        const auto path = getComposedPath();
        if (onLoad && juce::File (path).existsAsFile())
            onLoad (path);
    };
    discardButton.onClick = [this]
    {
        if (onDiscard)
            onDiscard();
    };

    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    addChildComponent (discardButton);
    saveButton.setEnabled (false);

    currentFolder = userFolder;
    if (auto* first = directoryView.getRootFolderItem (0))
        first->setSelected (true, true);

    setSize (700, 300);
}

CategorizedFileChooserSaver::~CategorizedFileChooserSaver()
{
    fileList.setModel (nullptr);
}

void CategorizedFileChooserSaver::setDialogType (DialogType type)
{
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

    resized();
}

void CategorizedFileChooserSaver::setSelectionByName (const juce::String& name)
{
    for (int row = 0; row < listedFiles.size(); ++row)
    {
        if (listedFiles.getReference (row).getFileNameWithoutExtension() == name)
        {
            fileList.selectRow (row);
            return;
        }
    }

    fileList.deselectAllRows();
    setNameText (name);
}

juce::Component* CategorizedFileChooserSaver::showInModalWindow (juce::Component* origin, DialogType type,
                                                                 const juce::String& documentPath,
                                                                 juce::LookAndFeel* look,
                                                                 std::function<void (int)> onClose)
{
    setDialogType (type);

    if (documentPath.isEmpty())
    {
        setSelectionByName (unnamedFileName);
    }
    else if (juce::File::isAbsolutePath (documentPath))
    {
        const juce::File file (documentPath);
        const auto folder = file.getParentDirectory();
        juce::TreeViewItem* found = nullptr;

        for (int i = 0; i < directoryView.getNumRootFolders() && found == nullptr; ++i)
        {
            const auto rootFolder = directoryView.getRootFolder (i);

            if (rootFolder.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
                found = directoryView.getRootFolderItem (i);
            else if (folder.isAChildOf (rootFolder))
                found = directoryView.findDirectory (folder, directoryView.getRootFolderItem (i));
        }

        if (found != nullptr)
        {
            found->setSelected (true, true);

            for (auto* item = found; item != nullptr; item = item->getParentItem())
                item->setOpen (true);

            // Selecting the folder lists it; make sure the list shows this folder
            // even when it was already the selected one.
            selectFolder (DirectoryView::getFolderOfItem (found));
            setSelectionByName (file.getFileNameWithoutExtension());
        }
    }

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "File";
    options.content.setNonOwned (this);
    options.componentToCentreAround = findEditorRoot (origin);
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    auto* window = options.launchAsync();

    if (window != nullptr)
    {
        window->setLookAndFeel (look);

        if (onClose != nullptr)
            juce::ModalComponentManager::getInstance()->attachCallback (window,
                                                                        juce::ModalCallbackFunction::create (std::move (onClose)));
    }

    return window;
}

void CategorizedFileChooserSaver::listFile()
{
    listedFiles.clearQuick();

    for (auto& file : currentFolder.findChildFiles (juce::File::findFiles, false, "*" + APP_EXTENSION))
        if (glancer.glanceFile (file.getFullPathName()))
            listedFiles.add (file);

    listedFiles.sort();
    fileList.updateContent();
    fileList.deselectAllRows();
    fileList.repaint();
}

void CategorizedFileChooserSaver::selectFolder (const juce::File& folder)
{
    currentFolder = folder;
    listFile();
}

juce::File CategorizedFileChooserSaver::getCurrentFolder() const
{
    return currentFolder;
}

juce::String CategorizedFileChooserSaver::getNameText() const
{
    return nameEditor.getText();
}

void CategorizedFileChooserSaver::setNameText (const juce::String& text)
{
    nameEditor.setText (text, true);
    updateSaveButton();
}

juce::String CategorizedFileChooserSaver::getComposedPath() const
{
    return currentFolder.getChildFile (getNameText() + APP_EXTENSION).getFullPathName();
}

int CategorizedFileChooserSaver::getSelectedRow() const
{
    return fileList.getSelectedRow();
}

void CategorizedFileChooserSaver::updateSaveButton()
{
    saveButton.setEnabled (getNameText().isNotEmpty());
}

void CategorizedFileChooserSaver::resized()
{
    auto area = getLocalBounds().reduced (6);
    auto bottom = area.removeFromBottom (28);

    discardButton.setBounds (bottom.removeFromRight (80));
    bottom.removeFromRight (4);
    loadButton.setBounds (bottom.removeFromRight (80));
    bottom.removeFromRight (4);
    saveButton.setBounds (bottom.removeFromRight (80));
    bottom.removeFromRight (8);
    nameLabel.setBounds (bottom.removeFromLeft (60));
    nameEditor.setBounds (bottom);

    area.removeFromBottom (6);
    directoryView.setBounds (area.removeFromLeft (200));
    area.removeFromLeft (6);
    fileList.setBounds (area);
}

void CategorizedFileChooserSaver::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1F1F1F));
}

int CategorizedFileChooserSaver::getNumRows()
{
    return listedFiles.size();
}

void CategorizedFileChooserSaver::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, listedFiles.size()))
        return;

    if (selected)
        g.fillAll (juce::Colour (0xFF525252));

    const auto& file = listedFiles.getReference (row);
    g.setColour (juce::Colours::white);
    g.setFont ((float) height * 0.6f);
    g.drawText (file.getFileNameWithoutExtension(), 4, 0, width / 2 - 4, height, juce::Justification::centredLeft, true);
    g.drawText (file.getLastModificationTime().toString (true, true), width / 2, 0, width / 2 - 4, height,
                juce::Justification::centredLeft, true);
}

void CategorizedFileChooserSaver::selectedRowsChanged (int lastRowSelected)
{
    if (juce::isPositiveAndBelow (lastRowSelected, listedFiles.size()))
        setNameText (listedFiles.getReference (lastRowSelected).getFileNameWithoutExtension());
}
