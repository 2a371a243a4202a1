// A save that does not happen says why, in words the user can act on, and keeps
// the changes; a "Yes" to a save prompt that could only end in such a refusal
// lets the user name the file instead. A link on the way to "User Data" is no
// reason to refuse anything.

#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "engine/PluginProcessor.h"
#include "mainwindow/DirectoryView.h"
#include "model/FileReplacement.h"
#include "model/UserFolders.h"
#include "model/Waiter.h"

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace docfiletest;

namespace saverefusal
{
    juce::String fullPath (const juce::File& file) { return file.getFullPathName(); }

    bool setMode (const juce::File& file, mode_t mode)
    {
        return ::chmod (fullPath (file).toRawUTF8(), mode) == 0;
    }

    // Written straight, without a temporary name beside it: a name too long for a
    // save of ours must still be made for the test.
    bool writeDirectly (const juce::File& file, const juce::String& text)
    {
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.writeText (text, false, false, nullptr))
            return false;

        out.flush();
        return out.getStatus().wasOk();
    }

    juce::String lastMessage (const ScriptedUser& user)
    {
        return user.requests.empty() ? juce::String ("(no alert)") : user.requests.back().message;
    }

    // The test home's ".config" moved to a folder elsewhere and a link to it put
    // in its place, as a dotfile manager leaves a home: every path the program
    // spells to "User Data" then runs through a link. Put back as it was after.
    class LinkedConfigFolder
    {
    public:
        LinkedConfigFolder()
            : config (testsupport::getTestHome().getChildFile (".config")),
              dotfiles (testsupport::getTestHome().getChildFile ("dotfiles-" + juce::Uuid().toString())),
              real (dotfiles.getChildFile ("config"))
        {
            config.createDirectory();
            dotfiles.createDirectory();
            inPlace = ! config.isSymbolicLink() && ::rename (fullPath (config).toRawUTF8(), fullPath (real).toRawUTF8()) == 0
                      && makeLink (config, fullPath (real));
        }

        ~LinkedConfigFolder()
        {
            if (real.isDirectory())
            {
                if (config.isSymbolicLink())
                    ::unlink (fullPath (config).toRawUTF8());

                ::rename (fullPath (real).toRawUTF8(), fullPath (config).toRawUTF8());
            }

            dotfiles.deleteRecursively();
        }

        bool isInPlace() const { return inPlace; }

        const juce::File config, dotfiles, real;

    private:
        bool inPlace = false;
    };

    FileTreeViewItem* treeItemFor (CategorizedFileChooserSaver& dialog, const juce::File& folder)
    {
        auto& view = dialog.getDirectoryView();
        return view.findDirectory (folder, &view.getRootItem());
    }

    juce::Array<juce::File> backupsIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*" + APP_EXTENSION);
    }
}

using namespace saverefusal;

TEST (SaveRefusal, AReadOnlyDocumentIsNeverReplacedAndSaysSoEveryWayItIsSaved)
{
    ScratchFolder scratch;

    enum class Way { saveOwnFile, overwriteAnotherDocument, yesBeforeALoad };

    for (const auto way : { Way::saveOwnFile, Way::overwriteAnotherDocument, Way::yesBeforeALoad })
    {
        SCOPED_TRACE ((int) way);
        ScriptedUser user;
        ScopedAlertPresenter presenter (user);
        TempelloDocument doc (true);

        const auto own = scratch.file ("Own.sng");
        const auto other = scratch.file ("Other.sng");
        ASSERT_TRUE (doc.saveToFile (fullPath (other), false));
        ASSERT_TRUE (doc.saveToFile (fullPath (own), false));
        const auto before = own.loadFileAsString();
        doc.memo = "unsaved edit";
        doc.modified = true;

        const auto readOnly = way == Way::overwriteAnotherDocument ? other : own;
        const auto kept = readOnly.loadFileAsString();
        ASSERT_TRUE (setMode (readOnly, 0444));

        if (way == Way::saveOwnFile)
        {
            doc.onSaveRequested (fullPath (own));
        }
        else if (way == Way::overwriteAnotherDocument)
        {
            user.answers = { 1 };
            doc.onSaveRequested (fullPath (other));
        }
        else
        {
            EXPECT_FALSE (doc.mayOverwriteFilePath());
            user.answers = { 1 };
            doc.onLoadRequested (fullPath (other));
            EXPECT_FALSE (doc.waiter->isArmed()) << "nothing is loaded over the changes";
        }

        EXPECT_EQ (readOnly.loadFileAsString(), kept);
        EXPECT_EQ (own.loadFileAsString(), before);
        EXPECT_TRUE (doc.modified);
        EXPECT_EQ (doc.memo, "unsaved edit");
        EXPECT_EQ (doc.filePath, fullPath (own));

        if (way == Way::yesBeforeALoad)
        {
            // The user names the file in the dialog first, as for a document without one.
            EXPECT_EQ (user.requests.size(), 1u) << lastMessage (user);
            EXPECT_EQ (fileDialogOf (doc).getNameText(), unnamedFileName);
        }
        else
        {
            ASSERT_FALSE (user.requests.empty());
            EXPECT_EQ (user.requests.back().title, "Save");
            EXPECT_EQ (user.requests.back().message,
                       "The sequence was not saved to\n" + fullPath (readOnly) + "\n\n\"" + readOnly.getFileName()
                           + "\" is read-only. Save the sequence under another name in \"User Data\".");
        }

        setMode (readOnly, 0644);
        own.deleteFile();
        other.deleteFile();
    }
}

