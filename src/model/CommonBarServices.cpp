// What the document does for the common bar (power, scale, settings, undo and
// redo) and for the open/save dialog (the document-file test and showing the
// dialog). Message thread only.

#include "model/TempelloDocument.h"

#include "mainwindow/SettingView.h"
#include "model/DocumentFileFormat.h"
#include "widgets/Palette.h"
#include "widgets/TempelloDefaultLaF.h"

namespace
{
    // The component a dialog opened from `origin` is centred on: the main
    // component that holds it, or nothing (the dialog then centres on the screen).
    juce::Component* findMainComponent (juce::Component* origin)
    {
        for (auto* c = origin; c != nullptr; c = c->getParentComponent())
            if (c->getName() == "TempelloMainComponent")
                return c;

        return nullptr;
    }
}

//==============================================================================
bool TempelloDocument::getBypassed() const
{
    return ! on.load();
}

void TempelloDocument::setBypassed (bool bypassed)
{
    on.exchange (! bypassed);
}

int TempelloDocument::getScalePercent() const
{
    return 100;
}

void TempelloDocument::setScalePercent (int)
{
}

void TempelloDocument::onUndoButton (juce::Component&)
{
    actionManager.undo();
}

void TempelloDocument::onRedoButton (juce::Component&)
{
    actionManager.redo();
}

void TempelloDocument::onConfigButton (juce::Component& origin)
{
    auto content = std::make_unique<SettingView> (*this);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Setting";
    options.content.setOwned (content.release());
    options.componentToCentreAround = findMainComponent (&origin);
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    // Modal without a completion callback; the window deletes itself and its
    // content when closed. Every edit has already reached the document by then.
    if (auto* window = options.launchAsync())
        window->setLookAndFeel (defaultLookAndFeel.get());
}

//==============================================================================
bool TempelloDocument::glanceFile (const juce::String& path) const
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    if (! file.existsAsFile())
        return false;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    auto root = documentfile::parseDocument (bytes.getData(), bytes.getSize());
    return root != nullptr && documentfile::hasDocumentRootName (*root);
}

void TempelloDocument::showSaveLoadWindow (juce::Component* origin, CategorizedFileChooserSaver::DialogType type,
                                           std::function<void (int)> onClose)
{
    auto& chooser = *fileChooserSaver;

    chooser.setDialogType (type);

    if (filePath.isEmpty())
    {
        chooser.setSelectionByName (unnamedFileName);
    }
    else if (juce::File::isAbsolutePath (filePath))
    {
        const juce::File file (filePath);
        const auto folder = file.getParentDirectory();
        auto& tree = chooser.getDirectoryView();
        juce::TreeViewItem* found = nullptr;

        for (int i = 0; i < tree.getNumRootFolders() && found == nullptr; ++i)
        {
            const auto rootFolder = tree.getRootFolder (i);

            if (rootFolder.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
                found = tree.getRootFolderItem (i);
            else if (folder.isAChildOf (rootFolder))
                found = tree.findDirectory (folder, tree.getRootFolderItem (i));
        }

        if (found != nullptr)
        {
            found->setSelected (true, true);

            for (auto* item = found; item != nullptr; item = item->getParentItem())
                item->setOpen (true);

            // Selecting the folder lists it; make sure the list shows this folder
            // even when it was already the selected one.
            chooser.selectFolder (DirectoryView::getFolderOfItem (found));
            chooser.setSelectionByName (file.getFileNameWithoutExtension());
        }
    }

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "File";
    options.content.setNonOwned (&chooser);
    options.componentToCentreAround = findMainComponent (origin);
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    if (auto* window = options.launchAsync())
    {
        window->setLookAndFeel (defaultLookAndFeel.get());

        if (onClose != nullptr)
            juce::ModalComponentManager::getInstance()->attachCallback (window,
                                                                        juce::ModalCallbackFunction::create (std::move (onClose)));
    }
}
