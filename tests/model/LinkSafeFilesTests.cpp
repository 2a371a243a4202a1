// The careful file layer as someone who can write into the user's folders
// meets it: names that are not text, links whose targets are not text, and
// folders swapped for links between a check and the step it allows.

#include <gtest/gtest.h>

#include "common/BadNames.h"
#include "common/TestSupport.h"

#include "model/LinkSafeFiles.h"

#include <algorithm>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Each test gets its own folder under the test home, named with a fresh Uuid, so leftovers
    // from one run never meet another.
    class LinkSafeScratch
    {
    public:
        LinkSafeScratch()
            : folder (testsupport::getTestHome().getChildFile ("linksafe-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        // The tree is removed through badnames on the byte path, because the tests fill it with
        // names that are not text.
        ~LinkSafeScratch() { badnames::removeTree (folder.getFullPathName().toStdString()); }

        const juce::File folder;
    };

    // Runs `swap` once, when a step reaches `at`; removed with the scope.
    struct SwapAt
    {
        // The hook passed to linksafe fires for every path a step reaches; only the first call at
        // `at` runs `swap`, so a step that passes the same place twice sees the swap once.
        SwapAt (const juce::File& at, std::function<void()> swap)
        {
            // `reached` is already made when the body runs, as members are set before it, so the
            // hook and this object share one flag that the test reads afterwards.
            linksafe::setRaceWindowForTests ([at, swap, happened = reached] (const juce::File& path)
            {
                if (path == at && ! *happened)
                {
                    *happened = true;
                    swap();
                }
            });
        }

        // Clearing the hook on scope exit keeps later cases and tests free of a stale swap.
        ~SwapAt() { linksafe::setRaceWindowForTests ({}); }

        std::shared_ptr<bool> reached = std::make_shared<bool> (false);
    };

    // Moves the folder away and puts a link to `target` in its place.
    void swapForLink (const juce::File& folder, const juce::File& movedTo, const juce::File& target)
    {
        // ASSERT in a void function only returns from it, so a failed rename leaves no link, and
        // the caller's checks then report the case.
        ASSERT_EQ (::rename (folder.getFullPathName().toRawUTF8(), movedTo.getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE (juce::File::createSymbolicLink (folder, target.getFullPathName(), false));
    }

    // Allows places inside `inside` only, once resolved.
    linksafe::PlaceCheck onlyInside (const juce::File& inside)
    {
        // The allowed root is resolved once, when the check is made, and each place handed in
        // later is compared with that resolved root: an empty string allows it, "outside" refuses
        // it.
        return [real = linksafe::resolve (inside)] (const juce::File& resolved)
        {
            return resolved.isAChildOf (real) ? juce::String() : juce::String ("outside");
        };
    }
}

TEST (LinkSafeFiles, OnlyStrictUtf8NamesBecomeText)
{
    // badnames supplies named byte strings, each marked with whether it should count as text.
    for (const auto& name : badnames::kinds())
        EXPECT_EQ (linksafe::isUsableName (name.bytes), name.usable) << name.what;

    // Each limit of the encoding, from both sides: the framework decodes a form
    // longer than needed as the character it spells, and a zero so spelled as the
    // end of the text.
    struct Case { const char* what; std::string bytes; bool usable; };
    // Each pair straddles one rule: U+0080 is the smallest value that needs two bytes, so C2 80
    // passes while C1 BF, which spells U+007F in two, is refused as overlong. The zero-byte name
    // passes its length, 4 + 1 + 6 = 11, so the embedded zero stays in the string.
    const Case limits[] = {
        { "a zero byte inside", std::string ("zero\0inside", 11), false },
        { "zero in two bytes (C0 80)", "\xc0\x80", false },
        { "zero in three bytes (E0 80 80)", "\xe0\x80\x80", false },
        { "zero in four bytes (F0 80 80 80)", "\xf0\x80\x80\x80", false },
        { "U+007F in two bytes (C1 BF)", "\xc1\xbf", false },
        { "U+0080, the first of two bytes (C2 80)", "\xc2\x80", true },
        { "U+07FF in three bytes (E0 9F BF)", "\xe0\x9f\xbf", false },
        { "U+0800, the first of three bytes (E0 A0 80)", "\xe0\xa0\x80", true },
        { "U+FFFF in four bytes (F0 8F BF BF)", "\xf0\x8f\xbf\xbf", false },
        { "U+10000, the first of four bytes (F0 90 80 80)", "\xf0\x90\x80\x80", true },
        { "U+D7FF, the last before the surrogates (ED 9F BF)", "\xed\x9f\xbf", true },
        { "U+D800, the first surrogate (ED A0 80)", "\xed\xa0\x80", false },
        { "U+DFFF, the last surrogate (ED BF BF)", "\xed\xbf\xbf", false },
        { "U+E000, the first after the surrogates (EE 80 80)", "\xee\x80\x80", true },
        { "a surrogate pair, each half in three bytes (ED A0 BD ED B8 80)", "\xed\xa0\xbd\xed\xb8\x80", false },
        { "U+10FFFF, the last code point (F4 8F BF BF)", "\xf4\x8f\xbf\xbf", true },
        { "U+110000, the first past it (F4 90 80 80)", "\xf4\x90\x80\x80", false },
        { "a lead byte past F4 (F5 80 80 80)", "\xf5\x80\x80\x80", false },
        { "five bytes: no UTF-8 at all (F8 88 80 80 80)", "\xf8\x88\x80\x80\x80", false },
        { "German", "Gro\xc3\x9f", true },
    };

    for (const auto& c : limits)
        EXPECT_EQ (linksafe::isUsableName (c.bytes), c.usable) << c.what << (c.usable ? ": is text" : ": is not text");
}

TEST (LinkSafeFiles, AListingLeavesOutNamesThatAreNotTextAndSaysWhatTheRestAre)
{
    LinkSafeScratch scratch;
    const auto& folder = scratch.folder;
    std::set<juce::String> expected;

    for (const auto& name : badnames::kinds())
    {
        // Every kind is written, text or not, so the listing has to drop the bad ones itself.
        ASSERT_TRUE (badnames::writeFile (badnames::join (folder.getFullPathName().toStdString(), name.bytes), "<Pulsewright/>")) << name.what;

        // Only names marked usable are expected back, decoded from their bytes.
        if (name.usable)
            expected.insert (juce::String::fromUTF8 (name.bytes.data(), (int) name.bytes.size()));
    }

    // The real "Ballad.sng", whose twins by overlong forms must not list beside it.
    ASSERT_TRUE (badnames::writeFile (badnames::join (folder.getFullPathName().toStdString(), "Ballad.sng"), "<Pulsewright/>"));
    // A folder whose name is not text sits beside a plain "Sub", and only "Sub" may be listed.
    ASSERT_TRUE (badnames::makeFolder (badnames::join (folder.getFullPathName().toStdString(), "Sub\xe9")));
    ASSERT_TRUE (badnames::makeFolder (badnames::join (folder.getFullPathName().toStdString(), "Sub")));
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("to sub"), "Sub", false));
    // The link's target comes from badnames::kinds rather than being written here, so its kind
    // checks below follow that file.
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("to song.sng"), "Line\nFeed.sng", false));
    // A link to nothing, a pipe, and a link whose target is not text are all still listed, because
    // their own names are text.
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("nowhere.sng"), "missing.sng", false));
    ASSERT_EQ (::mkfifo (badnames::join (folder.getFullPathName().toStdString(), "pipe.sng").c_str(), 0600), 0);
    ASSERT_EQ (::symlink ("/tmp/caf\xe9", badnames::join (folder.getFullPathName().toStdString(), "Odd target").c_str()), 0);

    for (auto name : { "Ballad.sng", "Sub", "to sub", "to song.sng", "nowhere.sng", "pipe.sng", "Odd target" })
        expected.insert (name);

    std::set<juce::String> listed;
    std::map<juce::String, linksafe::Entry> byName;
    const auto entries = linksafe::entriesOf (folder);

    for (const auto& entry : entries)
    {
        listed.insert (entry.name);
        byName[entry.name] = entry;
    }

    // The set compares decoded names only, so a twin that decodes the same as a real name passes
    // here; the count below catches it.
    EXPECT_EQ (listed, expected);
    // The framework's strings compare as they decode: a twin shows only in the count.
    EXPECT_EQ (entries.size(), expected.size()) << "every name listed once, none twice";

    struct Kind { const char* name; bool link, isFolder, file; };
    // A link takes the folder or file kind of its target. The dangling link and the pipe are
    // neither, and the plain file reached through "to song.sng" is a file.
    const Kind kinds[] = {
        { "Sub", false, true, false },
        { "to sub", true, true, false },
        { "to song.sng", true, false, true },
        { "nowhere.sng", true, false, false },
        { "pipe.sng", false, false, false },
        { "Line\nFeed.sng", false, false, true },
    };

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        // operator[] makes a default entry for a name that was not listed, so a missing name shows
        // as wrong flags here as well as in the set check above.
        const auto& entry = byName[k.name];
        EXPECT_EQ (entry.isLink, k.link);
        EXPECT_EQ (entry.isFolder, k.isFolder);
        EXPECT_EQ (entry.isFile, k.file);
    }

    EXPECT_GT (byName["Line\nFeed.sng"].modifiedMs, 0);
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE (linksafe::entriesOf (folder.getChildFile ("missing")).empty());
}

