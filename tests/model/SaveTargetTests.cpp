// A save writes exactly the place that was checked, wherever links put there by
// someone else lead: never outside "User Data" and never over a backup, also
// when a link takes a file's place while the user is being asked.

#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/FileReplacement.h"
#include "model/UserFolders.h"
#include "model/Waiter.h"

#include <unistd.h>

using namespace docfiletest;

namespace
{
    // Files and links laid out at the top of "User Data" and elsewhere in the
    // private home, all removed with it (links as links).
    struct Layout
    {
        ~Layout()
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                it->isSymbolicLink() ? (void) it->deleteFile() : (void) it->deleteRecursively (false);
        }

        juce::File folder (const juce::File& path)
        {
            path.createDirectory();
            made.push_back (path);
            return path;
        }

        juce::File file (const juce::File& path, const juce::String& text)
        {
            path.getParentDirectory().createDirectory();
            EXPECT_TRUE (path.replaceWithText (text));
            made.push_back (path);
            return path;
        }

        juce::File link (const juce::File& path, const juce::String& target)
        {
            EXPECT_TRUE (makeLink (path, target)) << path.getFullPathName();
            made.push_back (path);
            return path;
        }

        const DocumentStoreRule store = DocumentStoreRule::ofThisUser();
        std::vector<juce::File> made;
    };
}

TEST (SaveTarget, ALinkWhoseTargetClimbsOutAsTextIsWrittenWhereTheSystemResolvesIt)
{
    // The framework's file class takes ".." away as text; the system first follows
    // the link before it. "sub/../../../../../.victim.txt" thus names a file
    // inside "User Data" to the system, and one four levels above it as text.
    Layout layout;
    const auto userData = layout.store.userData;
    userData.createDirectory();

    layout.folder (userData.getChildFile ("d1"));
    userData.getChildFile ("d1/d2/d3/d4/d5").createDirectory();
    layout.link (userData.getChildFile ("sub"), "d1/d2/d3/d4/d5");
    layout.link (userData.getChildFile ("sub2"), "d1/d2");
    layout.folder (userData.getChildFile ("backup"));   // an ordinary folder of "User Data"

    struct Case { const char* name; juce::String linkTarget; juce::File whereTheSystemGoes; juce::File asText; };
    const Case cases[] = {
        { "Ballad.sng", "sub/../../../../../.victim.txt", userData.getChildFile (".victim.txt"),
          juce::File (userData.getFullPathName() + "/sub/../../../../../.victim.txt") },
        { "Bk2.sng", "sub2/../../backup/b1.sng", userData.getChildFile ("backup").getChildFile ("b1.sng"),
          juce::File (userData.getFullPathName() + "/sub2/../../backup/b1.sng") },
    };

    ASSERT_FALSE (cases[0].asText.isAChildOf (userData)) << cases[0].asText.getFullPathName();
    ASSERT_EQ (cases[1].asText, layout.store.backups.getChildFile ("b1.sng")) << "the real backups";

    TempelloDocument doc (true);
    doc.memo = "the document's memo";

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto link = layout.link (userData.getChildFile (c.name), c.linkTarget);
        layout.file (c.whereTheSystemGoes, "inside User Data");
        layout.file (c.asText, "not to be touched");

        // The check and the write see the same place.
        EXPECT_EQ (resolvedLocation (link), c.whereTheSystemGoes);
        EXPECT_EQ (linksafe::resolve (link), c.whereTheSystemGoes);   // what the writer resolves

        doc.modified = true;
        EXPECT_TRUE (doc.saveToFile (link.getFullPathName(), false));

        EXPECT_EQ (c.asText.loadFileAsString(), "not to be touched");
        EXPECT_TRUE (c.whereTheSystemGoes.loadFileAsString().contains ("the document's memo"));
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getNativeLinkedTarget(), c.linkTarget);
    }
}

TEST (SaveTarget, EveryWayOfSavingRefusesAFileThatHasBecomeALinkToElsewhereAndKeepsTheChanges)
{
    ScratchFolder scratch;
    Layout layout;
    const auto outside = layout.file (testsupport::getTestHome().getChildFile ("outside-" + juce::Uuid().toString())
                                                                .getChildFile ("theirs.sng"),
                                      "their file");
    layout.made.push_back (outside.getParentDirectory());
    const auto backup = layout.file (layout.store.backups.getChildFile ("Backup_for_test.sng"), "a backup");

    struct Target { const char* what; juce::File file; juce::String text; const char* why; };
    const Target targets[] = {
        { "a link to a file outside User Data", outside, "their file", "leads outside" },
        { "a link to a backup", backup, "a backup", "Backups are read-only" },
    };

    enum class Way { saveOwnFile, overwriteQuestion, yesBeforeALoad };

    for (auto& target : targets)
    {
        for (const auto way : { Way::saveOwnFile, Way::overwriteQuestion, Way::yesBeforeALoad })
        {
            SCOPED_TRACE (juce::String (target.what) + ", way " + juce::String ((int) way));
            ScriptedUser user;
            ScopedAlertPresenter presenter (user);
            TempelloDocument doc (true);

            const auto own = scratch.file ("Own.sng");
            const auto other = scratch.file ("Other.sng");
            ASSERT_TRUE (doc.saveToFile (own.getFullPathName(), false));
            ASSERT_TRUE (doc.saveToFile (other.getFullPathName(), true));
            doc.memo = "unsaved edit";
            doc.modified = true;

            // The file that the save will go to becomes a link: before the save, or
            // while the overwrite question is open.
            const auto swapIn = [&] (const juce::File& file)
            {
                ASSERT_TRUE (file.deleteFile());
                ASSERT_TRUE (makeLink (file, target.file.getFullPathName()));
            };

            if (way == Way::saveOwnFile)
            {
                swapIn (own);
                doc.onSaveRequested (own.getFullPathName());
            }
            else if (way == Way::overwriteQuestion)
            {
                doc.onSaveRequested (other.getFullPathName());
                ASSERT_EQ (user.requests.size(), 1u) << "the overwrite question is open";
                swapIn (other);
                user.answer (1);
            }
            else
            {
                swapIn (own);
                user.answers = { 1 };
                doc.onLoadRequested (other.getFullPathName());
                EXPECT_FALSE (doc.waiter->isArmed()) << "nothing is loaded over the changes";
            }

            EXPECT_EQ (target.file.loadFileAsString(), target.text);
            EXPECT_TRUE (doc.modified);
            EXPECT_EQ (doc.memo, "unsaved edit");
            EXPECT_EQ (doc.filePath, own.getFullPathName());

            // A "Yes" before a load lets the user name the file first, as for an
            // opened backup. Every other refusal says why.
            if (way == Way::yesBeforeALoad)
            {
                EXPECT_EQ (fileDialogOf (doc).getNameText(), unnamedFileName);
            }
            else
            {
                ASSERT_FALSE (user.requests.empty());
                EXPECT_EQ (user.requests.back().title, "Save");
                EXPECT_TRUE (user.requests.back().message.contains (target.why)) << user.requests.back().message;
            }

            own.deleteFile();
            other.deleteFile();
        }
    }
}
