// Files and folders whose names are not UTF-8 text, beside the user's documents
// and backups: the "File" dialog lists the documents around them, shows none of
// them in its table or its tree, and counts only the documents; the plug-in's
// backup step neither removes them nor stops writing its backup. Every bad name
// is made, checked and removed by its bytes (common/BadNames.h).

#include <gtest/gtest.h>

#include "common/BadNames.h"
#include "common/GuiTestSupport.h"
#include "common/TestSupport.h"

#include "engine/PluginProcessor.h"
#include "mainwindow/DirectoryView.h"
#include "mainwindow/DocumentFolderRules.h"
#include "mainwindow/FileSaver.h"
#include "model/UserFolders.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace badnametests
{
    const std::string documentText { "<Pulsewright xmlver=\"1\"/>" };

    // Takes every file for a document, and keeps each path it was asked about.
    struct RecordingGlancer : public FileGlancer
    {
        bool glanceFile (const juce::String& path) const override
        {
            asked.add (path);
            return true;
        }

        mutable juce::StringArray asked;
    };

    juce::KeyPress typedLetter (juce::juce_wchar character)
    {
        return juce::KeyPress ((int) character, {}, character);
    }

    // A document store and a backup folder beside it, each holding good documents
    // and bad names:
    //
    //   userdata/Alpha.sng, Café.sng                  documents
    //   userdata/Sub/Deep.sng                         a document in a sub-folder
    //   userdata/<each bad document name>             and in Sub/, and in:
    //   userdata/<Latin-1 folder>/                    a folder of a bad name
    //   backup/<100 backups>                          named by their times
    //   backup/<each bad document name>               older than every backup
    //   backup/<Latin-1 folder>/
    class BadNamesBeside : public ::testing::Test
    {
    protected:
        BadNamesBeside()
            : root (testsupport::getTestHome().getChildFile ("bad-names-" + juce::Uuid().toString())),
              user (root.getChildFile (USER_SEQUENCE_DIR_NAME)),
              backup (root.getChildFile (BACKUP_DIR_NAME)),
              userPath (user.getFullPathName().toStdString()),
              backupPath (backup.getFullPathName().toStdString())
        {
            root.createDirectory();
            user.createDirectory();
            backup.createDirectory();
            user.getChildFile ("Sub").createDirectory();

            for (auto name : { "Alpha", "Caf\xc3\xa9", "Sub/Deep" })
                user.getChildFile (juce::String::fromUTF8 (name) + APP_EXTENSION).replaceWithText (documentText);

            // Older than any backup: pruned first, were they taken for backups.
            const std::time_t longAgo = 946684800;    // 2000-01-01

            for (const auto* folder : { &userPath, &backupPath })
            {
                const auto badFolder = badnames::join (*folder, badnames::latin1Folder());
                badFolderPaths.push_back (badFolder);
                EXPECT_TRUE (badnames::makeFolder (badFolder));

                for (const auto& name : badnames::documents())
                {
                    for (const auto& where : { *folder, badFolder })
                    {
                        badPaths.push_back (badnames::join (where, name));
                        EXPECT_TRUE (badnames::writeFile (badPaths.back(), documentText, longAgo));
                    }
                }
            }

            for (const auto& name : badnames::documents())
            {
                badPaths.push_back (badnames::join (userPath + "/Sub", name));
                EXPECT_TRUE (badnames::writeFile (badPaths.back(), documentText, longAgo));
            }

            badPaths.insert (badPaths.end(), badFolderPaths.begin(), badFolderPaths.end());

            const auto oldest = juce::Time::getCurrentTime() - juce::RelativeTime::days (30);

            for (int i = 0; i < TempelloPluginAudioProcessor::maximumBackups; ++i)
                backupNames.push_back (TempelloPluginAudioProcessor::getBackupFileName (oldest + juce::RelativeTime::minutes (i))
                                           .toStdString());

            for (const auto& name : backupNames)
                EXPECT_TRUE (badnames::writeFile (badnames::join (backupPath, name), documentText));
        }

        ~BadNamesBeside() override
        {
            guitest::dismissAllModals();
            dialog.reset();
            // The framework's own removal would read the bad names as text.
            badnames::removeTree (root.getFullPathName().toStdString());
        }

        CategorizedFileChooserSaver& build()
        {
            dialog = std::make_unique<CategorizedFileChooserSaver> (glancer, user, backup);
            return *dialog;
        }

        std::vector<std::string> namesShown() const
        {
            std::vector<std::string> names;

            for (const auto& entry : dialog->getEntries())
                names.push_back (entry.name.toStdString());

            std::sort (names.begin(), names.end());
            return names;
        }

        // Each row names, byte for byte, a file that is there.
        void expectRowsNameFilesThatAreThere() const
        {
            for (const auto& entry : dialog->getEntries())
                EXPECT_TRUE (badnames::isFile (entry.fullPath.toStdString())) << entry.fullPath;
        }

        static std::vector<std::string> subItemPaths (const FileTreeViewItem& item)
        {
            std::vector<std::string> paths;

            for (int i = 0; i < item.getNumSubItems(); ++i)
                if (auto* sub = dynamic_cast<FileTreeViewItem*> (item.getSubItem (i)))
                    paths.push_back (sub->directory.getFullPathName().toStdString());

            std::sort (paths.begin(), paths.end());
            return paths;
        }

        FileTreeViewItem* topLevelItemFor (const juce::File& folder)
        {
            auto& view = dialog->getDirectoryView();

            for (int i = 0; i < view.getNumTopLevelItems(); ++i)
                if (view.getTopLevelItem (i)->directory == folder)
                    return view.getTopLevelItem (i);

            return nullptr;
        }

        // The backup folder shows in the tree after five presses of "b".
        FileTreeViewItem* revealBackups()
        {
            auto& view = dialog->getDirectoryView();

            for (int i = 0; i < 5; ++i)
                view.keyPressed (typedLetter ('b'), &view);

            return topLevelItemFor (backup);
        }

        void expectEveryBadNameStillThere() const
        {
            for (const auto& path : badPaths)
                EXPECT_TRUE (badnames::exists (path)) << "removed: " << badnames::describe (path);
        }

        const juce::File root, user, backup;
        const std::string userPath, backupPath;
        std::vector<std::string> badPaths, badFolderPaths, backupNames;
        RecordingGlancer glancer;
        std::unique_ptr<CategorizedFileChooserSaver> dialog;
    };
}

