// The open/save dialog's rules without its components: which names may become
// paths, how rows sort and print, and the careful copy behind every rename.

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "FileDialogTestSupport.h"

#include "mainwindow/DocumentFolderRules.h"
#include "mainwindow/FileSaver.h"
#include "model/FileReplacement.h"
#include "model/LinkSafeFiles.h"
#include "model/UserFolders.h"

namespace fdrules
{
    // A scratch folder inside the test run's private home.
    struct RulesScratch
    {
        // Each scratch folder gets a fresh Uuid in its name, so tests that run in the same test
        // home never share or clash over a folder.
        RulesScratch()
            : folder (testsupport::getTestHome().getChildFile ("dialog-rules-" + juce::Uuid().toString()))
        {
            // Tests write into this folder straight away, so it has to exist before the
            // constructor returns.
            folder.createDirectory();
        }

        // Passing false to deleteRecursively removes symbolic links as links instead of following
        // them. The link tests point some links at folders outside the tree being deleted.
        ~RulesScratch() { folder.deleteRecursively (false); }

        juce::File folder;
    };

    // Collects the titles in row order, so that the result of a sort compares directly with an
    // expected StringArray.
    juce::StringArray namesOf (const std::vector<CategorizedFileChooserSaver::Entry>& rows)
    {
        juce::StringArray names;
        for (auto& row : rows)
            names.add (row.name);
        return names;
    }

}

using namespace fdrules;
using filedialogtest::treeSnapshot;