TEST (SaveRefusal, ASaveThatFailsForAReasonOfTheSystemSaysTheSystemsWords)
{
    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter (user);
    TempelloDocument doc (true);
    doc.modified = true;

    // A folder that has gone: the folder cannot be opened.
    const auto inMissingFolder = fullPath (scratch.file ("gone").getChildFile ("Song.sng"));
    EXPECT_FALSE (doc.saveToFile (inMissingFolder, false));
    EXPECT_EQ (lastMessage (user), "The sequence could not be saved to\n" + inMissingFolder
                                       + "\n\nOpening its folder failed: No such file or directory.");
    EXPECT_TRUE (doc.modified);

    // A file system that takes no more: the content cannot be written. The limit
    // on a file's size does that to root too; a child process takes it on, so the
    // test's own files are not limited.
    const auto target = scratch.file ("Song.sng");
    ASSERT_TRUE (target.replaceWithText ("the content before"));

    const auto received = textFromChild ([&]
    {
        ::signal (SIGXFSZ, SIG_IGN);
        const struct rlimit limit { 8, 8 };
        ::setrlimit (RLIMIT_FSIZE, &limit);

        ScriptedUser childUser;
        ScopedAlertPresenter childPresenter (childUser);
        doc.saveToFile (fullPath (target), false);

        return lastMessage (childUser) + (doc.modified ? "" : "\n(marked saved)");
    });

    EXPECT_EQ (received, "The sequence could not be saved to\n" + fullPath (target)
                             + "\n\nWriting the new content failed: File too large.");
    EXPECT_EQ (target.loadFileAsString(), "the content before");
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1)
        << "no temporary file is left";
}

// The last step of a save, the new file taking the old one's place, refused: in a
// folder that everyone shares (its sticky bit lets only a file's owner rename over
// it), a document of someone else's that everyone may write. The save says so and
// the document keeps its changes; the file keeps its content.
TEST (SaveRefusal, ASaveWhoseNewFileCannotTakeTheOldOnesPlaceKeepsTheDocumentModified)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user's is made as root";

    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter (user);
    TempelloDocument doc (true);
    doc.memo = "unsaved edit";
    doc.modified = true;

    const auto shared = scratch.file ("Shared");
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_TRUE (setMode (shared, 01777));
    const auto target = shared.getChildFile ("Song.sng");
    ASSERT_TRUE (target.replaceWithText ("the content before"));
    ASSERT_TRUE (setMode (target, 0666));

    // The other user must be able to pass through the test's private home.
    struct PassageForOthers
    {
        ~PassageForOthers()
        {
            for (const auto& [folder, mode] : opened)
                setMode (folder, mode);
        }

        std::vector<std::pair<juce::File, mode_t>> opened;
    } passage;

    for (auto folder = scratch.folder; folder.isAChildOf (testsupport::getTestHome().getParentDirectory());
         folder = folder.getParentDirectory())
    {
        struct stat info {};
        ASSERT_EQ (::stat (fullPath (folder).toRawUTF8(), &info), 0);
        passage.opened.emplace_back (folder, (mode_t) (info.st_mode & 07777));
        ASSERT_TRUE (setMode (folder, (mode_t) (info.st_mode & 07777) | 0011));
    }

    const auto received = textFromChild ([&]() -> juce::String
    {
        if (! becomeAnotherUser())
            return "(could not become another user)";

        ScriptedUser childUser;
        ScopedAlertPresenter childPresenter (childUser);
        const bool saved = doc.saveToFile (fullPath (target), false);

        return lastMessage (childUser) + (saved ? "\n(reported as saved)" : "")
               + (doc.modified ? "" : "\n(marked saved)");
    });

    EXPECT_EQ (received, "The sequence could not be saved to\n" + fullPath (target)
                             + "\n\nPutting the new file in place failed: Operation not permitted.")
        << "a failure, the document still modified";
    EXPECT_EQ (target.loadFileAsString(), "the content before");
    juce::StringArray left;
    for (const auto& f : shared.findChildFiles (juce::File::findFilesAndDirectories, false))
        left.add (f.getFileName());
    EXPECT_EQ (left.joinIntoString (", "), juce::String ("Song.sng")) << "no temporary file is left";
}

