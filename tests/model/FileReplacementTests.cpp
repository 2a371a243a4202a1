// Saving replaces a file's content and nothing else about it: links stay links,
// permissions stay as they were, and a save that dies leaves nothing a listing
// takes for a document.

#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/FileReplacement.h"

#include <csignal>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace docfiletest;

namespace
{
    juce::String pathOf (const juce::File& file) { return file.getFullPathName(); }

    mode_t permissionsOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (pathOf (file).toRawUTF8(), &info) == 0 ? (mode_t) (info.st_mode & 07777) : (mode_t) 0;
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
}

TEST (FileReplacement, SavingThroughALinkWritesTheFileItNamesAndKeepsTheLink)
{
    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter (user);
    TempelloDocument doc (true);
    const auto folder = scratch.file ("songs");
    folder.createDirectory();

    struct Case { const char* what; juce::String linkTarget; juce::File written; bool existedBefore; };
    const Case cases[] = {
        { "relative link", "songs/real.sng", folder.getChildFile ("real.sng"), true },
        { "absolute link", pathOf (folder.getChildFile ("absolute.sng")), folder.getChildFile ("absolute.sng"), true },
        { "link to a link", "chained.sng", folder.getChildFile ("real.sng"), true },
        { "link to a file not there yet", "songs/new.sng", folder.getChildFile ("new.sng"), false },
    };

    ASSERT_TRUE (makeLink (scratch.file ("chained.sng"), "songs/real.sng"));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.existedBefore)
            c.written.replaceWithText ("old content");

        const auto link = scratch.file ("link.sng");
        link.deleteFile();
        ASSERT_TRUE (makeLink (link, c.linkTarget));

        ASSERT_TRUE (doc.saveToFile (pathOf (link), false));

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getNativeLinkedTarget(), c.linkTarget);
        EXPECT_EQ (c.written.loadFileAsString(), exportText (doc));
        EXPECT_EQ (doc.filePath, pathOf (link)) << "the document keeps the name it was saved under";
    }

    // Links that go round in a circle name no file: the save fails and says so.
    ASSERT_TRUE (makeLink (scratch.file ("loop-a.sng"), "loop-b.sng"));
    ASSERT_TRUE (makeLink (scratch.file ("loop-b.sng"), "loop-a.sng"));
    user.requests.clear();
    EXPECT_FALSE (doc.saveToFile (pathOf (scratch.file ("loop-a.sng")), false));
    EXPECT_EQ (user.requests.size(), 1u);
    EXPECT_TRUE (scratch.file ("loop-a.sng").isSymbolicLink());
}

TEST (FileReplacement, SavingKeepsThePermissionsOfTheFileItReplaces)
{
    ScratchFolder scratch;
    TempelloDocument doc (true);

    // 0664 and 0606 also hold bits a usual umask (022) would take from a new file.
    for (const mode_t mode : { (mode_t) 0600, (mode_t) 0640, (mode_t) 0664, (mode_t) 0606 })
    {
        SCOPED_TRACE (mode);
        const auto file = scratch.file ("private.sng");
        file.replaceWithText ("old content");
        ASSERT_EQ (::chmod (pathOf (file).toRawUTF8(), mode), 0);

        ASSERT_TRUE (doc.saveToFile (pathOf (file), false));

        EXPECT_EQ (permissionsOf (file), mode);
        EXPECT_EQ (file.loadFileAsString(), exportText (doc));
    }

    // A new file gets what the umask allows, as any new file does.
    const auto mask = ::umask (0);
    ::umask (mask);
    ASSERT_TRUE (doc.saveToFile (pathOf (scratch.file ("fresh.sng")), false));
    EXPECT_EQ (permissionsOf (scratch.file ("fresh.sng")), (mode_t) (0666 & ~mask));
}

TEST (FileReplacement, SaveKilledHalfwayLeavesTheFileAsItWasAndNoDocumentBesideIt)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("song.sng");
    target.replaceWithText ("the content before");

    // A process that dies in the middle of writing, as a crash or a kill would
    // end a save.
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        filereplacement::replaceFile (target, [] (juce::OutputStream& out)
        {
            out.writeString ("<?xml version=\"1.0\"?><Pulsewright xmlver=\"1\"><Patterns>");
            out.flush();
            ::raise (SIGKILL);
            return true;
        });
        ::_exit (0);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status));

    EXPECT_EQ (target.loadFileAsString(), "the content before");

    const auto names = namesIn (scratch.folder);
    ASSERT_EQ (names.size(), 2) << names.joinIntoString (", ");
    const auto leftOver = scratch.file (names[0] == "song.sng" ? names[1] : names[0]);
    EXPECT_TRUE (filereplacement::isTemporaryName (leftOver.getFileName())) << leftOver.getFileName();
    EXPECT_FALSE (leftOver.getFileName().endsWithIgnoreCase (APP_EXTENSION)) << "no listing may take it for a document";

    // Files that are not ours, and a temporary file of a save that may still be
    // running, stay; a stale one of ours goes with the next save in the folder.
    const auto notOurs = { scratch.file ("notes.saving"), scratch.file (".song.sng.notahexnr.saving"),
                           scratch.file ("song.sng.0123abcd.saving") };
    for (auto& f : notOurs)
    {
        f.replaceWithText ("keep");
        f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    }

    TempelloDocument doc (true);
    ASSERT_TRUE (doc.saveToFile (pathOf (scratch.file ("other.sng")), false));
    EXPECT_TRUE (leftOver.existsAsFile()) << "too recent to be sure its save died";

    leftOver.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    ASSERT_TRUE (doc.saveToFile (pathOf (scratch.file ("other.sng")), false));
    EXPECT_FALSE (leftOver.exists());

    for (auto& f : notOurs)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
}