TEST (FileDialogRules, NamesThatWouldLeaveTheirFolderAreRefused)
{
    // refused means whyNameIsRefused gives a non-empty reason. Names it accepts give an empty
    // string.
    struct Case { const char* what; juce::String name; bool refused; };

    const Case cases[] = {
        { "climbs up", "../Outside", true },
        { "climbs up twice", "../../Outside", true },
        { "climbs up from inside", "Sub/../../Outside", true },
        { "holds a separator", "a/b", true },
        { "ends in a separator", "Song/", true },
        { "absolute", "/tmp/Outside", true },
        { "the root", "/", true },
        { "the home folder", "~", true },
        { "inside the home folder", "~/Outside", true },
        { "another user's home", "~root", true },
        { "this folder", ".", true },
        { "the folder above", "..", true },
        { "a tab", "Tab\tName", true },
        { "a line break", "Line\nBreak", true },
        { "an escape sequence", "Esc\x1b[2J", true },
        { "a bell", "Bell\a", true },
        { "delete", "Del\x7f", true },
        { "a plain name", "Song", false },
        { "a leading blank", " Lead", false },
        { "dots inside", "a.b.c", false },
        { "starting with two dots", "..x", false },
        { "three dots", "...", false },
        { "a tilde inside", "a~b", false },
        { "non-ASCII", juce::String (juce::CharPointer_UTF8 ("Gro\xc3\x9f \xc3\xbc")), false },
        // Controls (Cc) and the bidirectional controls, which make a name show
        // as something it is not.
        { "a next-line control, U+0085", juce::String ("Next") + juce::String::charToString (0x85) + "Line", true },
        { "a right-to-left override, U+202E", juce::String ("Song") + juce::String::charToString (0x202e) + "gns.exe", true },
        { "a left-to-right embedding, U+202A", juce::String::charToString (0x202a) + "Embed", true },
        { "a pop directional formatting, U+202C", juce::String ("Pop") + juce::String::charToString (0x202c), true },
        { "a left-to-right isolate, U+2066", juce::String::charToString (0x2066) + "Iso", true },
        { "a first-strong isolate, U+2068", juce::String ("Iso") + juce::String::charToString (0x2068), true },
        { "a pop directional isolate, U+2069", juce::String ("Iso") + juce::String::charToString (0x2069), true },
        // Other invisible format characters are parts of real names: joiners in
        // Persian, Urdu and Kurdish spelling, in emoji sequences and in Sinhala
        // and Malayalam conjuncts, the soft hyphen.
        { "a zero-width non-joiner, U+200C (Persian)",
          juce::String (juce::CharPointer_UTF8 ("\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85")), false },
        { "a zero-width joiner, U+200D (an emoji sequence)",
          juce::String (juce::CharPointer_UTF8 ("Band \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\xa4")), false },
        { "a zero-width joiner, U+200D (a Sinhala conjunct)",
          juce::String (juce::CharPointer_UTF8 ("\xe0\xb6\x9a\xe0\xb7\x8a\xe2\x80\x8d\xe0\xb6\xbb")), false },
        { "a soft hyphen, U+00AD", juce::String ("Soft") + juce::String::charToString (0xad) + "Hyphen", false },
        { "a zero-width space, U+200B", juce::String ("Zero") + juce::String::charToString (0x200b) + "Width", false },
        { "a right-to-left mark, U+200F", juce::String::charToString (0x200f) + "Mark", false },
        { "a word joiner, U+2060", juce::String ("Word") + juce::String::charToString (0x2060) + "Joiner", false },
        { "a no-break space (visible as a blank)", juce::String ("No") + juce::String::charToString (0xa0) + "Break", false },
        { "a hyphen, U+2010 (visible)", juce::String ("Hy") + juce::String::charToString (0x2010) + "phen", false },
        // Text pasted from another program arrives as its bytes: what is no
        // character could never be listed again under that name.
        { "an encoded surrogate (ED A0 80)", juce::String (juce::CharPointer_UTF8 ("sur\xed\xa0\x80")), true },
        { "a value past U+10FFFF (F4 90 80 80)", juce::String (juce::CharPointer_UTF8 ("big\xf4\x90\x80\x80")), true },
        { "a lone continuation byte, which decodes as the end", juce::String (juce::CharPointer_UTF8 ("x\x80y")), true },
        { "an overlong letter (C1 A1)", juce::String (juce::CharPointer_UTF8 ("B\xc1\xa1llad")), true },
    };

    // Every check below compares paths built from this fixed folder. The test never creates it.
    const juce::File folder ("/tmp/store/userdata");

    for (auto& c : cases)
    {
        // SCOPED_TRACE labels any failure inside the loop with the case's description, because
        // many cases share one EXPECT line.
        SCOPED_TRACE (c.what);
        // The reason string is the only verdict: any non-empty text counts as a refusal.
        EXPECT_EQ (documentfolders::whyNameIsRefused (c.name).isNotEmpty(), c.refused) << c.name;

        // Whatever slips past the name rule, the path itself must stay a direct child.
        const auto child = documentfolders::childOf (folder, c.name + ".sng");
        // An accepted name must give exactly folder/name.sng. A refused name may give the empty
        // File, or else a path that is still a direct child of the folder. Either outcome is
        // accepted, so childOf is checked on its own, apart from the name rule.
        if (! c.refused)
            EXPECT_EQ (child, folder.getChildFile (c.name + ".sng"));
        else if (child != juce::File())
            EXPECT_EQ (child.getParentDirectory(), folder);
    }

    // The empty File is the required answer here, not just an allowed one. A climb, a leading
    // tilde, an absolute path, a separator, an empty name or an empty folder must yield no path at
    // all.
    EXPECT_EQ (documentfolders::childOf (folder, "../x.sng"), juce::File());
    EXPECT_EQ (documentfolders::childOf (folder, "~x.sng"), juce::File());
    EXPECT_EQ (documentfolders::childOf (folder, "/x.sng"), juce::File());
    EXPECT_EQ (documentfolders::childOf (folder, "a/b.sng"), juce::File());
    EXPECT_EQ (documentfolders::childOf (folder, ""), juce::File());
    EXPECT_EQ (documentfolders::childOf (juce::File(), "x.sng"), juce::File());
}

