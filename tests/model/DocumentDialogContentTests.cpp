/*
 * Tests CategorizedFileChooserSaver, the file dialog's content, against a temporary user folder.
 * The folder holds one acceptable document, one .sng file with the wrong text, a .txt file with
 * the right text, and a subfolder. PrefixGlancer accepts a file only by its opening text, so the
 * listing shows which files pass through the glancer. Each test drives the component through
 * setters and button clicks and reads its state back through getters.
 */
#include <gtest/gtest.h>

#include "mainwindow/FileSaver.h"
#include "model/UserFolders.h"

namespace
{
    struct PrefixGlancer : public FileGlancer
    {
        bool glanceFile (const juce::String& path) const override
        {
            // Reads the whole file and accepts it only if the text starts with the prefix.
            // Broken.sng fails this test; Other.txt passes it but is still not listed.
            return juce::File (path).loadFileAsString().startsWith ("<Pulsewright");
        }
    };

    struct DialogContent : public ::testing::Test
    {
        void SetUp() override
        {
            // createTempFile gives only a unique path; createDirectory turns it into the scratch
            // root, which TearDown deletes recursively.
            root = juce::File::createTempFile ("dialog-content");
            root.createDirectory();
            userFolder = root.getChildFile ("userdata");
            userFolder.createDirectory();
            userFolder.getChildFile ("Song A.sng").replaceWithText ("<Pulsewright/>");
            userFolder.getChildFile ("Broken.sng").replaceWithText ("garbage");
            userFolder.getChildFile ("Other.txt").replaceWithText ("<Pulsewright/>");
            userFolder.getChildFile ("Sub").createDirectory();
            // The backup folder is passed as a path only; it is never created here.
            content = std::make_unique<CategorizedFileChooserSaver> (glancer, userFolder, root.getChildFile ("backup"));
        }

        void TearDown() override
        {
            content.reset();
            root.deleteRecursively();
        }

        PrefixGlancer glancer;
        juce::File root, userFolder;
        std::unique_ptr<CategorizedFileChooserSaver> content;
    };
}

TEST_F (DialogContent, StartsOnTheUserFolderListingOnlyAcceptedDocuments)
{
    EXPECT_EQ (content->getWidth(), 700);
    EXPECT_EQ (content->getHeight(), 300);
    EXPECT_EQ (content->getCurrentFolder(), userFolder);
    ASSERT_EQ (content->getListedFiles().size(), 1);
    EXPECT_EQ (content->getListedFiles()[0].getFileName(), "Song A.sng");
    EXPECT_FALSE (content->getSaveButton().isEnabled());
    EXPECT_FALSE (content->getDiscardButton().isVisible());
    ASSERT_EQ (content->getDirectoryView().getNumRootFolders(), 1);
    EXPECT_EQ (content->getDirectoryView().getRootFolder (0), userFolder);

    // Sub is found below the single root, but root itself lies above the user folder and is not
    // found.
    auto* found = content->getDirectoryView().findDirectory (userFolder.getChildFile ("Sub"),
                                                             content->getDirectoryView().getRootFolderItem (0));
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (DirectoryView::getFolderOfItem (found), userFolder.getChildFile ("Sub"));
    EXPECT_EQ (content->getDirectoryView().findDirectory (root, content->getDirectoryView().getRootFolderItem (0)), nullptr);
}

TEST_F (DialogContent, SelectionByNamePicksTheRowOrFillsTheNameField)
{
    // A name matching a listed file selects its row and copies the name into the field.
    content->setSelectionByName ("Song A");
    EXPECT_EQ (content->getSelectedRow(), 0);
    EXPECT_EQ (content->getNameText(), "Song A");

    // The unnamed file name matches no row, so no row is selected, the name goes into the field
    // and Save becomes enabled.
    content->setSelectionByName (unnamedFileName);
    EXPECT_EQ (content->getSelectedRow(), -1);
    EXPECT_EQ (content->getNameText(), "Unnamed");
    EXPECT_TRUE (content->getSaveButton().isEnabled());
}

TEST_F (DialogContent, ButtonsHandTheComposedPathToTheCallbacks)
{
    juce::StringArray saved, loaded;
    int discarded = 0;
    content->onSave = [&] (const juce::String& p) { saved.add (p); };
    content->onLoad = [&] (const juce::String& p) { loaded.add (p); };
    content->onDiscard = [&] { ++discarded; };

    auto click = [] (juce::Button& button)
    {
        button.triggerClick();   // delivered through the message loop
        // Runs the dispatch loop for up to 20 ms so the click reaches its handler before the next
        // step.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    content->setNameText ("New one");
    click (content->getSaveButton());
    click (content->getLoadButton());   // no such file: not handed over
    content->setNameText ("Song A");
    click (content->getLoadButton());
    click (content->getDiscardButton());

    // Save hands over the name joined to the current folder with the .sng extension. The first
    // Load was dropped because New one.sng does not exist, so loaded holds only Song A's path.
    EXPECT_EQ (saved.joinIntoString ("|"), userFolder.getChildFile ("New one.sng").getFullPathName());
    EXPECT_EQ (loaded.joinIntoString ("|"), userFolder.getChildFile ("Song A.sng").getFullPathName());
    EXPECT_EQ (discarded, 1);
}

TEST_F (DialogContent, DialogTypeChoosesTheButtons)
{
    // SaveAndDiscard shows Save and Discard and hides Load; SaveAndLoad below does the reverse for
    // Load and Discard.
    content->setDialogType (CategorizedFileChooserSaver::SaveAndDiscard);
    EXPECT_TRUE (content->getSaveButton().isVisible());
    EXPECT_FALSE (content->getLoadButton().isVisible());
    EXPECT_TRUE (content->getDiscardButton().isVisible());

    content->setDialogType (CategorizedFileChooserSaver::NameEditorOnly);
    EXPECT_TRUE (content->getDiscardButton().isVisible()) << "any other type leaves the buttons as they are";

    content->setDialogType (CategorizedFileChooserSaver::SaveAndLoad);
    EXPECT_TRUE (content->getLoadButton().isVisible());
    EXPECT_FALSE (content->getDiscardButton().isVisible());
}