TEST (FileReplacement, WriteThatFailsLeavesTheFileAndNoTemporary)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("song.sng");
    target.replaceWithText ("the content before");

    EXPECT_FALSE (filereplacement::replaceFile (target, [] (juce::OutputStream& out)
    {
        out.writeString ("half");
        return false;
    }));

    EXPECT_EQ (target.loadFileAsString(), "the content before");
    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("song.sng"));
}

// Every step of a replacement that the system can refuse, refused as it refuses
// it: in a child process that has become another user (permissions refuse root
// nothing), that may write only a few bytes to a file, or whose disk reports a fault.
// The failure is reported, in the system's words, the file keeps its content and
// nothing is left beside it. As another user than root, the rows that need a
// second user are left out.
TEST (FileReplacement, EveryStepTheSystemRefusesIsAFailureInItsWordsThatLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;          // 0: the folder is missing
        bool asAnotherUser;         // the folder and the file are root's
        rlim_t sizeLimit;           // 0: none
        int syncError;              // 0: the disk's own answer
        size_t bufferSize;
        juce::String expected;
    };

    const Case cases[] = {
        { "the folder has gone", 0, false, 0, 0, 16384,
          "Opening its folder failed: No such file or directory." },
        { "a folder only its owner may add to", 0755, true, 0, 0, 16384,
          "Creating the new file in its folder failed: Permission denied." },
        { "a limit on a file's size, reached as the buffer is written out", 0755, false, 8, 0, 16384,
          "Writing the new content failed: File too large." },
        { "a limit on a file's size, reached by a write larger than the buffer", 0755, false, 8, 0, 16,
          "Writing the new content failed: File too large." },
        { "a disk that reports a fault", 0755, false, 0, EIO, 16384,
          "Writing the new content to disk failed: Input/output error." },
        // A shared folder where only a file's owner may rename over it (the
        // sticky bit), and a file of someone else's that everyone may write.
        { "someone else's file in a shared folder", 01777, true, 0, 0, 16384,
          "Putting the new file in place failed: Operation not permitted." },
    };

    // Outside the test's private home, which no other user may enter.
    char pattern[] = "/tmp/pulsewright-steps-XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const juce::File root (pattern);
    ASSERT_EQ (::chmod (pattern, 0755), 0);
    struct Removal { juce::File folder; ~Removal() { folder.deleteRecursively(); } } removal { root };

    const juce::String content = juce::String::repeatedString ("the new content ", 4);
    int row = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.asAnotherUser && ::geteuid() != 0)
            continue;

        const auto folder = root.getChildFile ("row " + juce::String (++row));
        const auto target = folder.getChildFile ("Song.sng");

        if (c.folderMode != 0)
        {
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_EQ (::chmod (pathOf (folder).toRawUTF8(), c.folderMode), 0);
            ASSERT_TRUE (target.replaceWithText ("the content before"));
            ASSERT_EQ (::chmod (pathOf (target).toRawUTF8(), 0666), 0);
        }

        const auto reported = textFromChild ([&]() -> juce::String
        {
            if (c.asAnotherUser && ! becomeAnotherUser())
                return "(could not become another user)";

            if (c.sizeLimit != 0)
            {
                ::signal (SIGXFSZ, SIG_IGN);
                const struct rlimit limit { c.sizeLimit, c.sizeLimit };
                ::setrlimit (RLIMIT_FSIZE, &limit);
            }

            std::optional<filereplacement::ScopedSyncFailure> diskFault;

            if (c.syncError != 0)
                diskFault.emplace (c.syncError);

            filereplacement::Failure failure;
            const bool replaced = filereplacement::replaceFile (target,
                                                                [&content] (juce::OutputStream& out)
                                                                {
                                                                    return out.writeText (content, false, false, nullptr);
                                                                },
                                                                c.bufferSize, {}, &failure);

            if (replaced)
                return "(reported as replaced)";

            return failure.kind == filereplacement::Failure::Kind::system
                       ? failure.describeSystemError()
                       : "(not a failure of the system: kind " + juce::String ((int) failure.kind) + ")";
        });

        EXPECT_EQ (reported, c.expected) << "a failure, in the system's words";

        if (c.folderMode != 0)
        {
            EXPECT_EQ (target.loadFileAsString(), "the content before") << "the file keeps its content";
            EXPECT_EQ (namesIn (folder).joinIntoString (", "), juce::String ("Song.sng")) << "no temporary file is left beside it";
        }
        else
        {
            EXPECT_FALSE (folder.exists());
        }
    }
}