TEST (FileDialogRules, DocumentNamesLeaveRoomForTheTemporaryNameASaveWritesFirst)
{
    // A save writes ".<name>.sng.<8 digits>.saving" first: 234 bytes of name is
    // the most that still fits the file system's 255.
    const auto repeated = [] (const char* utf8, int times)
    {
        // The pieces are built from UTF-8 so the limit is counted in bytes, not characters. For
        // example, "\xc3\xa9" repeated 117 times is 234 bytes but only 117 letters.
        return juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 (utf8)), times);
    };

    struct Case { const char* what; juce::String name; bool refused; };
    // Each character width is probed right at the limit. 78 × 3 = 234 passes while 79 × 3 = 237
    // fails, and 58 × 4 + 2 = 234 passes while 59 × 4 = 236 fails.
    const Case cases[] = {
        { "234 ASCII bytes", repeated ("a", 234), false },
        { "235 ASCII bytes", repeated ("a", 235), true },
        { "251 ASCII bytes (the file alone would fit)", repeated ("a", 251), true },
        { "117 two-byte letters: 234 bytes", repeated ("\xc3\xa9", 117), false },
        { "117 two-byte letters and one more byte", repeated ("\xc3\xa9", 117) + "a", true },
        { "78 three-byte signs: 234 bytes", repeated ("\xe2\x82\xac", 78), false },
        { "79 three-byte signs: 237 bytes", repeated ("\xe2\x82\xac", 79), true },
        { "58 four-byte signs and two bytes", repeated ("\xf0\x9f\x8e\xb5", 58) + "ab", false },
        { "59 four-byte signs: 236 bytes", repeated ("\xf0\x9f\x8e\xb5", 59), true },
    };

    // 238 is 234 bytes of name plus the four bytes of ".sng". Adding ".", 8 digits and ".saving"
    // (17 bytes) to 238 reaches exactly 255.
    EXPECT_EQ (filereplacement::longestReplaceableNameBytes(), 238) << "with \".sng\", 234 bytes of name";

    RulesScratch scratch;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // whyDocumentNameIsRefused adds the length limit on top of the general name rule. The next
        // check shows that the general rule alone still accepts every one of these names.
        const auto why = documentfolders::whyDocumentNameIsRefused (c.name);
        EXPECT_EQ (why.isNotEmpty(), c.refused);
        EXPECT_TRUE (documentfolders::whyNameIsRefused (c.name).isEmpty()) << "a name that exists can still be loaded";

        // A refusal must state the limit in bytes, so a user whose name has few but wide
        // characters can see why it is too long.
        if (c.refused)
            EXPECT_TRUE (why.contains ("at most 234 bytes")) << why;

        // The rule's limit is the file system's: every name it takes can be saved.
        const auto file = scratch.folder.getChildFile (c.name + APP_EXTENSION);
        // The save's real outcome must match the rule. A 234-byte name saves, and 235 bytes fails.
        // The 251-byte case fails even though "name.sng" alone would be 255 bytes.
        EXPECT_EQ (filereplacement::replaceFile (file, [] (juce::OutputStream& out) { return out.writeString ("x"); }),
                   ! c.refused);
        // Removes the saved file so each case writes into the same empty folder.
        file.deleteFile();
    }

    // The other rules still come first.
    EXPECT_TRUE (documentfolders::whyDocumentNameIsRefused ("../x").contains ("/"));
}

TEST (FileDialogRules, PathsLandWhereTheirLinksLead)
{
    RulesScratch scratch;
    const auto store = scratch.folder.getChildFile ("store");
    const auto elsewhere = scratch.folder.getChildFile ("elsewhere");
    store.createDirectory();
    elsewhere.createDirectory();

    // An absolute link leading out of store to a sibling folder.
    ASSERT_TRUE (juce::File::createSymbolicLink (store.getChildFile ("out"), elsewhere.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (store.getChildFile ("in"), "sub", false));
    // A dangling link whose target would lie outside store if it existed.
    ASSERT_TRUE (juce::File::createSymbolicLink (store.getChildFile ("gone.sng"), elsewhere.getChildFile ("missing.sng").getFullPathName(), false));
    // With the next line, a and b point at each other, so resolving either one never ends on a
    // real file.
    ASSERT_TRUE (juce::File::createSymbolicLink (store.getChildFile ("a"), "b", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (store.getChildFile ("b"), "a", false));
    store.getChildFile ("sub").createDirectory();

    // A file that does not exist yet still lands inside when its folder is inside.
    EXPECT_TRUE (landsInside (store.getChildFile ("new.sng"), store));
    EXPECT_TRUE (landsInside (store.getChildFile ("sub").getChildFile ("x.sng"), store));
    // A link that stays within store counts as inside, so links are followed rather than refused
    // outright.
    EXPECT_TRUE (landsInside (store.getChildFile ("in").getChildFile ("x.sng"), store));
    EXPECT_FALSE (landsInside (store.getChildFile ("out"), store));
    // Following "out" leads outside, even for a child that does not exist under it.
    EXPECT_FALSE (landsInside (store.getChildFile ("out").getChildFile ("new.sng"), store));
    EXPECT_FALSE (landsInside (store.getChildFile ("gone.sng"), store)) << "a link to a missing file outside";
    EXPECT_FALSE (landsInside (store.getChildFile ("a"), store)) << "links in a circle land nowhere";
    // The link in the parent folder is resolved, and the remaining name is kept on the resolved
    // folder.
    EXPECT_EQ (resolvedLocation (store.getChildFile ("out").getChildFile ("x.sng")), elsewhere.getChildFile ("x.sng"));
}

TEST (FileDialogRules, RowsSortByTitleInCodePointsOrByDateEitherWay)
{
    using Entry = CategorizedFileChooserSaver::Entry;
    // The dates 300, 100, 200 and 50 are all distinct and ordered differently from the titles, so
    // each sort gives a unique order.
    const std::vector<Entry> unsorted {
        { "/f/b.sng", "b", 300 },
        { "/f/B.sng", "B", 100 },
        { "/f/a.sng", "a", 200 },
        { "/f/u.sng", juce::String (juce::CharPointer_UTF8 ("\xc3\x84")), 50 },   // code point 0xC4
    };
    const auto upperA = juce::String (juce::CharPointer_UTF8 ("\xc3\x84"));

    struct Case { int column; bool forwards; juce::StringArray expected; };
    // Titles compare by code point, case-sensitively: "B" (0x42) < "a" (0x61) < "b" (0x62) < "Ä"
    // (0xC4). Forwards by date is 50, 100, 200, 300, giving Ä, B, a, b.
    const Case cases[] = {
        { CategorizedFileChooserSaver::titleColumn, true, { "B", "a", "b", upperA } },
        { CategorizedFileChooserSaver::titleColumn, false, { upperA, "b", "a", "B" } },
        { CategorizedFileChooserSaver::lastModifiedColumn, true, { upperA, "B", "a", "b" } },
        { CategorizedFileChooserSaver::lastModifiedColumn, false, { "b", "a", "B", upperA } },
        { 3, true, { "b", "B", "a", upperA } },        // any other column leaves the order
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.column) + (c.forwards ? " forwards" : " backwards"));
        // Each case sorts its own copy, so every case starts from the unsorted order.
        auto rows = unsorted;
        CategorizedFileChooserSaver::sortEntries (rows, c.column, c.forwards);
        EXPECT_EQ (namesOf (rows), c.expected);
    }
}

