// What the document does for the common bar (power, scale, settings, undo and
// redo) and for the open/save dialog (the document-file test and showing the
// dialog). Message thread only.

#include "model/TempelloDocument.h"

#include "model/DocumentFileFormat.h"

#include <algorithm>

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

// A step taken marks the document modified (after a save, an undone edit leaves
// the file different from what the editor shows); the history does that itself.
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
    if (auto* ui = DocumentUi::get())
        keepDialogWindow (ui->showSettingWindow (*this, origin, defaultLookAndFeel.get()));
}

void TempelloDocument::keepDialogWindow (juce::Component* window)
{
    dialogWindows.erase (std::remove (dialogWindows.begin(), dialogWindows.end(), nullptr), dialogWindows.end());

    if (window != nullptr)
        dialogWindows.emplace_back (window);
}

void TempelloDocument::closeDialogWindows()
{
    // Deleting a modal window directly is safe: its modal state is cancelled and
    // its completion callback runs later with result 0.
    for (auto& window : dialogWindows)
        delete window.getComponent();

    dialogWindows.clear();
}

//==============================================================================
bool TempelloDocument::glanceFile (const juce::String& path) const
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    return file.existsAsFile() && documentfile::glanceFile (file);
}

void TempelloDocument::showSaveLoadWindow (juce::Component* origin, SaveLoadDialogContent::DialogType type,
                                           std::function<void (int)> onClose)
{
    fileDialogDiscarded = false;

    if (fileChooserSaver != nullptr)
        keepDialogWindow (fileChooserSaver->showInModalWindow (origin, type, filePath, defaultLookAndFeel.get(),
                                                               std::move (onClose)));
}
