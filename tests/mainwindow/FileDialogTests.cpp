// The open/save and settings dialogs as the document shows them. These put real
// windows on the screen: run them under a display (xvfb-run -a).

#include <gtest/gtest.h>

#include "common/GuiTestSupport.h"

#include "mainwindow/FileSaver.h"
#include "mainwindow/SettingView.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Waiter.h"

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

    CategorizedFileChooserSaver& chooserOf (TempelloDocument& doc)
    {
        return dynamic_cast<CategorizedFileChooserSaver&> (*doc.fileChooserSaver);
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

TEST (FileDialog, OpensModalOnTheDocumentContentAndReportsItsResultWhenClosed)
{
    GUI_TEST_REQUIRES_DISPLAY();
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
    EXPECT_TRUE (chooserOf (doc).getLoadButton().isVisible());
    EXPECT_FALSE (chooserOf (doc).getDiscardButton().isVisible());
    EXPECT_EQ (chooserOf (doc).getNameText(), unnamedFileName);

    doc.onDiscardRequested();
    pumpMessages();

    EXPECT_EQ (closedWith, 0);
    EXPECT_EQ (currentDialog(), nullptr);
    EXPECT_EQ (chooserOf (doc).getParentComponent(), nullptr) << "the content outlives its window";

    // It can be shown again, now offering to discard instead of to load.
    doc.showSaveLoadWindow (&stand.button, CategorizedFileChooserSaver::SaveAndDiscard, {});
    ASSERT_NE (currentDialog(), nullptr);
    EXPECT_FALSE (chooserOf (doc).getLoadButton().isVisible());
    EXPECT_TRUE (chooserOf (doc).getDiscardButton().isVisible());
}

TEST (FileDialog, SelectsTheFolderAndRowOfTheCurrentFile)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // The tree is read when the dialog is built, with the document.
    const auto folder = juce::File (getDefaultDirectory ("Pulsewright")).getChildFile (USER_SEQUENCE_DIR_NAME)
                                                                        .getChildFile ("Live Set").getChildFile ("Takes");
    folder.createDirectory();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    ASSERT_EQ (folder.getParentDirectory().getParentDirectory(), chooserOf (doc).userDirectory);
    const auto path = folder.getChildFile ("Groove" + APP_EXTENSION).getFullPathName();
    ASSERT_TRUE (doc.saveToFile (path, false));
    ASSERT_TRUE (doc.saveToFile (folder.getChildFile ("Another.sng").getFullPathName(), true));

    chooserOf (doc).setNameText ("something else");
    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, {});

    auto& chooser = chooserOf (doc);
    ASSERT_NE (chooser.getDirectoryView().getSelectedItem(), nullptr);
    EXPECT_EQ (chooser.getDirectoryView().getSelectedItem()->directory, folder);
    EXPECT_EQ (chooser.getCurrentDirectory(), folder);
    ASSERT_EQ (chooser.getEntries().size(), 2u);
    ASSERT_GE (chooser.getSelectedRow(), 0);
    EXPECT_EQ (chooser.getEntries()[(size_t) chooser.getSelectedRow()].name, "Groove");
    EXPECT_EQ (chooser.getNameText(), "Groove");
    EXPECT_TRUE (chooser.getDirectoryView().getSelectedItem()->getParentItem()->isOpen()) << "its folders are opened";

    folder.getParentDirectory().deleteRecursively();
}

// Listing a folder parses every ".sng" in it: a file built to overflow the
// parser's stack must neither crash the dialog nor hide the documents beside it.
TEST (FileDialog, ListingAFolderWithHostileFilesShowsOnlyTheDocuments)
{
    TempelloDocument doc (true);
    auto& chooser = chooserOf (doc);
    auto folder = chooser.userDirectory.getChildFile ("From Elsewhere");
    folder.deleteRecursively();
    folder.createDirectory();

    ASSERT_TRUE (doc.saveToFile (folder.getChildFile ("Good.sng").getFullPathName(), true));
    folder.getChildFile ("Deep.sng").replaceWithText ("<Pulsewright xmlver=\"1\">"
                                                      + juce::String::repeatedString ("<a>", 100000)
                                                      + juce::String::repeatedString ("</a>", 100000)
                                                      + "</Pulsewright>");

    chooser.changeDirectory (folder);

    const auto& listed = chooser.getEntries();
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "Good");

    folder.deleteRecursively();
}