TEST (FileDialogRules, ModificationTimesPrintAsDayMonthYearAndClock)
{
    const auto at = [] (int year, int month, int day, int hours, int minutes)
    {
        // juce::Time counts months from 0, so month 2 is March and 11 is December. The final true
        // means local time, the same zone the formatter is expected to print in.
        return juce::Time (year, month, day, hours, minutes, 0, 0, true).toMilliseconds();
    };

    // Neither the day nor the hour gets a leading zero, but minutes always have two digits: 9:07
    // and 0:00.
    EXPECT_EQ (CategorizedFileChooserSaver::formatLastModified (at (2023, 2, 5, 9, 7)), "5 Mar 2023 9:07");
    EXPECT_EQ (CategorizedFileChooserSaver::formatLastModified (at (2024, 11, 31, 23, 59)), "31 Dec 2024 23:59");
    EXPECT_EQ (CategorizedFileChooserSaver::formatLastModified (at (2021, 0, 1, 0, 0)), "1 Jan 2021 0:00");
}

TEST (FileDialogRules, SelectionByNameFindsTheFirstOfDuplicatesAndNothingForAMiss)
{
    using Entry = CategorizedFileChooserSaver::Entry;
    const std::vector<Entry> rows {
        { "/a/Take.sng", "Take", 1 },
        { "/a/Song.sng", "Song", 2 },
        { "/b/Song.sng", "Song", 3 },
    };

    // Two rows are titled "Song", and the lower index (1) wins. Matching is exact, so a different
    // case or a trailing blank finds nothing. An empty list gives -1.
    EXPECT_EQ (CategorizedFileChooserSaver::findFirstRowNamed (rows, "Song"), 1);
    EXPECT_EQ (CategorizedFileChooserSaver::findFirstRowNamed (rows, "Take"), 0);
    EXPECT_EQ (CategorizedFileChooserSaver::findFirstRowNamed (rows, "song"), -1) << "letter case counts";
    EXPECT_EQ (CategorizedFileChooserSaver::findFirstRowNamed (rows, "Song "), -1);
    EXPECT_EQ (CategorizedFileChooserSaver::findFirstRowNamed ({}, "Song"), -1);
}