using badnametests::BadNamesBeside;

//==============================================================================
TEST_F (BadNamesBeside, TheFileDialogListsTheDocumentsAndNoneOfTheBadNames)
{
    auto& d = build();

    // The document store: its two documents, whatever lies beside them.
    EXPECT_EQ (d.getCurrentDirectory(), user);
    EXPECT_EQ (namesShown(), (std::vector<std::string> { "Alpha", "Caf\xc3\xa9" }));
    expectRowsNameFilesThatAreThere();

    // Its tree: the sub-folder, not the folder of a bad name.
    auto* userData = topLevelItemFor (user);
    ASSERT_NE (userData, nullptr);
    ASSERT_EQ (subItemPaths (*userData), (std::vector<std::string> { userPath + "/Sub" }));
    EXPECT_EQ (userData->getSubItem (0)->getNumSubItems(), 0);

    // The sub-folder: its one document.
    d.changeDirectory (user.getChildFile ("Sub"));
    EXPECT_EQ (namesShown(), (std::vector<std::string> { "Deep" }));
    expectRowsNameFilesThatAreThere();

    // What a folder holds, as the prompt to remove it counts it.
    EXPECT_EQ (documentfolders::countDocuments (user), 3);
    EXPECT_EQ (documentfolders::countDocuments (user.getChildFile ("Sub")), 1);

    // The backups: every backup, nothing else; no folder below.
    auto* backups = revealBackups();
    ASSERT_NE (backups, nullptr);
    EXPECT_TRUE (subItemPaths (*backups).empty());
    d.changeDirectory (backup);
    EXPECT_EQ (d.getEntries().size(), backupNames.size());
    expectRowsNameFilesThatAreThere();

    // Nothing of a bad name was taken for a path on the way.
    for (const auto& path : glancer.asked)
        EXPECT_TRUE (badnames::isFile (path.toStdString())) << path;

    d.refreshListing();
    expectEveryBadNameStillThere();
}

TEST_F (BadNamesBeside, TheBackupStepLeavesTheBadNamesAndStillWritesItsBackup)
{
    const auto& documentText = badnametests::documentText;
    const juce::MemoryBlock text (documentText.data(), documentText.size());
    const auto written = TempelloPluginAudioProcessor::writeBackupFile (backup, juce::Time::getCurrentTime(), text);

    ASSERT_NE (written, juce::File());
    EXPECT_TRUE (badnames::isFile (written.getFullPathName().toStdString()));
    EXPECT_EQ (written.loadFileAsString(), juce::String (documentText));

    // Room for it was made among the backups, the oldest going; the older files
    // of bad names are neither backups nor anything the step may remove.
    EXPECT_FALSE (badnames::exists (badnames::join (backupPath, backupNames.front())));

    for (size_t i = 1; i < backupNames.size(); ++i)
        EXPECT_TRUE (badnames::exists (badnames::join (backupPath, backupNames[i]))) << backupNames[i];

    expectEveryBadNameStillThere();

    // A second step in the same folder goes on the same way.
    const auto again = TempelloPluginAudioProcessor::writeBackupFile (backup, juce::Time::getCurrentTime(), text);
    ASSERT_NE (again, juce::File());
    EXPECT_NE (again, written);
    EXPECT_FALSE (badnames::exists (badnames::join (backupPath, backupNames[1])));
    expectEveryBadNameStillThere();

    // The dialog lists the backups there are, none of the bad names.
    auto& d = build();
    ASSERT_NE (revealBackups(), nullptr);
    d.changeDirectory (backup);
    EXPECT_EQ (d.getEntries().size(), backupNames.size());
    expectRowsNameFilesThatAreThere();
}