TEST (FileDialog, ACurrentFileOutsideTheFolderTreeSelectsNothingButStillOpens)
{
    GUI_TEST_REQUIRES_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    doc.filePath = "/nowhere/in/particular/Song.sng";
    chooserOf (doc).setNameText ("typed");

    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, {});

    EXPECT_NE (currentDialog(), nullptr);
    EXPECT_EQ (chooserOf (doc).getSelectedRow(), -1);
    EXPECT_EQ (chooserOf (doc).getNameText(), "typed");
}

TEST (FileDialog, SaveButtonWritesTheChosenFileAndClosesTheDialog)
{
    GUI_TEST_REQUIRES_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    doc.modified = true;
    int closedWith = -99;

    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, [&] (int r) { closedWith = r; });
    chooserOf (doc).setNameText ("Saved From Dialog");
    chooserOf (doc).getSaveButton().onClick();
    pumpMessages();

    const auto expected = chooserOf (doc).userDirectory.getChildFile ("Saved From Dialog.sng");
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_EQ (doc.filePath, expected.getFullPathName());
    EXPECT_FALSE (doc.modified);
    EXPECT_EQ (closedWith, 0);
    EXPECT_EQ (currentDialog(), nullptr);

    expected.deleteFile();
}

TEST (SettingDialog, ConfigButtonOpensTheModalSettingDialog)
{
    GUI_TEST_REQUIRES_DISPLAY();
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

TEST (DocumentDialogs, ADocumentThatGoesClosesItsOpenFileAndSettingWindowsFirst)
{
    // A plug-in can be removed while one of its dialogs is open: the windows must
    // not outlive the document they edit nor the look they are drawn with (its
    // destructor asserts while a component still uses it).
    GUI_TEST_REQUIRES_DISPLAY();
    MainStandIn stand;
    int fileClosedWith = -99;
    juce::Component::SafePointer<juce::Component> fileWindow, settingWindow;
    juce::Component::SafePointer<juce::Component> settingContent;

    {
        TempelloDocument doc (true);

        doc.showSaveLoadWindow (&stand.button, CategorizedFileChooserSaver::SaveAndLoad,
                                [&] (int result) { fileClosedWith = result; });
        fileWindow = currentDialog();
        doc.onConfigButton (stand.button);
        settingWindow = currentDialog();

        ASSERT_NE (fileWindow, nullptr);
        ASSERT_NE (settingWindow, nullptr);
        ASSERT_NE (fileWindow, settingWindow);
        settingContent = static_cast<juce::DialogWindow*> (settingWindow.getComponent())->getContentComponent();
        EXPECT_EQ (&fileWindow->getLookAndFeel(), doc.defaultLookAndFeel.get());
        EXPECT_EQ (&settingWindow->getLookAndFeel(), doc.defaultLookAndFeel.get());
    }

    EXPECT_EQ (fileWindow, nullptr);
    EXPECT_EQ (settingWindow, nullptr);
    EXPECT_EQ (settingContent, nullptr);

    pumpMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (fileClosedWith, 0) << "the caller still hears that the dialog ended";
}

TEST (FileDialog, LoadingANameWithoutADocumentDoesNothingAndLeavesTheDialogOpen)
{
    GUI_TEST_REQUIRES_DISPLAY();
    TempelloDocument doc (true);
    DialogCleanup cleanup;  // the dialogs close before their document goes
    const auto before = doc.patterns.front()->uuid;

    doc.showSaveLoadWindow (nullptr, CategorizedFileChooserSaver::SaveAndLoad, {});
    chooserOf (doc).setNameText ("No Such Sequence");
    chooserOf (doc).getLoadButton().onClick();
    pumpMessages();

    EXPECT_NE (currentDialog(), nullptr);
    EXPECT_FALSE (doc.waiter->isArmed());
    EXPECT_EQ (doc.flushHandshake.load(), 0);
    EXPECT_EQ (doc.patterns.front()->uuid, before);
}