TEST (LinkSafeFiles, APathThroughALinkWhoseTargetIsNotTextResolvesToNothing)
{
    LinkSafeScratch scratch;
    const auto& folder = scratch.folder;
    // The folder name ends in a lone E9 byte, so neither it nor any path through a link to it is
    // text.
    ASSERT_TRUE (badnames::makeFolder (badnames::join (folder.getFullPathName().toStdString(), "Tracks\xe9")));

    ASSERT_EQ (::symlink (badnames::join (folder.getFullPathName().toStdString(), "Tracks\xe9").c_str(), badnames::join (folder.getFullPathName().toStdString(), "into").c_str()), 0);
    // A relative target with a lone E9 byte, and one holding the overlong three-byte zero, both
    // make the link's path unresolvable.
    ASSERT_EQ (::symlink ("caf\xe9.sng", badnames::join (folder.getFullPathName().toStdString(), "song.sng").c_str()), 0);
    ASSERT_EQ (::symlink ("x\xe0\x80\x80yz.sng", badnames::join (folder.getFullPathName().toStdString(), "overlong.sng").c_str()), 0);

    // Resolving to an empty File is how the layer refuses a path; this applies to the link and to
    // any place beneath it.
    EXPECT_EQ (linksafe::resolve (folder.getChildFile ("into")), juce::File());
    EXPECT_EQ (linksafe::resolve (folder.getChildFile ("into").getChildFile ("new.sng")), juce::File());
    EXPECT_EQ (linksafe::resolve (folder.getChildFile ("song.sng")), juce::File());
    EXPECT_EQ (linksafe::resolve (folder.getChildFile ("overlong.sng")), juce::File());
    EXPECT_FALSE (linksafe::openFolderToRead (folder.getChildFile ("into")).isOpen());

    // A place that resolves to nothing is never changed.
    EXPECT_FALSE (linksafe::makeFolder (folder.getChildFile ("into").getChildFile ("New")));
    // The refusal is checked on disk by byte path, as juce cannot name the real folder.
    EXPECT_FALSE (badnames::exists (badnames::join (folder.getFullPathName().toStdString(), "Tracks\xe9/New")));
}

