/*
 * Supplies the main window's hooks for the document: a new default look-and-feel, an open/save
 * dialog bound to the document, and a fixed-size "Setting" dialog centred on the editor root.
 * install() registers a single static instance with DocumentUi.
 */
#include "mainwindow/MainWindowDocumentUi.h"

#include "mainwindow/EditorRootLookup.h"
#include "mainwindow/FileSaver.h"
#include "mainwindow/SettingView.h"
#include "model/TempelloDocument.h"
#include "widgets/Palette.h"
#include "widgets/TempelloDefaultLaF.h"

std::unique_ptr<juce::LookAndFeel> MainWindowDocumentUi::createLookAndFeel()
{
    return std::make_unique<TempelloDefaultLaF>();
}

std::unique_ptr<SaveLoadDialogContent> MainWindowDocumentUi::createSaveLoadDialogContent (TempelloDocument& document)
{
    return std::make_unique<CategorizedFileChooserSaver> (document);
}

juce::Component* MainWindowDocumentUi::showSettingWindow (TempelloDocument& document, juce::Component& origin,
                                                          juce::LookAndFeel* look)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Setting";
    options.content.setOwned (new SettingView (document));
    options.componentToCentreAround = findEditorRoot (&origin);
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    // Modal without a completion callback; every edit has already reached the
    // document by the time it closes.
    auto* window = options.launchAsync();

    // launchAsync may return null. In that case no look is set, and null is passed back to the
    // caller.
    if (window != nullptr)
        window->setLookAndFeel (look);

    return window;
}

void MainWindowDocumentUi::install()
{
    // A function-local static is built once and lives until exit, so the pointer handed over stays
    // valid however often install runs.
    static MainWindowDocumentUi ui;
    DocumentUi::install (&ui);
}