TEST (FileDialogRules, ListingTakesTheAcceptedDocumentsOfTheFolderItselfOnly)
{
    // Accepts every file that starts like a document.
    struct StartGlancer : public FileGlancer
    {
        // glanceFile is const, so the call counter is mutable. The counter shows which files the
        // listing actually opened.
        bool glanceFile (const juce::String& path) const override
        {
            ++asked;
            // Acceptance depends only on the content's opening text, not on the file's name.
            return juce::File (path).loadFileAsString().startsWith ("<Pulsewright");
        }

        mutable int asked = 0;
    } glancer;

    RulesScratch scratch;
    const auto folder = scratch.folder.getChildFile ("userdata");
    folder.createDirectory();

    // All six files hold valid document content. Only "Song A.sng" is listed, so the extension
    // match is case-sensitive and must be the final suffix.
    for (auto name : { "Song A.sng", "Upper.SNG", "Mixed.Sng", "Other.txt", "NoExtension", "Song A.sng.bak" })
        folder.getChildFile (name).replaceWithText ("<Pulsewright/>");

    // Broken.sng has the right extension but fails the glance. It is read, and it accounts for the
    // second call counted below.
    folder.getChildFile ("Broken.sng").replaceWithText ("not a document");
    // File::create makes the missing Sub folder first. Deep.sng sits one level down and is neither
    // listed nor read.
    folder.getChildFile ("Sub").getChildFile ("Deep.sng").create();
    folder.getChildFile ("Sub").getChildFile ("Deep.sng").replaceWithText ("<Pulsewright/>");
    // A directory named like a document is neither listed nor glanced.
    folder.getChildFile ("Folder.sng").createDirectory();

    const auto when = juce::Time (2022, 5, 17, 8, 30, 0, 0, true);
    ASSERT_TRUE (folder.getChildFile ("Song A.sng").setLastModificationTime (when));

    // The seeded stale row shows that listFile replaces the rows instead of appending to them.
    std::vector<CategorizedFileChooserSaver::Entry> rows { { "/stale", "stale", 1 } };
    CategorizedFileChooserSaver::listFile (folder, rows, glancer);

    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].name, "Song A");
    EXPECT_EQ (rows[0].fullPath, folder.getChildFile ("Song A.sng").getFullPathName());
    // Only whole seconds are compared, so the precision of the stored modification time does not
    // affect the result.
    EXPECT_EQ (rows[0].lastModified / 1000, when.toMilliseconds() / 1000);
    EXPECT_EQ (glancer.asked, 2) << "only the two \".sng\" files are read";

    // A folder that is not there lists nothing, and is not made: the listing
    // never makes a folder where a stale path leads.
    const auto missing = scratch.folder.getChildFile ("not yet");
    // The same rows vector is reused, so an empty result proves the missing folder also clears
    // earlier rows.
    CategorizedFileChooserSaver::listFile (missing, rows, glancer);
    EXPECT_TRUE (rows.empty());
    EXPECT_FALSE (missing.exists());
}

TEST (FileDialogRules, FolderCountsIncludeEveryLevelButNoLinkedFolder)
{
    RulesScratch scratch;
    const auto folder = scratch.folder.getChildFile ("Set");
    const auto outside = scratch.folder.getChildFile ("Outside");

    // Set holds a.sng, b.sng, Inner/c.sng and .hidden.sng, which makes 4 documents. Hidden and
    // nested files count, and notes.txt does not.
    for (auto path : { "Set/a.sng", "Set/b.sng", "Set/Inner/c.sng", "Set/Inner/notes.txt", "Set/.hidden.sng",
                       "Outside/x.sng", "Outside/y.sng" })
        scratch.folder.getChildFile (path).create();

    // Outside's two documents, reachable through this link, must not raise Set's count above 4.
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("Linked"), outside.getFullPathName(), false));

    EXPECT_EQ (documentfolders::countDocuments (folder), 4);
    EXPECT_EQ (documentfolders::countDocuments (folder.getChildFile ("Inner")), 1);
    // A folder that does not exist counts 0 rather than failing.
    EXPECT_EQ (documentfolders::countDocuments (scratch.folder.getChildFile ("none")), 0);
}