TEST (SaveRefusal, ADocumentWhoseNameIsTooLongToSaveOpensButIsSavedUnderAShorterName)
{
    // A save writes a temporary file under a longer name first: a document whose
    // own name fits the file system but leaves no room for that one opens, and
    // saving it in place says why it cannot be.
    ScratchFolder scratch;
    TempelloDocument source (true);
    source.memo = "kept as it was";
    const auto text = exportText (source);

    struct Case { const char* what; juce::String name; int bytes; };
    const Case cases[] = {
        { "one byte too many", juce::String::repeatedString ("a", 235), 235 },
        { "the longest name there can be", juce::String::repeatedString ("b", 251), 251 },
        { "three-byte signs", juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")), 79), 237 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedUser user;
        ScopedAlertPresenter presenter (user);
        const auto file = scratch.file (c.name + APP_EXTENSION);
        ASSERT_TRUE (writeDirectly (file, text)) << "the file system takes the name";

        TempelloDocument doc (true);
        ASSERT_TRUE (doc.loadFromFile (fullPath (file)));
        EXPECT_EQ (doc.memo, "kept as it was");
        doc.memo = "unsaved edit";
        doc.modified = true;

        EXPECT_FALSE (doc.mayOverwriteFilePath()) << "a \"Yes\" lets the user name the file";
        EXPECT_FALSE (doc.saveToFile (fullPath (file), false));

        EXPECT_EQ (lastMessage (user), "The sequence was not saved to\n" + fullPath (file)
                                           + "\n\nIts name is too long for saving: a name can be at most 234 bytes long, "
                                             "and this one takes " + juce::String (c.bytes)
                                           + ". Save the sequence under a shorter name.");
        EXPECT_TRUE (doc.modified);
        EXPECT_EQ (file.loadFileAsString(), text);
        file.deleteFile();
    }
}

TEST (SaveRefusal, APathThroughALinkToUserDataIsInsideItAndOneToTheBackupsIsNot)
{
    // Judged where the path lands: "User Data" reached through a link is "User
    // Data", the backups reached through one are still the backups.
    ScratchFolder scratch;
    const auto store = DocumentStoreRule::ofThisUser();
    store.backups.createDirectory();
    const auto home = testsupport::getTestHome();
    const auto linkToUserData = home.getChildFile ("linkToUserData");
    const auto linkToBackups = home.getChildFile ("linkToBackups");
    const auto elsewhere = home.getChildFile ("elsewhere-" + juce::Uuid().toString());
    elsewhere.createDirectory();
    ASSERT_TRUE (makeLink (linkToUserData, fullPath (store.userData)));
    ASSERT_TRUE (makeLink (linkToBackups, fullPath (store.backups)));
    ASSERT_TRUE (makeLink (scratch.file ("out"), fullPath (elsewhere)));

    const auto inScratch = linkToUserData.getChildFile (scratch.folder.getFileName());

    struct Case { const char* what; juce::File file; juce::String why; };
    const Case cases[] = {
        { "User Data through a link", linkToUserData.getChildFile ("Song.sng"), {} },
        { "a folder of User Data through a link", inScratch.getChildFile ("Song.sng"), {} },
        { "the backups", store.backups.getChildFile ("b.sng"), "Backups are read-only." },
        { "the backups through a link", linkToBackups.getChildFile ("b.sng"), "Backups are read-only." },
        { "elsewhere", elsewhere.getChildFile ("Song.sng"), "\"Song.sng\" lies outside \"User Data\"." },
        { "elsewhere through a link in User Data", scratch.file ("out").getChildFile ("Song.sng"),
          "\"Song.sng\" leads outside \"User Data\" (it is, or lies in, a link to elsewhere), "
          "so it is not changed from here." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (store.whyWriteIsRefused (c.file), c.why);
    }

    // A save through the link writes the document in "User Data", under the
    // name it was saved as.
    ScriptedUser user;
    ScopedAlertPresenter presenter (user);
    TempelloDocument doc (true);
    doc.memo = "through the link";
    const auto throughLink = inScratch.getChildFile ("Song.sng");
    EXPECT_TRUE (doc.saveToFile (fullPath (throughLink), false)) << lastMessage (user);
    EXPECT_TRUE (scratch.file ("Song.sng").loadFileAsString().contains ("through the link"));
    EXPECT_EQ (doc.filePath, fullPath (throughLink));
    EXPECT_TRUE (doc.mayOverwriteFilePath());

    linkToUserData.deleteFile();
    linkToBackups.deleteFile();
    elsewhere.deleteRecursively();
}

TEST (SaveRefusal, EveryFileStepWorksWithALinkOnTheWayToUserData)
{
    // A linked ".config" is common, and nothing of "User Data" then lies where
    // its path is spelled: each step must judge the store where it really is.
    LinkedConfigFolder linked;
    ASSERT_TRUE (linked.isInPlace());
    const auto store = DocumentStoreRule::ofThisUser();
    ASSERT_TRUE (isSameOrInside (resolvedLocation (store.userData), linked.real)) << "\"User Data\" lies behind the link";

    // Each step has a document or folder of its own, so each one shows by itself.
    ScratchFolder scratch;
    const auto text = exportText (TempelloDocument (true));
    const auto own = scratch.file ("Own.sng");
    const auto toRename = scratch.file ("ToRename.sng");
    const auto toDelete = scratch.file ("ToDelete.sng");
    const auto folderToRename = scratch.file ("Folder");
    const auto folderToRemove = scratch.file ("Old");
    for (const auto& file : { own, toRename, toDelete, folderToRemove.getChildFile ("Take.sng") })
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (text));
    ASSERT_TRUE (folderToRename.createDirectory());
    const auto backupsBefore = backupsIn (store.backups);

    ScriptedUser user;
    ScopedAlertPresenter presenter (user);
    // Made now, so that its dialog, the one the program shows over the folders
    // of this user, has read all of them.
    TempelloDocument doc (true);
    auto& dialog = fileDialogOf (doc);

    const auto onItem = [&dialog] (const juce::File& folder, const std::function<void (FileTreeViewItem&)>& act)
    {
        auto* item = treeItemFor (dialog, folder);
        ASSERT_NE (item, nullptr) << "the tree shows " << fullPath (folder);
        act (*item);
    };

    const auto rowOf = [&dialog] (const juce::String& name)
    {
        return CategorizedFileChooserSaver::findFirstRowNamed (dialog.getEntries(), name);
    };

    onItem (scratch.folder, [] (auto& item) { item.setSelected (true, true, juce::sendNotification); });
    ASSERT_GE (rowOf ("ToRename"), 0) << "the dialog lists the folder";

    struct Step { const char* what; std::function<void()> act; std::function<bool()> done; };
    const Step steps[] = {
        { "save in place", [&]
          {
              ASSERT_TRUE (doc.loadFromFile (fullPath (own)));
              doc.memo = "saved in place";
              doc.modified = true;
              EXPECT_TRUE (doc.mayOverwriteFilePath()) << "a \"Yes\" saves in place";
              doc.saveToFile (doc.filePath, false);
          },
          [&] { return own.loadFileAsString().contains ("saved in place") && ! doc.modified; } },
        { "save as, from the dialog", [&]
          {
              doc.memo = "saved as";
              dialog.setNameText ("Saved");
              dialog.saveClicked();
          },
          [&] { return scratch.file ("Saved.sng").loadFileAsString().contains ("saved as")
                       && doc.filePath == fullPath (scratch.file ("Saved.sng")); } },
        { "rename a document", [&] { dialog.renameRow (rowOf ("ToRename"), "Renamed"); },
          [&] { return scratch.file ("Renamed.sng").existsAsFile() && ! toRename.exists(); } },
        { "delete a document", [&] { dialog.deleteRow (rowOf ("ToDelete")); },
          [&] { return ! toDelete.exists() && rowOf ("ToDelete") < 0; } },
        { "add a folder", [&] { onItem (scratch.folder, [] (auto& item) { item.addDirectoryNamed ("New"); }); },
          [&] { return scratch.file ("New").isDirectory() && treeItemFor (dialog, scratch.file ("New")) != nullptr; } },
        { "rename a folder", [&] { onItem (folderToRename, [] (auto& item) { item.renameDirectoryTo ("Gig"); }); },
          [&] { return scratch.file ("Gig").isDirectory() && ! folderToRename.exists(); } },
        { "remove a folder", [&] { onItem (folderToRemove, [] (auto& item) { item.removeDirectoryConfirmed(); }); },
          [&] { return ! folderToRemove.exists(); } },
        { "the plug-in's backup", [&]
          {
              TempelloPluginAudioProcessor processor;
              juce::MemoryBlock block;
              processor.getStateInformation (block);
          },
          [&] { return backupsIn (store.backups).size() == backupsBefore.size() + 1; } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        user.requests.clear();
        step.act();
        EXPECT_TRUE (step.done()) << step.what << " did not happen; the user was told: " << lastMessage (user);
        EXPECT_TRUE (user.requests.empty()) << lastMessage (user);
    }

    for (const auto& file : backupsIn (store.backups))
        if (! backupsBefore.contains (file))
            file.deleteFile();
}

TEST (SaveRefusal, AYesSavesInPlaceOnlyWhereASaveInPlaceCanHappen)
{
    // Anything a save in place would refuse leaves the "Yes" of a save prompt to
    // the "File" dialog, as a document without a file does.
    ScratchFolder scratch;
    const auto store = DocumentStoreRule::ofThisUser();
    TempelloDocument source (true);
    const auto text = exportText (source);

    const auto elsewhere = testsupport::getTestHome().getChildFile ("yes-elsewhere-" + juce::Uuid().toString());
    elsewhere.createDirectory();
    const auto theirs = elsewhere.getChildFile ("theirs.sng");
    ASSERT_TRUE (theirs.replaceWithText (text));

    store.backups.createDirectory();
    const auto backup = store.backups.getChildFile ("Backup_yes_test.sng");
    ASSERT_TRUE (backup.replaceWithText (text));

    const auto ordinary = scratch.file ("Ordinary.sng");
    const auto readOnly = scratch.file ("ReadOnly.sng");
    const auto link = scratch.file ("Linked.sng");
    const auto longName = scratch.file (juce::String::repeatedString ("n", 240) + APP_EXTENSION);
    for (auto& file : { ordinary, readOnly })
        ASSERT_TRUE (file.replaceWithText (text));
    ASSERT_TRUE (writeDirectly (longName, text));
    ASSERT_TRUE (setMode (readOnly, 0444));
    ASSERT_TRUE (makeLink (link, fullPath (theirs)));

    struct Case { const char* what; juce::File file; bool restoredByHost; bool inPlace; };
    const Case cases[] = {
        { "a document in User Data", ordinary, false, true },
        { "the same, restored by a host", ordinary, true, true },
        { "a document outside User Data, restored by a host", theirs, true, false },
        { "a backup", backup, false, false },
        { "a file that has become a link to elsewhere", link, false, false },
        { "a read-only document", readOnly, false, false },
        { "a name too long to save", longName, false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempelloDocument doc (true);
        doc.filePath = fullPath (c.file);
        doc.filePathFromHostState = c.restoredByHost ? doc.filePath : juce::String();
        doc.modified = true;
        EXPECT_EQ (doc.mayOverwriteFilePath(), c.inPlace);
    }

    setMode (readOnly, 0644);
    backup.deleteFile();
    elsewhere.deleteRecursively();
}
