#pragma once

#include "model/DocumentUi.h"

// The main window's side of what the document owns or opens: the program's
// default look, the open/save dialog and the "Setting" window.
class MainWindowDocumentUi : public DocumentUi
{
public:
    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override;
    std::unique_ptr<SaveLoadDialogContent> createSaveLoadDialogContent (TempelloDocument& document) override;
    juce::Component* showSettingWindow (TempelloDocument& document, juce::Component& origin,
                                        juce::LookAndFeel* look) override;

    // Installs one for the rest of the process; any thread, any number of times.
    static void install();
};