TEST (FileReplacement, ALargeFileReplacedGoesEntirelyAndSoDoesItsSecondName)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("large.sng");
    const juce::String before = juce::String::repeatedString ("old ", 3 << 20);     // 12 MB
    ASSERT_TRUE (target.replaceWithText (before));

    // The old content stays whole while the new one is written; a failed write leaves
    // it, and nothing beside it.
    EXPECT_FALSE (filereplacement::replaceFile (target, [] (juce::OutputStream& out)
    {
        out.writeString ("half");
        return false;
    }));
    EXPECT_EQ (target.getSize(), (juce::int64) before.length());
    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("large.sng"));

    ASSERT_TRUE (filereplacement::replaceFile (target, [] (juce::OutputStream& out)
    {
        return out.writeText ("new content", false, false, nullptr);
    }));

    EXPECT_EQ (target.loadFileAsString(), "new content");

    // The replaced file's second name goes on a thread of its own, soon after.
    for (int i = 0; i < 200 && namesIn (scratch.folder).size() > 1; ++i)
        juce::Thread::sleep (10);

    EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("large.sng"));
}

TEST (FileReplacement, APlaceThatChangesWhileTheContentIsWrittenIsNotReplaced)
{
    // Asked before anything is written and again right before the new content
    // takes the file's place: a link swapped in meanwhile, for the file or for
    // its folder, is neither written through nor replaced.
    ScratchFolder scratch;
    const auto outside = testsupport::getTestHome().getChildFile ("replacement-outside-" + juce::Uuid().toString());
    outside.createDirectory();
    const auto theirs = outside.getChildFile ("theirs.sng");
    ASSERT_TRUE (theirs.replaceWithText ("their file"));

    const auto folder = scratch.file ("songs");
    const auto movedAway = scratch.file ("moved away");
    const auto target = folder.getChildFile ("theirs.sng");

    struct Case { const char* what; std::function<void()> swap; };
    const Case cases[] = {
        { "the file becomes a link to an outside file", [&]
          {
              ASSERT_TRUE (target.deleteFile());
              ASSERT_TRUE (makeLink (target, pathOf (theirs)));
          } },
        { "the folder becomes a link to an outside folder", [&]
          {
              ASSERT_TRUE (folder.moveFileTo (movedAway));
              ASSERT_TRUE (makeLink (folder, pathOf (outside)));
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.createDirectory();
        ASSERT_TRUE (target.replaceWithText ("the content before"));

        juce::StringArray asked;
        filereplacement::Failure failure;
        const auto inside = [&] (const juce::File& place) -> juce::String
        {
            asked.add (pathOf (place));
            return place.isAChildOf (scratch.folder) ? juce::String() : juce::String ("outside");
        };

        EXPECT_FALSE (filereplacement::replaceFile (target, [&] (juce::OutputStream& out)
                                                    {
                                                        c.swap();
                                                        return out.writeString ("the new content");
                                                    },
                                                    16384, inside, &failure));

        EXPECT_EQ (asked.size(), 2) << "before and after the content was written";
        EXPECT_EQ (failure.detail, "outside");
        EXPECT_EQ (theirs.loadFileAsString(), "their file");
        EXPECT_EQ (namesIn (outside), juce::StringArray ("theirs.sng")) << "no temporary file was left there";

        folder.isSymbolicLink() ? (void) folder.deleteFile() : (void) folder.deleteRecursively();
        movedAway.deleteRecursively();
    }

    outside.deleteRecursively();
}

TEST (FileReplacement, SomethingThatIsNotARegularFileIsNeverReplaced)
{
    // A settings file or document that an archive left as a FIFO, or as a link to
    // one: renaming over it would put a file where the pipe was (as root, a link
    // to a device would have its device replaced the same way).
    ScratchFolder scratch;
    const auto fifo = scratch.file ("pipe.sng");
    ASSERT_EQ (::mkfifo (pathOf (fifo).toRawUTF8(), 0600), 0);
    ASSERT_TRUE (makeLink (scratch.file ("ApplicationSetting.xml"), "pipe.sng"));

    for (const auto& name : { "pipe.sng", "ApplicationSetting.xml" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (filereplacement::replaceFile (scratch.file (name), [] (juce::OutputStream& out)
        {
            return out.writeString ("content");
        }));

        struct stat info {};
        ASSERT_EQ (::lstat (pathOf (fifo).toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISFIFO (info.st_mode));
        EXPECT_TRUE (scratch.file ("ApplicationSetting.xml").isSymbolicLink());
        EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("ApplicationSetting.xml", "pipe.sng"));
    }
}

TEST (FileReplacement, AFileWithoutWritePermissionIsNeverReplacedThoughItsFolderWouldAllowIt)
{
    // The rename is the folder's business, so only the file's own permissions can
    // tell that the user made it read-only. Without any write bit it is read-only
    // for everyone, root included; named through a link it is the same file.
    ScratchFolder scratch;
    const auto target = scratch.file ("kept.sng");
    ASSERT_TRUE (makeLink (scratch.file ("link.sng"), "kept.sng"));

    for (const mode_t mode : { (mode_t) 0444, (mode_t) 0400, (mode_t) 0500 })
    {
        for (const auto& name : { "kept.sng", "link.sng" })
        {
            SCOPED_TRACE (juce::String (name) + ", mode " + juce::String::formatted ("%04o", (unsigned) mode));
            ::chmod (pathOf (target).toRawUTF8(), 0644);
            ASSERT_TRUE (target.replaceWithText ("the content before"));
            ASSERT_EQ (::chmod (pathOf (target).toRawUTF8(), mode), 0);

            EXPECT_EQ (filereplacement::whyReplacingIsRefused (scratch.file (name)).kind,
                       filereplacement::Failure::Kind::readOnly);

            filereplacement::Failure failure;
            EXPECT_FALSE (filereplacement::replaceFile (scratch.file (name), [] (juce::OutputStream& out)
                                                        {
                                                            return out.writeString ("the new content");
                                                        },
                                                        16384, {}, &failure));

            EXPECT_EQ (failure.kind, filereplacement::Failure::Kind::readOnly);
            EXPECT_EQ (failure.detail, "kept.sng") << "the file the link names";
            EXPECT_EQ (target.loadFileAsString(), "the content before");
            EXPECT_EQ (permissionsOf (target), mode);
            EXPECT_EQ (namesIn (scratch.folder), juce::StringArray ("kept.sng", "link.sng"));
        }
    }

    ::chmod (pathOf (target).toRawUTF8(), 0644);
}

TEST (FileReplacement, AFileWhoseWriteBitsAreNotTheUsersIsNotReplacedEither)
{
    // The system's own answer for this user decides too. Root may write anything,
    // so as root the replacement runs in a child that has become another user, on
    // root's file in a folder where everyone may rename; any other user asks about
    // a file of its own that only its group and others may write.
    using Kind = filereplacement::Failure::Kind;
    const auto writer = [] (juce::OutputStream& out) { return out.writeString ("the new content"); };

    if (::geteuid() != 0)
    {
        ScratchFolder scratch;
        const auto target = scratch.file ("kept.sng");
        ASSERT_TRUE (target.replaceWithText ("the content before"));
        ASSERT_EQ (::chmod (pathOf (target).toRawUTF8(), 0066), 0);

        filereplacement::Failure failure;
        EXPECT_FALSE (filereplacement::replaceFile (target, writer, 16384, {}, &failure));
        EXPECT_EQ (failure.kind, Kind::readOnly);

        ::chmod (pathOf (target).toRawUTF8(), 0644);
        EXPECT_EQ (target.loadFileAsString(), "the content before");
        return;
    }

    char pattern[] = "/tmp/pulsewright-readonly-XXXXXX";
    ASSERT_NE (::mkdtemp (pattern), nullptr);
    const juce::File folder (pattern);
    ASSERT_EQ (::chmod (pattern, 0777), 0);
    const auto target = folder.getChildFile ("kept.sng");
    ASSERT_TRUE (target.replaceWithText ("the content before"));
    ASSERT_EQ (::chmod (pathOf (target).toRawUTF8(), 0644), 0);

    constexpr uid_t nobody = 65534;
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        if (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (nobody) != 0)
            ::_exit (100);

        filereplacement::Failure failure;
        const bool replaced = filereplacement::replaceFile (target, writer, 16384, {}, &failure);
        const bool refusedBeforehand = filereplacement::whyReplacingIsRefused (target).kind == Kind::readOnly;
        ::_exit (replaced ? 101 : (refusedBeforehand ? (int) failure.kind : 102));
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), (int) Kind::readOnly) << "101: replaced; 102: not refused beforehand";
    EXPECT_EQ (target.loadFileAsString(), "the content before");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("kept.sng"));

    folder.deleteRecursively();
}
