// A save that does not happen says why, in words the user can act on, and keeps
// the changes; a "Yes" to a save prompt that could only end in such a refusal
// lets the user name the file instead.

#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/FileReplacement.h"
#include "model/UserFolders.h"
#include "model/Waiter.h"

#include <csignal>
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