// A folder of the store swapped for a link to an outside folder right between
// the check and the step: the step happens in the folder that was checked, or
// not at all, never through the link.
TEST (LinkSafeFiles, RemovalsRenamesAndNewFoldersNeverActThroughAFolderSwappedForALink)
{
    LinkSafeScratch scratch;
    const auto store = scratch.folder.getChildFile ("store");
    const auto outside = scratch.folder.getChildFile ("outside");
    const auto sub = store.getChildFile ("sub");
    const auto away = store.getChildFile ("away");
    // Every step below is allowed only inside the resolved store, so a path through the swapped
    // link resolves outside and is refused.
    const auto check = onlyInside (store);

    struct Case
    {
        const char* what;
        juce::File at;      // where the swap happens
        std::function<bool (juce::String&)> step;
    };

    // All three cases swap at the same place: the document, or the new folder's name, inside
    // `sub`.
    const Case cases[] = {
        { "removing a document", sub.getChildFile ("Victim.sng"),
          [&] (juce::String& why) { return linksafe::removeFile (sub.getChildFile ("Victim.sng"), check, &why); } },
        { "a rename removing its original once the copy is there", sub.getChildFile ("Victim.sng"),
          [&] (juce::String& why)
          {
              return linksafe::renameByCopy (sub.getChildFile ("Victim.sng"), sub.getChildFile ("Renamed.sng"), check, &why)
                     == linksafe::RenameResult::renamed;
          } },
        { "a new folder", sub.getChildFile ("Victim.sng"),
          [&] (juce::String& why) { return linksafe::makeFolder (sub.getChildFile ("Victim.sng"), check, &why); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a fresh store and outside folder; createDirectory on `sub` makes
        // `store` as well.
        badnames::removeTree (store.getFullPathName().toStdString());
        badnames::removeTree (outside.getFullPathName().toStdString());
        ASSERT_TRUE (sub.createDirectory() && outside.createDirectory());

        // The new-folder case needs no file at that name, so that makeFolder has something to
        // create.
        if (juce::String (c.what) != "a new folder")
            ASSERT_TRUE (sub.getChildFile ("Victim.sng").replaceWithText ("mine"));

        ASSERT_TRUE (outside.getChildFile ("Victim.sng").replaceWithText ("theirs"));

        // The swap moves the real `sub` to `away` and leaves a link to `outside` at its old path.
        SwapAt swap (c.at, [&] { swapForLink (sub, away, outside); });
        juce::String why;

        // The step must fail and say why, not act on what now sits behind the link.
        EXPECT_FALSE (c.step (why));
        EXPECT_TRUE (*swap.reached) << "the step checks, then acts: the swap comes in between";
        EXPECT_TRUE (why.isNotEmpty());
        // The outside file keeps its contents and the outside folder keeps its single child, so
        // nothing was removed or made there.
        EXPECT_EQ (outside.getChildFile ("Victim.sng").loadFileAsString(), "theirs");
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "nothing made outside";
        // `away` is the real folder that was checked, so a copy left from a failed rename would
        // show up there.
        EXPECT_FALSE (away.getChildFile ("Renamed.sng").exists()) << "a copy made for a rename goes again";
    }
}

TEST (LinkSafeFiles, ARenameByCopyMovesAFileOrALinkWithinItsFolder)
{
    LinkSafeScratch scratch;
    const auto& folder = scratch.folder;
    const auto song = folder.getChildFile ("Song.sng");
    ASSERT_TRUE (song.replaceWithText ("the music"));
    ASSERT_TRUE (song.setLastModificationTime (juce::Time (2021, 3, 4, 5, 6)));
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("Link.sng"), "Song.sng", false));
    ASSERT_TRUE (folder.getChildFile ("Taken.sng").replaceWithText ("taken"));

    using R = linksafe::RenameResult;
    // An existing target is reported as nameTaken rather than overwritten; a target in another
    // folder simply fails.
    EXPECT_EQ (linksafe::renameByCopy (song, folder.getChildFile ("Taken.sng")), R::nameTaken);
    EXPECT_EQ (linksafe::renameByCopy (song, folder.getChildFile ("Sub").getChildFile ("Song.sng")), R::failed)
        << "only within one folder";

    EXPECT_EQ (linksafe::renameByCopy (song, folder.getChildFile ("Tune.sng")), R::renamed);
    EXPECT_FALSE (song.exists());
    EXPECT_EQ (folder.getChildFile ("Tune.sng").loadFileAsString(), "the music");
    // Modification times are compared in whole seconds, so precision the file system drops below a
    // second does not matter.
    EXPECT_EQ (folder.getChildFile ("Tune.sng").getLastModificationTime().toMilliseconds() / 1000,
               juce::Time (2021, 3, 4, 5, 6).toMilliseconds() / 1000);

    // Song.sng was renamed above, so this link now dangles; it is still moved as a link, with its
    // target text unchanged.
    EXPECT_EQ (linksafe::renameByCopy (folder.getChildFile ("Link.sng"), folder.getChildFile ("Moved.sng")), R::renamed);
    EXPECT_TRUE (folder.getChildFile ("Moved.sng").isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("Moved.sng").getNativeLinkedTarget(), "Song.sng");
    EXPECT_FALSE (folder.getChildFile ("Link.sng").isSymbolicLink());
}
