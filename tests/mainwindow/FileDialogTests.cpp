// The open/save and settings dialogs as the document shows them. These put real
// windows on the screen: run them under a display (xvfb-run -a).

#include <gtest/gtest.h>

#include "mainwindow/SettingView.h"
#include "model/TempelloDocument.h"

namespace
{
    void pumpMessages (int ms = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    juce::DialogWindow* currentDialog()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        if (modal.getNumModalComponents() == 0)
            return nullptr;
        return dynamic_cast<juce::DialogWindow*> (modal.getModalComponent (0));
    }

    bool hasDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    // Closes whatever a test left open.
    struct DialogCleanup
    {
        ~DialogCleanup()
        {
            while (auto* dialog = currentDialog())
                dialog->exitModalState (0);
            pumpMessages();
        }
    };

    // Stands in for the main window: the dialogs centre on the component of this name.
    struct MainStandIn
    {
        MainStandIn()
        {
            main.setName ("TempelloMainComponent");
            main.setSize (600, 400);
            main.addAndMakeVisible (button);
        }

        juce::Component main;
        juce::TextButton button;
    };
}

#define SKIP_WITHOUT_DISPLAY() \
    if (! hasDisplay()) GTEST_SKIP() << "needs a display"

TEST (FileDialog, OpensModalOnTheDocumentContentAndReportsItsResultWhenClosed)
{
    SKIP_WITHOUT_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    MainStandIn stand;
    int closedWith = -99;

    doc.showSaveLoadWindow (&stand.button, CategorizedFileChooserSaver::SaveAndLoad,
                            [&] (int result) { closedWith = result; });

    auto* dialog = currentDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "File");
    EXPECT_EQ (dialog->getContentComponent(), doc.fileChooserSaver.get());
    EXPECT_FALSE (dialog->isUsingNativeTitleBar());
    EXPECT_TRUE (dialog->isResizable());
    EXPECT_TRUE (doc.fileChooserSaver->getLoadButton().isVisible());
    EXPECT_FALSE (doc.fileChooserSaver->getDiscardButton().isVisible());
    EXPECT_EQ (doc.fileChooserSaver->getNameText(), unnamedFileName);

    doc.onDiscardRequested();
    pumpMessages();

    EXPECT_EQ (closedWith, 0);
    EXPECT_EQ (currentDialog(), nullptr);
    EXPECT_EQ (doc.fileChooserSaver->getParentComponent(), nullptr) << "the content outlives its window";

    // It can be shown again, now offering to discard instead of to load.
    doc.showSaveLoadWindow (&stand.button, CategorizedFileChooserSaver::SaveAndDiscard, {});
    ASSERT_NE (currentDialog(), nullptr);
    EXPECT_FALSE (doc.fileChooserSaver->getLoadButton().isVisible());
    EXPECT_TRUE (doc.fileChooserSaver->getDiscardButton().isVisible());
}

TEST (FileDialog, SelectsTheFolderAndRowOfTheCurrentFile)
{
    SKIP_WITHOUT_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    auto folder = doc.fileChooserSaver->userFolder.getChildFile ("Live Set");
    folder.createDirectory();
    const auto path = folder.getChildFile ("Groove" + APP_EXTENSION).getFullPathName();
    ASSERT_TRUE (doc.saveToFile (path, false));
    ASSERT_TRUE (doc.saveToFile (folder.getChildFile ("Another.sng").getFullPathName(), true));

    doc.fileChooserSaver->setNameText ("something else");
    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, {});

    auto& chooser = *doc.fileChooserSaver;
    EXPECT_EQ (chooser.getDirectoryView().getSelectedFolder(), folder);
    EXPECT_EQ (chooser.getCurrentFolder(), folder);
    ASSERT_EQ (chooser.getListedFiles().size(), 2);
    ASSERT_GE (chooser.getSelectedRow(), 0);
    EXPECT_EQ (chooser.getListedFiles()[chooser.getSelectedRow()].getFileNameWithoutExtension(), "Groove");
    EXPECT_EQ (chooser.getNameText(), "Groove");

    folder.deleteRecursively();
}

TEST (FileDialog, ACurrentFileOutsideTheFolderTreeSelectsNothingButStillOpens)
{
    SKIP_WITHOUT_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    doc.filePath = "/nowhere/in/particular/Song.sng";
    doc.fileChooserSaver->setNameText ("typed");

    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, {});

    EXPECT_NE (currentDialog(), nullptr);
    EXPECT_EQ (doc.fileChooserSaver->getSelectedRow(), -1);
    EXPECT_EQ (doc.fileChooserSaver->getNameText(), "typed");
}

TEST (FileDialog, SaveButtonWritesTheChosenFileAndClosesTheDialog)
{
    SKIP_WITHOUT_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    doc.modified = true;
    int closedWith = -99;

    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, [&] (int r) { closedWith = r; });
    doc.fileChooserSaver->setNameText ("Saved From Dialog");
    doc.fileChooserSaver->getSaveButton().onClick();
    pumpMessages();

    const auto expected = doc.fileChooserSaver->userFolder.getChildFile ("Saved From Dialog.sng");
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_EQ (doc.filePath, expected.getFullPathName());
    EXPECT_FALSE (doc.modified);
    EXPECT_EQ (closedWith, 0);
    EXPECT_EQ (currentDialog(), nullptr);

    expected.deleteFile();
}

TEST (SettingDialog, ConfigButtonOpensTheModalSettingDialog)
{
    SKIP_WITHOUT_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    MainStandIn stand;

    doc.onConfigButton (stand.button);

    auto* dialog = currentDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Setting");
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_FALSE (dialog->isUsingNativeTitleBar());
    auto* content = dynamic_cast<SettingView*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->tabs.getNumTabs(), 1);

    // Escape closes it; the window takes its content with it.
    juce::Component::SafePointer<SettingView> watch (content);
    static_cast<juce::Component&> (*dialog).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_EQ (currentDialog(), nullptr);
    EXPECT_EQ (watch.getComponent(), nullptr);
}