TEST (FileDialogRules, AFileRenameKeepsTheDocumentWhateverHappens)
{
    RulesScratch scratch;
    const auto from = scratch.folder.getChildFile ("Old.sng");
    const auto to = scratch.folder.getChildFile ("New.sng");
    ASSERT_TRUE (from.replaceWithText ("<Pulsewright>the music</Pulsewright>"));
    const auto when = juce::Time (2021, 3, 4, 5, 6, 7, 0, true);
    ASSERT_TRUE (from.setLastModificationTime (when));

    using documentfolders::MoveResult;
    // Moving a file onto itself reports unchanged and must not delete the only copy.
    EXPECT_EQ (documentfolders::moveFileByCopy (from, from), MoveResult::unchanged);
    EXPECT_EQ (from.loadFileAsString(), "<Pulsewright>the music</Pulsewright>");

    EXPECT_EQ (documentfolders::moveFileByCopy (from, to), MoveResult::moved);
    EXPECT_FALSE (from.exists());
    EXPECT_EQ (to.loadFileAsString(), "<Pulsewright>the music</Pulsewright>");
    // The copy keeps the source's modification time, compared in whole seconds.
    EXPECT_EQ (to.getLastModificationTime().toMilliseconds() / 1000, when.toMilliseconds() / 1000);

    // Onto a name that is taken: both stay as they were.
    const auto other = scratch.folder.getChildFile ("Other.sng");
    ASSERT_TRUE (other.replaceWithText ("other"));
    // An occupied target is refused before anything is written, so neither file changes.
    EXPECT_EQ (documentfolders::moveFileByCopy (to, other), MoveResult::nameTaken);
    EXPECT_EQ (other.loadFileAsString(), "other");
    EXPECT_TRUE (to.existsAsFile());

    // A copy that cannot be made (the source is no longer a file) leaves no half copy.
    const auto notAFile = scratch.folder.getChildFile ("Now a folder.sng");
    // File::create makes "Now a folder.sng" as a directory holding inside.txt, so the source is no
    // longer a file.
    notAFile.getChildFile ("inside.txt").create();
    const auto target = scratch.folder.getChildFile ("Target.sng");
    EXPECT_EQ (documentfolders::moveFileByCopy (notAFile, target), MoveResult::failed);
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (notAFile.getChildFile ("inside.txt").existsAsFile());

    // A link moves as a link; what it points at stays.
    const auto link = scratch.folder.getChildFile ("Link.sng");
    // The link's target is relative text, and the check below expects the same text on the moved
    // link, not a resolved path.
    ASSERT_TRUE (juce::File::createSymbolicLink (link, "Other.sng", false));
    EXPECT_EQ (documentfolders::moveFileByCopy (link, scratch.folder.getChildFile ("Alias.sng")), MoveResult::moved);
    EXPECT_EQ (scratch.folder.getChildFile ("Alias.sng").getNativeLinkedTarget(), "Other.sng");
    EXPECT_EQ (other.loadFileAsString(), "other");
}

TEST (FileDialogRules, AFolderRenameCopiesEverythingAndFollowsNoLink)
{
    RulesScratch scratch;
    const auto from = scratch.folder.getChildFile ("Set");
    const auto to = scratch.folder.getChildFile ("Gig");
    const auto outside = scratch.folder.getChildFile ("Outside");

    from.getChildFile ("Inner").createDirectory();
    outside.createDirectory();
    from.getChildFile ("a.sng").replaceWithText ("A");
    from.getChildFile (".hidden").replaceWithText ("H");
    from.getChildFile ("Inner").getChildFile ("b.sng").create();
    from.getChildFile ("Inner").getChildFile ("b.sng").replaceWithText ("B");
    from.getChildFile ("Empty").createDirectory();
    outside.getChildFile ("theirs.sng").create();
    outside.getChildFile ("theirs.sng").replaceWithText ("T");
    ASSERT_TRUE (juce::File::createSymbolicLink (from.getChildFile ("Linked"), outside.getFullPathName(), false));
    // "Up" points back at Set itself. Any copy that followed links would loop or duplicate the
    // tree.
    ASSERT_TRUE (juce::File::createSymbolicLink (from.getChildFile ("Inner").getChildFile ("Up"), "..", false));

    const auto before = treeSnapshot (from);
    const auto outsideBefore = treeSnapshot (outside);

    using documentfolders::MoveResult;
    EXPECT_EQ (documentfolders::moveFolderByCopy (from, from), MoveResult::unchanged);
    // An existing folder at the target counts as a taken name, even though it is a folder rather
    // than a file.
    EXPECT_EQ (documentfolders::moveFolderByCopy (from, outside), MoveResult::nameTaken);
    // Neither refusal may have touched the source tree.
    EXPECT_EQ (treeSnapshot (from), before);

    EXPECT_EQ (documentfolders::moveFolderByCopy (from, to), MoveResult::moved);
    EXPECT_FALSE (from.exists());
    // The snapshot uses relative paths and raw link targets, so equality means the hidden file,
    // the empty folder and both links arrived unchanged.
    EXPECT_EQ (treeSnapshot (to), before) << "the same files, folders and links";
    EXPECT_EQ (treeSnapshot (outside), outsideBefore) << "nothing outside was copied or removed";
}
