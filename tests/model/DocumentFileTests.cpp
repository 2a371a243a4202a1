/*
 * Exercises reading, writing and the user-facing open/save flows of a TempelloDocument, always
 * through its public calls and files in a per-test scratch folder. Small helpers build document
 * text from strings, so each case can hold exactly the root attributes, patterns, songs, damage or
 * size under test. DocumentFileDamage starts from a saved-then-edited document and checks, after
 * each failed load, that content, path, modified flag, undo history, selection and flush handshake
 * are all unchanged. DocumentFileFlows saves a rich document as the file to load; its tests show
 * that onLoadRequested only arms the waiter and requests a flush, and the load itself happens on a
 * later waiter tick. Alerts go to a ScriptedUser, which either answers at once from its script or
 * leaves the question open.
 */
#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/DocumentFileFormat.h"
#include "model/Waiter.h"

#include <cmath>
#include <cstring>

using namespace docfiletest;

namespace
{
    // The exact bytes the writer puts before the root element: the declaration, then a blank line,
    // both ended with CR LF.
    const juce::String declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" };

    // The declaration here ends with a bare LF, so the reading tests also cover text the writer
    // would never produce. rootAttributes is pasted in unchanged: with tag "Sequence" and empty
    // attributes the result holds "<Sequence >...</Sequence>", a start tag with a trailing space.
    juce::String documentText (const juce::String& rootAttributes, const juce::String& body, const juce::String& tag = "Pulsewright")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " " + rootAttributes + ">" + body + "</" + tag + ">";
    }

    // Opening tags, then `inside`, then as many closing tags: nested ("b", 2, "x") gives
    // "<b><b>x</b></b>". Each level adds one to the nesting depth the reader sees.
    juce::String nested (const juce::String& tag, int levels, const juce::String& inside = {})
    {
        return juce::String::repeatedString ("<" + tag + ">", levels) + inside
               + juce::String::repeatedString ("</" + tag + ">", levels);
    }

    juce::String repeated (const juce::String& element, int count)
    {
        // Copies with no separator between them: repeated ("<E/>", 3) is "<E/><E/><E/>".
        return juce::String::repeatedString (element, count);
    }

    // One pattern holding one small track; enough for the reader to accept a file.
    juce::String onePattern (const juce::String& patternAttributes = "numBeats=\"4\" uuid=\"p1\" name=\"Only\"",
                             const juce::String& trackAttributes = "uuid=\"t1\" size=\"16\" subdiv=\"4\" name=\"T\"",
                             const juce::String& modulators = {})
    {
        // Whatever is passed as `modulators` goes straight inside the Modulators element, which
        // lets a case carry a modulator the reader does not know. Passing {} for the pattern
        // attributes yields "<Pattern >" with no uuid, name or length.
        return "<Patterns><Pattern " + patternAttributes + "><Track " + trackAttributes
               + "><Notes><Note Index=\"1\" NoteNo=\"60\" DurationTick=\"120\" Velocity=\"0.5\"/></Notes><Modulators>"
               + modulators + "</Modulators></Track></Pattern></Patterns>";
    }
}

//==============================================================================
TEST (DocumentFileFormat, InitialDocumentIsWrittenWithDeclarationRootAttributesInOrderAndChildren)
{
    // A new document as it starts: one default pattern, an empty song and default root values.
    TempelloDocument doc (true);
    const auto text = exportText (doc);

    // Root attributes must appear in this order; the long start tag is broken after
    // mainWindowWidth and the rest indented by 13 spaces, the width of the root's opening "<" plus
    // its name and a space, so the continuation lines up under the first attribute.
    const juce::String head = declaration
        + "<Pulsewright on=\"1\" bpm=\"80.0\" bypassAllMod=\"0\" xmlver=\"1\" mainWindowWidth=\"880\"\r\n"
          "             mainWindowHeight=\"600\" shiftPpq=\"0.0\" viewMode=\"pattern\" shrinkModCtrl=\"0\">\r\n"
          "  <Memo></Memo>\r\n"
          "  <Patterns>\r\n"
          "    <Pattern ";
    // An empty song with looping on is written as a self-closing Song element.
    const juce::String tail = "  </Patterns>\r\n"
                              "  <Songs>\r\n"
                              "    <Song loop=\"1\"/>\r\n"
                              "  </Songs>\r\n"
                              "</Pulsewright>\r\n";

    // On failure, the first head.length() characters are printed so they can be compared with the
    // expected head by eye.
    EXPECT_TRUE (text.startsWith (head)) << text.substring (0, head.length());
    EXPECT_TRUE (text.endsWith (tail)) << text.substring (text.length() - tail.length());
    // Once every CR LF is removed, any LF left would be a line ended some other way.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends with CR LF";

    // The one pattern in between is exactly the pattern's own element.
    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);

    juce::StringArray childTags;
    for (auto* child : root->getChildIterator())
        childTags.add (child->getTagName());
    EXPECT_EQ (childTags.joinIntoString (","), "Memo,Patterns,Songs");

    auto* patterns = root->getChildByName ("Patterns");
    ASSERT_EQ (patterns->getNumChildElements(), 1);
    // The pattern's own export is the reference; passing false to isEquivalentTo means its
    // attributes must also be in the same order.
    std::unique_ptr<juce::XmlElement> expectedPattern (doc.patterns.front()->exportToXML());
    EXPECT_TRUE (patterns->getChildElement (0)->isEquivalentTo (expectedPattern.get(), false));
}

TEST (DocumentFileFormat, SavedRichDocumentLoadsBackToTheSameFileText)
{
    ScratchFolder scratch;
    // The ".sng" file lives inside the scratch folder, so it is removed with it.
    const auto path = scratch.file ("rich.sng").getFullPathName();

    TempelloDocument original (true);
    fillRichDocument (original);
    ASSERT_TRUE (original.saveToFile (path, false));
    // The bytes on disk are kept so the reloaded copy can be compared with them exactly.
    const auto savedText = scratch.file ("rich.sng").loadFileAsString();

    TempelloDocument copy (true);
    ASSERT_TRUE (copy.loadFromFile (path));

    // The copy re-exports to the same text byte for byte, so nothing read is lost or reordered on
    // the way back.
    EXPECT_EQ (exportText (copy), savedText);
    EXPECT_EQ (copy.bpm.load(), 133.5);
    EXPECT_EQ (copy.shiftPpq.load(), -0.25);
    EXPECT_FALSE (copy.on.load());
    EXPECT_TRUE (copy.bypassAllMod.load());
    EXPECT_TRUE (copy.shrinkModCtrl);
    EXPECT_FALSE (copy.patternMode);
    EXPECT_EQ (copy.mainWindowWidth, 1024);
    EXPECT_EQ (copy.mainWindowHeight, 700);
    EXPECT_EQ (copy.memo, original.memo);
    EXPECT_EQ (patternUuids (copy), patternUuids (original));
    // After a load the first pattern is selected.
    EXPECT_EQ (copy.selectedPattern, copy.patterns.front());

    ASSERT_EQ (copy.song->entries.size(), 4u);
    EXPECT_FALSE (copy.song->loop.load());
    // The entries play second, first, third, second: 4 + 8 + 16 + 4 = 32 beats, the first pattern
    // keeping the 8 beats it has in a new document.
    EXPECT_DOUBLE_EQ (copy.song->totalLength, 4 + 8 + 16 + 4);
    // The first entry must point at the copy's own second pattern object, so entries are linked to
    // the loaded patterns and not left empty.
    EXPECT_EQ (copy.song->entries.front().pattern, copy.patterns[1]);

    auto& bass = copy.patterns.front()->tracks.back();
    EXPECT_EQ (bass->name, "Bass");
    // The intensity set with setIntensity (0.375) reads back as the first value of
    // getIntensities().
    EXPECT_DOUBLE_EQ (bass->modulators[0]->getIntensities()[0], 0.375);
    EXPECT_TRUE (bass->modulators[4]->bypassed.load());
    // The note written at step 4, note number 48, is present in the loaded grid.
    EXPECT_TRUE (bass->grid[4][48].exists);
}

TEST (DocumentFileFormat, TheFileTestFindsTheRootPastDeclarationsAndComments)
{
    // The dialog's test reads no tree: it must still name the real root.
    struct Case { const char* what; const char* text; bool accepted; };
    // A root name inside a comment or processing instruction must not count, a prefixed name and a
    // tab after the name must, and an unclosed root or a second root is refused because the whole
    // file would not parse.
    const Case cases[] = {
        { "declaration and comment", "<?xml version=\"1.0\"?>\r\n<!-- a comment -->\r\n<Pulsewright xmlver=\"1\"/>", true },
        { "a root named in a comment", "<!-- <Pulsewright> --><Sequence/>", false },
        { "a root named in an instruction", "<?xml version=\"1.0\"?><?note <Pulsewright/> ?><Sequence/>", false },
        { "a comment naming another root", "<!-- <Sequence> --><ns:Tempello/>", true },
        { "a root followed by a tab", "<Pulsewright\txmlver=\"1\"></Pulsewright>", true },
        { "an unclosed root", "<Pulsewright xmlver=\"1\">", false },
        { "a second root", "<Pulsewright/><Pulsewright/>", false },
    };

    ScratchFolder scratch;
    TempelloDocument doc (true);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = scratch.file ("glance.sng");
        file.replaceWithText (c.text);
        // The glance reads only the start of the file, yet its answer must match what parsing the
        // whole file gives.
        EXPECT_EQ (doc.glanceFile (file.getFullPathName()), c.accepted);
        // parseFile runs a second time only when the first call returned a tree, because && stops
        // at the first false.
        EXPECT_EQ (documentfile::parseFile (file) != nullptr && documentfile::hasDocumentRootName (*documentfile::parseFile (file)),
                   c.accepted) << "the same answer as parsing the whole file";
    }
}

TEST (DocumentFileFormat, RootNameRuleAcceptsBothNamesAfterAnyPrefixAndNothingElse)
{
    struct Case { const char* tag; bool accepted; };
    // Case matters, any prefix ending in a colon is allowed, and anything after the name (as in
    // ":x") makes it another name.
    const Case cases[] = {
        { "Pulsewright", true },  { "Tempello", true },     { "ns:Pulsewright", true },
        { "a:b:Tempello", true }, { "pulsewright", false }, { "PULSEWRIGHT", false },
        { "tempello", false },    { "Pulsewright:x", false }, { "Document", false },
    };

    ScratchFolder scratch;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.tag);
        // The same text goes to the glance, written to a file, and to the import, so both paths
        // judge one input.
        const auto text = documentText ("xmlver=\"1\" bpm=\"99\"", onePattern(), c.tag);
        auto file = scratch.file ("root.sng");
        file.replaceWithText (text);

        TempelloDocument doc (true);
        EXPECT_EQ (doc.glanceFile (file.getFullPathName()), c.accepted);
        EXPECT_EQ (importText (doc, text), c.accepted);
        // A refused file leaves the new document's 80 bpm and its pattern named "Pattern1"; an
        // accepted one brings in bpm 99 and the pattern "Only".
        EXPECT_EQ (doc.bpm.load(), c.accepted ? 99.0 : 80.0);
        EXPECT_EQ (doc.patterns.front()->name, c.accepted ? "Only" : "Pattern1");
    }
}

TEST (DocumentFileFormat, OtherVersionTakesRootValuesAndMemoButKeepsPatternsAndSong)
{
    // An empty string gives a root with no xmlver at all, the other gives version 2; both take the
    // other-version path.
    for (const char* version : { "", "xmlver=\"2\" " })
    {
        SCOPED_TRACE (version);
        TempelloDocument doc (true);
        fillRichDocument (doc);
        const auto uuids = patternUuids (doc);
        // The last pattern is selected first, so the test can see the import move the selection
        // back to the first.
        doc.selectedPattern = doc.patterns.back();
        // The recorder is attached only after the document is filled, so it hears nothing but the
        // import.
        CategoryRecorder recorder (doc);

        const auto text = documentText (juce::String (version) + "bpm=\"101\" viewMode=\"pattern\" mainWindowWidth=\"900\"",
                                        "<memo>kept <b>bold</b> text</memo>" + onePattern());
        ASSERT_TRUE (importText (doc, text));

        EXPECT_EQ (doc.bpm.load(), 101.0);
        EXPECT_TRUE (doc.patternMode);
        EXPECT_EQ (doc.mainWindowWidth, 900);
        EXPECT_EQ (doc.memo, "kept bold text");
        // The file's one pattern "p1" is ignored: the rich document's pattern uuids and its four
        // song entries stay as they were.
        EXPECT_EQ (patternUuids (doc), uuids);
        EXPECT_EQ (doc.song->entries.size(), 4u);
        EXPECT_EQ (doc.selectedPattern, doc.patterns.front());
        // Exactly one announcement, and only for the pattern selection.
        EXPECT_EQ (recorder.categories, std::vector<int> { DocInfoUpdateListener::PatternSelectionChanged });
    }
}

TEST (DocumentFileFormat, MissingRootAttributesReadAsTheirDefaults)
{
    TempelloDocument doc (true);
    // Filling the document first gives every root value a non-default setting, so each default
    // below must replace something.
    fillRichDocument (doc);

    ASSERT_TRUE (importText (doc, documentText ("xmlver=\"1\"", onePattern())));

    EXPECT_TRUE (doc.on.load());
    EXPECT_FALSE (doc.bypassAllMod.load());
    EXPECT_EQ (doc.shiftPpq.load(), 0.0);
    EXPECT_TRUE (doc.patternMode);
    EXPECT_FALSE (doc.shrinkModCtrl);
    EXPECT_EQ (doc.mainWindowWidth, 880);
    EXPECT_EQ (doc.mainWindowHeight, 600);
    EXPECT_EQ (doc.memo, "");
    EXPECT_TRUE (doc.song->entries.empty()) << "no Songs element: the song is cleared";
    EXPECT_TRUE (doc.song->loop.load());
}

TEST (DocumentFileFormat, OnlyTheExactViewModePatternSelectsPatternView)
{
    struct Case { const char* attribute; bool patternView; };
    // Only the exact value "pattern" or a missing attribute selects pattern view; another case or
    // an empty value selects song view.
    const Case cases[] = { { "viewMode=\"pattern\"", true }, { "", true }, { "viewMode=\"song\"", false },
                           { "viewMode=\"Pattern\"", false }, { "viewMode=\"\"", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        TempelloDocument doc (true);
        ASSERT_TRUE (importText (doc, documentText (juce::String ("xmlver=\"1\" ") + c.attribute, onePattern())));
        EXPECT_EQ (doc.patternMode, c.patternView);
    }
}

TEST (DocumentFileFormat, TempoThatCannotBePlayedReadsAsTheNewDocumentTempo)
{
    struct Case { const char* attribute; double expected; };
    // Missing, zero, negative, non-numeric, NaN and infinite tempos all read as 80; 97.25 and 20
    // are kept as given.
    const Case cases[] = { { "", 80.0 },               { "bpm=\"0\"", 80.0 },   { "bpm=\"-120\"", 80.0 },
                           { "bpm=\"abc\"", 80.0 },    { "bpm=\"nan\"", 80.0 }, { "bpm=\"inf\"", 80.0 },
                           { "bpm=\"97.25\"", 97.25 }, { "bpm=\"20\"", 20.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        TempelloDocument doc (true);
        // A tempo of 150 before the import shows that a bad value resets to 80 and does not keep
        // the document's earlier tempo.
        doc.bpm = 150.0;
        ASSERT_TRUE (importText (doc, documentText (juce::String ("xmlver=\"1\" ") + c.attribute, onePattern())));
        EXPECT_EQ (doc.bpm.load(), c.expected);
    }
}

TEST (DocumentFileFormat, LengthsOutsideTheUsableRangeAreBroughtIntoIt)
{
    struct Case { const char* pattern; const char* track; int beats; };
    // A numBeats of 2147483647, or a subdiv too large for the steps, ends at Track::maxSteps / 4
    // beats; a size of 3221474836474 is beyond 32 bits. Zero, missing, negative and non-numeric
    // lengths all become 1 beat, and a plain 2 is kept.
    const Case cases[] = {
        { "numBeats=\"2147483647\" uuid=\"p\"", "uuid=\"t\" size=\"3221474836474\" subdiv=\"4\"", Track::maxSteps / 4 },
        { "numBeats=\"5000\" uuid=\"p\"", "uuid=\"t\" size=\"8\" subdiv=\"2147483647\"", Track::maxSteps / 4 },
        { "numBeats=\"0\" uuid=\"p\"", "uuid=\"t\" size=\"0\" subdiv=\"0\"", 1 },
        { "uuid=\"p\"", "uuid=\"t\"", 1 },
        { "numBeats=\"-4\" uuid=\"p\"", "uuid=\"t\" size=\"-3\" subdiv=\"-2\"", 1 },
        { "numBeats=\"x\" uuid=\"p\"", "uuid=\"t\" size=\"y\" subdiv=\"z\"", 1 },
        { "numBeats=\"2\" uuid=\"p\"", "uuid=\"t\" size=\"8\" subdiv=\"4\"", 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pattern) + " / " + c.track);
        TempelloDocument doc (true);
        ASSERT_TRUE (importText (doc, documentText ("xmlver=\"1\"", onePattern (c.pattern, c.track))));

        auto& pattern = *doc.patterns.front();
        EXPECT_EQ (pattern.numBeats, c.beats);
        ASSERT_EQ (pattern.tracks.size(), 1u);
        // Whatever the input, each track ends with between 1 and Track::maxSteps steps and a
        // subdiv of at least 1.
        EXPECT_GE (pattern.tracks.front()->getNumSteps(), 1);
        EXPECT_LE (pattern.tracks.front()->getNumSteps(), Track::maxSteps);
        EXPECT_GE (pattern.tracks.front()->subdiv, 1);
    }
}

TEST (DocumentFileFormat, SongEntryNamingNoPatternIsDropped)
{
    TempelloDocument doc (true);
    // The entries naming "gone" and naming no pattern are dropped; the two naming p1 keep their
    // order, and the first keeps its selected flag.
    const auto songs = "<Songs><Song loop=\"0\">"
                       "<PatternInstance patternUuid=\"p1\" instanceUuid=\"a\" selected=\"1\"/>"
                       "<PatternInstance patternUuid=\"gone\" instanceUuid=\"b\"/>"
                       "<PatternInstance instanceUuid=\"c\"/>"
                       "<PatternInstance patternUuid=\"p1\" instanceUuid=\"d\"/>"
                       "</Song></Songs>";

    ASSERT_TRUE (importText (doc, documentText ("xmlver=\"1\"", onePattern() + songs)));

    ASSERT_EQ (doc.song->entries.size(), 2u);
    EXPECT_EQ (doc.song->entries.front().instanceUuid, "a");
    EXPECT_TRUE (doc.song->entries.front().selected);
    EXPECT_EQ (doc.song->entries.back().instanceUuid, "d");
    // The two remaining entries both play p1 with 4 beats: 4 + 4 = 8.
    EXPECT_DOUBLE_EQ (doc.song->totalLength, 8.0);
    EXPECT_FALSE (doc.song->loop.load());
}

TEST (DocumentFileFormat, ReaderStopsAtTheFirstZeroByte)
{
    TempelloDocument doc (true);
    const auto text = documentText ("xmlver=\"1\" bpm=\"111\"", onePattern());

    // The stream holds a zero-ended string, a byte of 1, the document text, then a zero byte
    // followed by text that is not XML.
    juce::MemoryOutputStream bytes;
    bytes << "path/before.sng";
    bytes.writeByte (0);
    bytes.writeByte (1);
    bytes.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    bytes.writeByte (0);
    bytes << "trailing garbage <<<";

    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    // readString consumes the string and its zero byte and readByte the 1, leaving the stream at
    // the document's first byte.
    ASSERT_EQ (in.readString(), "path/before.sng");
    ASSERT_EQ (in.readByte(), 1);
    // The import starts at the stream's current position and stops at the next zero byte, so the
    // garbage after it never reaches the parser; bpm 111 shows the document itself was read.
    ASSERT_TRUE (doc.importFromXML (in));
    EXPECT_EQ (doc.bpm.load(), 111.0);
}

//==============================================================================
// A named, modified document with undo history: what a failed load must leave alone.
class DocumentFileDamage : public ::testing::Test
{
protected:
    // The document is saved to current.sng and then changed: a memo edit, the modified flag, one
    // undo step and the second pattern selected. `before` snapshots its export so any change a
    // failed load makes shows up.
    void SetUp() override
    {
        fillRichDocument (doc);
        ASSERT_TRUE (doc.saveToFile (scratch.file ("current.sng").getFullPathName(), false));
        doc.memo = "edited since";
        doc.modified = true;
        doc.actionManager.push (new CountingAction (undos, redos));
        doc.selectedPattern = doc.patterns[1];
        before = exportText (doc);
    }

    // Everything a failed load must leave alone: content, path, modified flag, one undoable
    // action, selection, and no flush left requested.
    void expectUntouched()
    {
        EXPECT_EQ (exportText (doc), before);
        EXPECT_EQ (doc.filePath, scratch.file ("current.sng").getFullPathName());
        EXPECT_TRUE (doc.modified);
        EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
        EXPECT_TRUE (doc.actionManager.canUndo());
        EXPECT_EQ (doc.selectedPattern, doc.patterns[1]);
        EXPECT_EQ (doc.flushHandshake.load(), 0);
    }

    ScratchFolder scratch;
    ScriptedUser user;
    // Alerts the document raises during these tests are recorded by `user`, which the tests count.
    ScopedAlertPresenter presenter { user };
    TempelloDocument doc { true };
    int undos = 0, redos = 0;
    juce::String before;
};

TEST_F (DocumentFileDamage, FailedLoadsLeaveDocumentPathFlagAndHistoryAndTellTheUser)
{
    // A modulator name the reader does not know: the root is fine, so the file is listed, but
    // building its tracks fails.
    const auto unknownModulator = "<Modulator name=\"NoSuchKind\" uuid=\"m\"/>";

    // "listed": whether the dialog still offers the file (it only looks at the root).
    struct Case { const char* what; bool listed; juce::String content; };
    // Files that fail to parse or carry another root are not listed, and neither is the one with
    // declared entities, though its root name is right. Those that parse with a good root but fail
    // later are listed.
    const Case cases[] = {
        { "empty file", false, "" },
        { "not XML", false, "this is not a sequence" },
        { "truncated", false, documentText ("xmlver=\"1\"", onePattern()).dropLastCharacters (20) },
        { "wrong root", false, documentText ("xmlver=\"1\"", onePattern(), "Sequence") },
        { "root in other case", false, documentText ("xmlver=\"1\"", onePattern(), "pulsewright") },
        { "unknown modulator", true, documentText ("xmlver=\"1\" bpm=\"99\"",
                                             "<Memo>would change</Memo>" + onePattern ({}, "uuid=\"t\" size=\"4\"", unknownModulator)) },
        { "no Patterns", true, documentText ("xmlver=\"1\" bpm=\"99\"", "<Memo>x</Memo><Songs><Song/></Songs>") },
        { "no pattern at all", true, documentText ("xmlver=\"1\" bpm=\"99\"", "<Patterns>  </Patterns><Songs><Song/></Songs>") },
        { "declared entities", false, "<?xml version=\"1.0\"?><!DOCTYPE Pulsewright [<!ENTITY a \"aaaa\">]>"
                                   + documentText ("xmlver=\"1\"", "<Memo>&a;</Memo>" + onePattern()).fromFirstOccurrenceOf ("\n", false, false) },
        // The framework's parser would recurse into every level and overflow the stack.
        { "nested 100,000 levels deep", false, documentText ("xmlver=\"1\" bpm=\"99\"", "<Memo>" + nested ("b", 100000) + "</Memo>" + onePattern()) },
        { "nested one level deeper than allowed", false, documentText ("xmlver=\"1\" bpm=\"99\"", nested ("b", 64) + onePattern()) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = scratch.file ("damaged.sng");
        file.replaceWithText (c.content);
        // Cleared per case, so each failure is shown to be reported by exactly one alert.
        user.requests.clear();

        EXPECT_EQ (doc.glanceFile (file.getFullPathName()), c.listed);
        EXPECT_FALSE (doc.loadFromFile (file.getFullPathName()));

        expectUntouched();
        ASSERT_EQ (user.requests.size(), 1u);
        // The alert's message names the file by its full path.
        EXPECT_TRUE (user.requests.front().message.contains (file.getFullPathName()));
    }

    SCOPED_TRACE ("missing file");
    user.requests.clear();
    // A path that does not exist fails the same way: nothing changes and one alert is shown.
    EXPECT_FALSE (doc.loadFromFile (scratch.file ("missing.sng").getFullPathName()));
    expectUntouched();
    EXPECT_EQ (user.requests.size(), 1u);
}

TEST_F (DocumentFileDamage, FailedLoadThroughTheFlowWithdrawsTheFlushRequest)
{
    auto file = scratch.file ("damaged.sng");
    // Root and Patterns are present but hold no pattern, so the file only fails when it is loaded.
    file.replaceWithText (documentText ("xmlver=\"1\"", "<Patterns/>"));

    // Unmodified, so onLoadRequested asks nothing and goes straight to the flush request; `before`
    // is taken again because the flag changed.
    doc.modified = false;
    before = exportText (doc);
    doc.onLoadRequested (file.getFullPathName());
    EXPECT_EQ (doc.flushHandshake.load(), 1);

    // The tick runs the load, which fails; the waiter disarms and the handshake goes back to 0 and
    // is not left requested.
    doc.waiter->tick();

    EXPECT_FALSE (doc.waiter->isArmed());
    EXPECT_EQ (doc.flushHandshake.load(), 0);
    EXPECT_EQ (exportText (doc), before);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    // A single alert, for the failure; no save prompt was shown first.
    EXPECT_EQ (user.requests.size(), 1u);
}

// Files that ask for more memory than the budget allows, or hold more text or
// more nodes than the reader gets through in a few seconds, are refused before
// anything is built from them, with a message that says what and by how much.
// Smaller limits than the machine's keep the files small.
TEST_F (DocumentFileDamage, OverBudgetFilesAreRefusedAsTooLargeLeavingEverything)
{
    // 64 MiB of memory, 8 MiB of text and a third limit of 1 << 20 = 1,048,576; files of a few
    // megabytes are enough to exceed them.
    const documentbudget::ScopedLimits limits (64 << 20, 8 << 20, 1 << 20);

    // Tracks carry only a size and patterns only numBeats, because the refusal comes before
    // anything is built from them.
    const auto track = [] (const juce::String& size) { return "<Track size=\"" + size + "\"/>"; };
    const auto inPattern = [] (const juce::String& tracks) { return "<Patterns><Pattern numBeats=\"4\">" + tracks + "</Pattern></Patterns>"; };
    const auto version = juce::String ("xmlver=\"1\" bpm=\"99\"");

    struct Case { const char* what; juce::String content; const char* says; };
    // Each case pairs a file with words its alert must contain. Lengths above the longest, or
    // references the reader cannot spell out, are budgeted as the longest. The memo case holds 9
    // MiB against the 8 MiB text limit; the last case holds 1,100 × 1,000 = 1,100,000 inner
    // elements, above 1,048,576.
    const Case cases[] = {
        // 6 KB asking for 64 MiB of steps.
        { "tracks at the longest length", documentText (version, inPattern (repeated (track ("16384"), 300))), "of memory to open" },
        { "lengths spelled with character references", documentText (version, inPattern (repeated (track ("&#49;6384"), 300))), "of memory" },
        { "lengths beyond the longest still count as the longest", documentText (version, inPattern (repeated (track ("99999999"), 300))), "of memory" },
        { "lengths the reader can not spell out count as the longest", documentText (version, inPattern (repeated (track ("&#x;"), 300))), "of memory" },
        { "many tracks", documentText (version, inPattern (repeated (track ("1"), 7000))), "of memory" },
        { "many tracks over many patterns", documentText (version, "<Patterns>" + repeated ("<Pattern>" + repeated (track ("1"), 1000) + "</Pattern>", 7) + "</Patterns>"), "of memory" },
        { "many patterns", documentText (version, "<Patterns>" + repeated ("<Pattern/>", 130000) + "</Patterns>"), "of memory" },
        { "many modulators", documentText (version, inPattern ("<Track size=\"4\"><Modulators>" + repeated ("<M/>", 105000) + "</Modulators></Track>")), "of memory" },
        { "many notes", documentText (version, inPattern ("<Track size=\"4\"><Notes>" + repeated ("<N/>", 200000) + "</Notes></Track>")), "of memory" },
        { "notes played as many sub-notes", documentText (version, inPattern ("<Track size=\"4\"><Notes>" + repeated ("<N SubstepDiv=\"7\"/>", 90000) + "</Notes></Track>")), "of memory" },
        { "many song entries", documentText (version, onePattern() + "<Songs><Song>" + repeated ("<E/>", 270000) + "</Song></Songs>"), "of memory" },
        { "a tree larger than the budget", documentText (version, "<Extra>" + repeated ("<n a=\"\"/>", 360000) + "</Extra>" + onePattern()), "of memory" },
        { "a pattern parsed into a tree larger than the budget", documentText (version, inPattern ("<Track size=\"4\"><x>" + repeated ("<n a=\"\"/>", 360000) + "</x></Track>")), "of memory" },
        { "more text than the reader gets through", documentText (version, "<Memo>" + repeated ("x", 9 << 20) + "</Memo>" + onePattern()), "long; the limit is 8 MB" },
        { "more nodes than the reader gets through, spread thin", documentText (version, "<Patterns>" + repeated ("<Pattern><Track size=\"1\"><x>" + repeated ("<n/>", 1000) + "</x></Track></Pattern>", 1100) + "</Patterns>"), "elements and values" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = scratch.file ("large.sng");
        // The write must succeed, otherwise the load would fail for another reason.
        ASSERT_TRUE (file.replaceWithText (c.content));
        user.requests.clear();

        EXPECT_FALSE (doc.loadFromFile (file.getFullPathName()));

        expectUntouched();
        ASSERT_EQ (user.requests.size(), 1u);
        // On a mismatch, the whole message is printed.
        EXPECT_TRUE (user.requests.front().message.contains (c.says)) << user.requests.front().message;

        // Listed in the open dialog: opening it says why it does not open.
        EXPECT_TRUE (doc.glanceFile (file.getFullPathName()));

        auto problem = documentfile::ReadProblem::none;
        documentbudget::Verdict verdict;
        juce::MemoryInputStream in (c.content.toRawUTF8(), c.content.getNumBytesAsUTF8(), false);
        // The direct import reports the reason through its out-parameters: ReadProblem::tooLarge
        // and a verdict whose needed amount exceeds its limit.
        EXPECT_FALSE (doc.importFromXML (in, &problem, &verdict));
        EXPECT_EQ (problem, documentfile::ReadProblem::tooLarge);
        EXPECT_GT (verdict.needed, verdict.limit);
    }
}

// The message says what is too large and by how much.
TEST_F (DocumentFileDamage, RefusalSaysHowMuchMemoryTheSequenceNeedsAgainstTheLimit)
{
    // 1 << 30 = 1,073,741,824 bytes, which the message expects to see as "1 GB".
    const documentbudget::ScopedLimits limits ((juce::int64) 1 << 30);

    // 12,600 tracks of the longest length: about 3.2 GB.
    auto file = scratch.file ("huge.sng");
    ASSERT_TRUE (file.replaceWithText (documentText ("xmlver=\"1\"", "<Patterns><Pattern>"
                                                         + repeated ("<Track size=\"16384\"/>", 12600) + "</Pattern></Patterns>")));
    EXPECT_FALSE (doc.loadFromFile (file.getFullPathName()));
    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_TRUE (user.requests.front().message.contains ("The sequence needs about 3.2 GB of memory to open; the limit on this machine is 1 GB."))
        << user.requests.front().message;

    // A text longer than the limit is not read to its end; its length is known from the file.
    const documentbudget::ScopedLimits textLimit (0, 1 << 20);
    ASSERT_TRUE (file.replaceWithText (documentText ("xmlver=\"1\"", "<Memo>" + repeated ("x", 3 << 20) + "</Memo>" + onePattern())));
    user.requests.clear();
    EXPECT_FALSE (doc.loadFromFile (file.getFullPathName()));
    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_TRUE (user.requests.front().message.contains ("The sequence's file is about 3 MB long; the limit is 1 MB."))
        << user.requests.front().message;
    // After both refusals the document is exactly as it was.
    expectUntouched();
}

TEST_F (DocumentFileDamage, EndlessStreamIsRefusedAsTooLargeOnceTheBudgetIsRead)
{
    // Blanks for ever, as a broken pipe or device might deliver.
    struct EndlessBlanks : public juce::InputStream
    {
        // A length of -1 means unknown, so the reader cannot learn the size up front and has to
        // count as it reads.
        juce::int64 getTotalLength() override             { return -1; }
        bool isExhausted() override                       { return false; }
        juce::int64 getPosition() override                { return position; }
        // Seeking always fails, so the reader cannot jump ahead or back.
        bool setPosition (juce::int64) override           { return false; }

        int read (void* destination, int numBytes) override
        {
            // Every request is filled completely with spaces; the stream never runs out.
            std::memset (destination, ' ', (size_t) numBytes);
            position += numBytes;
            return numBytes;
        }

        juce::int64 position = 0;
    };

    EndlessBlanks in;
    auto problem = documentfile::ReadProblem::none;

    EXPECT_FALSE (doc.importFromXML (in, &problem));
    EXPECT_EQ (problem, documentfile::ReadProblem::tooLarge);
    // `position` counts every byte handed out; exactly textLimit() + 1 means the reader stopped as
    // soon as the text went one byte past its limit.
    EXPECT_EQ ((juce::int64) in.position, documentbudget::textLimit() + 1);
    expectUntouched();
}

// Far above any real song, and far above the old fixed counts: nesting as deep as
// allowed, a long memo, more patterns, song entries and steps than those counts
// let through.
TEST (DocumentFileBudget, DocumentsWithinTheBudgetLoad)
{
    // A 1 GiB memory limit, large enough for every case below.
    const documentbudget::ScopedLimits limits ((juce::int64) 1 << 30);
    const auto version = juce::String ("xmlver=\"1\"");
    // Every entry names p1, the pattern onePattern() defines.
    const auto songOf = [] (int entries) { return "<Songs><Song>" + repeated ("<E patternUuid=\"p1\"/>", entries) + "</Song></Songs>"; };
    const auto longTracks = [] (const juce::String& size, int count) { return repeated ("<Track size=\"" + size + "\"/>", count); };

    struct Case { const char* what; juce::String content; };
    // maxNestingDepth - 2 levels of "b" plus the root and Memo reach exactly the allowed depth. 64
    // tracks of size 16384 must also fit the 1 GiB limit, and lengths written as decimal or hex
    // references or with a leading space must be read.
    const Case cases[] = {
        // Root, Memo and 62 more levels.
        { "nested as deep as allowed", documentText (version, "<Memo>" + nested ("b", documentbudget::maxNestingDepth - 2, "deep") + "</Memo>" + onePattern()) },
        { "more patterns than the old count", documentText (version, "<Patterns>" + repeated ("<Pattern numBeats=\"4\"/>", 5000) + "</Patterns>") },
        { "more song entries than the old count", documentText (version, onePattern() + songOf (20000)) },
        { "a memo of two mebibytes", documentText (version, "<Memo>" + repeated ("x", 2 << 20) + "</Memo>" + onePattern()) },
        // Once 16 GiB of grid, now 84 MB: 7 KB that open.
        { "64 tracks of the longest length", documentText (version, "<Patterns><Pattern numBeats=\"4096\">" + longTracks ("16384", 64) + "</Pattern></Patterns>") },
        { "lengths spelled with references", documentText (version, "<Patterns><Pattern numBeats=\"4\">" + longTracks ("&#49;6384", 3)
                                                                        + longTracks ("&#x31;&#X36;384", 3) + longTracks (" 16384", 2) + "</Pattern></Patterns>") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempelloDocument doc (true);
        // problem starts as unreadable, so passing shows the import set it to none.
        auto problem = documentfile::ReadProblem::unreadable;
        juce::MemoryInputStream in (c.content.toRawUTF8(), c.content.getNumBytesAsUTF8(), false);

        EXPECT_TRUE (doc.importFromXML (in, &problem));
        EXPECT_EQ (problem, documentfile::ReadProblem::none);
    }
}

//==============================================================================
// A document saved with all modulation bypassed plays its notes as stored once
// loaded, into a document whose flag was off.
TEST (DocumentFileBypass, LoadedDocumentRendersWithTheFlagItCarries)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("bypassed.sng").getFullPathName();

    TempelloDocument original (true);
    fillRichDocument (original);
    // fillRichDocument left modulation bypassed.
    ASSERT_TRUE (original.bypassAllMod.load());
    // Saved as a backup, so `original` does not take this path as its own.
    ASSERT_TRUE (original.saveToFile (path, true));

    // The first sub-note of the one note: velocity 0.5 as stored.
    const auto velocityOf = [] (const TempelloDocument& doc)
    {
        auto& bass = *doc.patterns.front()->tracks.back();
        EXPECT_FALSE (bass.finalNoteEvents.empty());
        // With no events the lambda returns -1, so the comparison fails instead of reading begin()
        // of an empty map.
        return bass.finalNoteEvents.empty() ? -1.0f : bass.finalNoteEvents.begin()->second.velocity;
    };

    TempelloDocument copy (true);
    ASSERT_TRUE (copy.loadFromFile (path));
    // The flag comes from the file, not from the new document's default.
    ASSERT_TRUE (copy.bypassAllMod.load());
    EXPECT_FLOAT_EQ (velocityOf (copy), 0.5f) << "the note as stored";

    // The file's chain does change the note when it is not bypassed.
    copy.bypassAllMod = false;
    // Turning the flag off and re-rendering with applyAllModulation must move the velocity away
    // from 0.5, so the stored chain does change the note.
    copy.patterns.front()->tracks.back()->applyAllModulation (true);
    EXPECT_NE (velocityOf (copy), 0.5f);

    // And the other way round: a file without the flag, into a bypassed document.
    TempelloDocument modulated (true);
    fillRichDocument (modulated);
    // The same document with modulation left active, written over the same path.
    modulated.bypassAllMod = false;
    ASSERT_TRUE (modulated.saveToFile (path, true));

    TempelloDocument bypassed (true);
    bypassed.bypassAllMod = true;
    // Loading must turn the flag off and render with modulation, so the velocity differs from 0.5.
    ASSERT_TRUE (bypassed.loadFromFile (path));
    EXPECT_FALSE (bypassed.bypassAllMod.load());
    EXPECT_NE (velocityOf (bypassed), 0.5f);
}

TEST (DocumentFileBypass, FileThatFailsPutsTheFlagBackAndOneOfAnotherVersionRerendersTheKeptPatterns)
{
    TempelloDocument doc (true);
    fillRichDocument (doc);
    doc.bypassAllMod = false;
    auto& bass = *doc.patterns.front()->tracks.back();
    // Render with modulation active and keep the result, to compare with after the flag is
    // switched back.
    bass.applyAllModulation (true);
    const auto modulated = bass.finalNoteEvents.begin()->second.velocity;
    ASSERT_NE (modulated, 0.5f);

    // Fails while its tracks are built: nothing changes.
    const auto unknownModulator = "<Modulator name=\"NoSuchKind\" uuid=\"m\"/>";
    // The root asks for bypass, but the load fails while building tracks, and the flag read from
    // the root is not left behind.
    EXPECT_FALSE (importText (doc, documentText ("xmlver=\"1\" bypassAllMod=\"1\"", onePattern ({}, "uuid=\"t\" size=\"4\"", unknownModulator))));
    EXPECT_FALSE (doc.bypassAllMod.load());

    // Another version keeps the patterns; they now play as the flag says.
    ASSERT_TRUE (importText (doc, documentText ("xmlver=\"2\" bypassAllMod=\"1\"", {})));
    EXPECT_TRUE (doc.bypassAllMod.load());
    EXPECT_FLOAT_EQ (bass.finalNoteEvents.begin()->second.velocity, 0.5f);

    // Turning the flag off again brings back exactly the modulated velocity.
    ASSERT_TRUE (importText (doc, documentText ("xmlver=\"2\" bypassAllMod=\"0\"", {})));
    EXPECT_FLOAT_EQ (bass.finalNoteEvents.begin()->second.velocity, modulated);
}

//==============================================================================
TEST (DocumentFileSave, SuccessRecordsThePathClearsModifiedAndAnnouncesNameAndFlagTogether)
{
    ScratchFolder scratch;
    TempelloDocument doc (true);
    doc.modified = true;
    // Attached after modified is set, so only the save's announcements are recorded.
    CategoryRecorder recorder (doc);
    const auto path = scratch.file ("song.sng").getFullPathName();

    ASSERT_TRUE (doc.saveToFile (path, false));

    EXPECT_EQ (doc.filePath, path);
    EXPECT_FALSE (doc.modified);
    // One announcement, not two, carrying the value 0x60.
    EXPECT_EQ (recorder.categories, std::vector<int> { 0x60 });
    // The file holds exactly what the document exports.
    EXPECT_EQ (juce::File (path).loadFileAsString(), exportText (doc));
}

TEST (DocumentFileSave, FailureLeavesPathAndFlagAloneAndTellsTheUser)
{
    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter (user);

    // Four paths no save can use: a directory with the target's name, a file in a folder that does
    // not exist, a relative path and an empty path.
    scratch.file ("a folder.sng").createDirectory();
    const juce::String targets[] = { scratch.file ("a folder.sng").getFullPathName(),
                                     scratch.file ("no such folder").getChildFile ("x.sng").getFullPathName(),
                                     "relative/path.sng", {} };

    for (auto& target : targets)
    {
        SCOPED_TRACE (target);
        TempelloDocument doc (true);
        // The path set before the save, which must survive its failure.
        doc.filePath = scratch.file ("previous.sng").getFullPathName();
        doc.modified = true;
        CategoryRecorder recorder (doc);
        user.requests.clear();

        EXPECT_FALSE (doc.saveToFile (target, false));

        EXPECT_EQ (doc.filePath, scratch.file ("previous.sng").getFullPathName());
        EXPECT_TRUE (doc.modified);
        // A failed save announces nothing.
        EXPECT_TRUE (recorder.categories.empty());
        EXPECT_EQ (user.requests.size(), 1u);
    }

    // The directory was not replaced, and the scratch folder holds no file at all, so no partial
    // or temporary file stayed behind.
    EXPECT_TRUE (scratch.file ("a folder.sng").isDirectory());
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (DocumentFileSave, ReplacesAPreviousFileWholeAndLeavesNoTemporaryFileBehind)
{
    ScratchFolder scratch;
    auto target = scratch.file ("song.sng");
    // 5,000 copies of a 50-character phrase, 250,000 bytes, much more than the document's text, so
    // any old tail left would show.
    target.replaceWithText (juce::String::repeatedString ("old content that is much longer than any document ", 5000));

    TempelloDocument doc (true);
    ASSERT_TRUE (doc.saveToFile (target.getFullPathName(), false));

    EXPECT_EQ (target.loadFileAsString(), exportText (doc));
    // Only the target remains in the folder.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (DocumentFileSave, BackupWritesACopyWithoutAdoptingItOrAnnouncing)
{
    ScratchFolder scratch;
    TempelloDocument doc (true);
    // A path outside the scratch folder that the backup must not replace as the document's own.
    doc.filePath = "/somewhere/current.sng";
    doc.modified = true;
    CategoryRecorder recorder (doc);

    ASSERT_TRUE (doc.saveToFile (scratch.file ("backup.sng").getFullPathName(), true));

    EXPECT_EQ (doc.filePath, "/somewhere/current.sng");
    EXPECT_TRUE (doc.modified);
    EXPECT_TRUE (recorder.categories.empty());
    // The backup holds the document's full export.
    EXPECT_EQ (scratch.file ("backup.sng").loadFileAsString(), exportText (doc));

    // A backup that cannot be written fails quietly: nobody is asked on a host's thread.
    ScriptedUser user;
    ScopedAlertPresenter presenter (user);
    // The parent folder does not exist, so the write fails, yet no alert is raised.
    EXPECT_FALSE (doc.saveToFile (scratch.file ("missing").getChildFile ("b.sng").getFullPathName(), true));
    EXPECT_TRUE (user.requests.empty());
}

//==============================================================================
class DocumentFileFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempelloDocument other (true);
        fillRichDocument (other);
        // Saved as a backup so `other` takes no path; its pattern uuids identify the file once it
        // is loaded.
        ASSERT_TRUE (other.saveToFile (otherPath, true));
        otherUuids = patternUuids (other);
    }

    // Another document's uuids can only come from loading otherPath.
    bool hasLoadedOther() const { return patternUuids (doc) == otherUuids; }

    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter { user };
    TempelloDocument doc { true };
    // Initialised after `scratch` because it is declared after it; its path depends on the folder
    // already being chosen.
    const juce::String otherPath = scratch.file ("other.sng").getFullPathName();
    std::vector<juce::String> otherUuids;
    int undos = 0, redos = 0;
};

TEST_F (DocumentFileFlows, SavingOverAnotherExistingFileAsksAndCancelWritesNothing)
{
    const auto ownPath = scratch.file ("own.sng").getFullPathName();
    // The document now owns ownPath, so otherPath is a different file that already exists.
    ASSERT_TRUE (doc.saveToFile (ownPath, false));
    const auto otherText = juce::File (otherPath).loadFileAsString();

    doc.onSaveRequested (otherPath);

    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_EQ (user.requests[0].message,
               "You are about to overwrite a file that is different from the currently opened one. Continue ?");
    EXPECT_EQ (user.requests[0].title, "");
    EXPECT_EQ (user.requests[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (user.requests[0].buttons.joinIntoString ("|"), "OK|Cancel");

    // With OK|Cancel, 0 is Cancel: nothing is written and the path stays. Below, 1 is OK: the file
    // is replaced by this document and its path adopted.
    user.answer (0);
    EXPECT_EQ (juce::File (otherPath).loadFileAsString(), otherText);
    EXPECT_EQ (doc.filePath, ownPath);

    doc.onSaveRequested (otherPath);
    user.answer (1);
    EXPECT_EQ (juce::File (otherPath).loadFileAsString(), exportText (doc));
    EXPECT_EQ (doc.filePath, otherPath);
}

TEST_F (DocumentFileFlows, ANeverSavedDocumentAsksBeforeOverwritingButNeverForItsOwnPath)
{
    // A document without a file of its own would otherwise replace another
    // document without a word.
    const auto otherText = juce::File (otherPath).loadFileAsString();

    // The document has never been saved, so it has no path of its own and every existing file is
    // another one.
    doc.onSaveRequested (otherPath);
    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_EQ (user.requests[0].message,
               "You are about to overwrite a file that is different from the currently opened one. Continue ?");
    EXPECT_EQ (user.requests[0].buttons.joinIntoString ("|"), "OK|Cancel");

    user.answer (0);
    EXPECT_EQ (juce::File (otherPath).loadFileAsString(), otherText);
    EXPECT_TRUE (doc.filePath.isEmpty());

    doc.onSaveRequested (otherPath);
    user.answer (1);
    EXPECT_EQ (doc.filePath, otherPath);
    user.requests.clear();

    doc.modified = true;
    // The path is now its own, so the save goes ahead without asking and clears modified.
    doc.onSaveRequested (otherPath);   // its own file
    EXPECT_TRUE (user.requests.empty());
    EXPECT_FALSE (doc.modified);

    const auto fresh = scratch.file ("fresh.sng").getFullPathName();
    // A name that does not exist yet replaces nothing, so no question is asked.
    doc.onSaveRequested (fresh);       // another name that does not exist yet
    EXPECT_TRUE (user.requests.empty());
    EXPECT_EQ (doc.filePath, fresh);
}

TEST_F (DocumentFileFlows, LoadOfAnUnmodifiedDocumentRequestsAFlushAndRunsAtTheNextTick)
{
    // An undo step that must disappear along with the old content.
    doc.actionManager.push (new CountingAction (undos, redos));
    CategoryRecorder recorder (doc);

    doc.onLoadRequested (otherPath);

    // Unmodified, so no save prompt.
    EXPECT_TRUE (user.requests.empty());
    EXPECT_EQ (doc.flushHandshake.load(), 1);
    EXPECT_TRUE (doc.waiter->isArmed());
    EXPECT_FALSE (hasLoadedOther()) << "nothing is replaced before the waiter runs";

    doc.waiter->tick();

    EXPECT_TRUE (hasLoadedOther());
    EXPECT_EQ (doc.filePath, otherPath);
    EXPECT_FALSE (doc.modified);
    EXPECT_EQ (doc.flushHandshake.load(), 0);
    // Two announcements, 0x100 then 0x3fff, in that order.
    EXPECT_EQ (recorder.categories, (std::vector<int> { 0x100, 0x3fff }));

    // The history went with the old content: undo does nothing.
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    juce::Component origin;
    // With the history cleared, the undo button reaches no action.
    doc.onUndoButton (origin);
    EXPECT_EQ (undos, 0);
}

TEST_F (DocumentFileFlows, SaveChangesPromptIsAnsweredEachWay)
{
    struct Case { const char* what; int answer; bool named; bool loads; bool savesFirst; };
    // Answers follow the button order Yes|No|Cancel as 1, 2 and 0, and -1 stands for closing the
    // prompt. ScriptedUser hands the answer over inside show, so each choice is made before
    // onLoadRequested returns.
    const Case cases[] = {
        { "No loads", 2, false, true, false },
        { "Cancel does nothing", 0, true, false, false },
        { "closing the prompt does nothing", -1, true, false, false },
        { "Yes on an unnamed document only offers a name", 1, false, false, false },
        { "Yes saves to the current file, then loads", 1, true, true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempelloDocument d (true);
        const auto ownPath = scratch.file ("own.sng").getFullPathName();
        // The file holds "stale", so only a real save can put "unsaved edit" into it.
        ASSERT_TRUE (juce::File (ownPath).replaceWithText ("stale"));

        if (c.named)
            d.filePath = ownPath;

        d.memo = "unsaved edit";
        d.modified = true;
        // A typed name; only Yes on an unnamed document replaces it with unnamedFileName.
        fileDialogOf (d).setNameText ("typed");
        user.requests.clear();
        user.answers = { c.answer };

        d.onLoadRequested (otherPath);

        ASSERT_EQ (user.requests.size(), 1u);
        EXPECT_EQ (user.requests[0].message, "Do you want to save changes ?");
        EXPECT_EQ (user.requests[0].title, "");
        EXPECT_EQ (user.requests[0].buttons.joinIntoString ("|"), "Yes|No|Cancel");

        EXPECT_EQ (d.waiter->isArmed(), c.loads);
        EXPECT_EQ (d.flushHandshake.load(), c.loads ? 1 : 0);
        // The tick runs even when nothing is armed; only an armed waiter loads the other file.
        d.waiter->tick();
        EXPECT_EQ (patternUuids (d) == otherUuids, c.loads);

        const bool saved = juce::File (ownPath).loadFileAsString().contains ("unsaved edit");
        EXPECT_EQ (saved, c.savesFirst);

        // Only "Yes" on an unnamed document offers a name to save under.
        EXPECT_EQ (fileDialogOf (d).getNameText(), c.answer == 1 && ! c.named ? unnamedFileName : "typed");
    }
}

TEST_F (DocumentFileFlows, YesNeverOverwritesAHostRestoredPathThatIsNotOneOfOurDocuments)
{
    // A path that came back in a host's state block is only trusted for writing
    // when it still names a loadable document; otherwise the user names the file.
    const auto foreign = scratch.file ("someone else.sng");
    // The file exists but is not a document.
    ASSERT_TRUE (foreign.replaceWithText ("not a sequence"));

    doc.filePath = foreign.getFullPathName();
    // Marks the path as one that came back from the host's state.
    doc.filePathFromHostState = doc.filePath;
    doc.memo = "unsaved edit";
    doc.modified = true;
    fileDialogOf (doc).setNameText ("typed");
    user.answers = { 1 };

    doc.onLoadRequested (otherPath);

    EXPECT_EQ (foreign.loadFileAsString(), "not a sequence");
    // Yes did not save, so nothing is loaded; the dialog offers the unnamed file name instead.
    EXPECT_FALSE (doc.waiter->isArmed());
    EXPECT_EQ (fileDialogOf (doc).getNameText(), unnamedFileName);

    // Once it holds one of our documents again, "Yes" saves over it as usual.
    ASSERT_TRUE (doc.saveToFile (foreign.getFullPathName(), false));
    doc.memo = "second edit";
    doc.modified = true;
    user.answers = { 1 };

    doc.onLoadRequested (otherPath);

    EXPECT_TRUE (foreign.loadFileAsString().contains ("second edit"));
    EXPECT_TRUE (doc.waiter->isArmed());
}

TEST_F (DocumentFileFlows, YesWhoseSaveFailsLoadsNothingOverTheUnsavedChanges)
{
    // A directory at the document's path makes the save after Yes fail.
    scratch.file ("is a folder.sng").createDirectory();
    doc.filePath = scratch.file ("is a folder.sng").getFullPathName();
    doc.memo = "unsaved edit";
    doc.modified = true;
    user.answers = { 1 };

    doc.onLoadRequested (otherPath);

    EXPECT_FALSE (doc.waiter->isArmed());
    EXPECT_EQ (doc.flushHandshake.load(), 0);
    EXPECT_EQ (doc.memo, "unsaved edit");
    EXPECT_TRUE (doc.modified);
    // The load never starts: the waiter is not armed, the flush is not requested, and the unsaved
    // edit and flag remain.
    EXPECT_EQ (user.requests.size(), 2u) << "the prompt, then the failed save";
}

TEST_F (DocumentFileFlows, LoadWaitsForTheFlushAcknowledgementOnceTheRealtimeSideHasRun)
{
    // Once the real-time side has run, the load waits for its acknowledgement instead of going
    // ahead on the first tick.
    doc.realtimeStarted = true;
    doc.onLoadRequested (otherPath);

    doc.waiter->tick();
    doc.waiter->tick();
    // Two ticks without an acknowledgement load nothing.
    EXPECT_FALSE (hasLoadedOther());

    // What the real-time side does at the end of its next block.
    doc.flushHandshake.exchange (0x0101);
    // The tick after the exchange runs the load and returns the handshake to 0.
    doc.waiter->tick();

    EXPECT_TRUE (hasLoadedOther());
    EXPECT_EQ (doc.flushHandshake.load(), 0);
}

TEST_F (DocumentFileFlows, LoadGoesAheadAfterTheTimeOutWhenNeverAcknowledged)
{
    doc.realtimeStarted = true;
    doc.onLoadRequested (otherPath);
    // Moving the start 1,000 ms back makes the next tick treat the wait as expired.
    doc.waiter->startTimeMs -= 1000;

    doc.waiter->tick();

    EXPECT_TRUE (hasLoadedOther());
    EXPECT_EQ (doc.flushHandshake.load(), 0);
}

TEST_F (DocumentFileFlows, LoadRunsFromTheMessageLoopWithinATick)
{
    doc.onLoadRequested (otherPath);

    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    // Up to 2 seconds of the message loop in 20 ms slices, stopping as soon as the load has
    // happened; no test code ticks the waiter here.
    while (! hasLoadedOther() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_TRUE (hasLoadedOther());
}

TEST_F (DocumentFileFlows, DiscardAndClosingWithoutADialogDoNothingToTheDocument)
{
    const auto before = exportText (doc);
    // Neither call finds anything to act on in a document with no dialog open.
    doc.onDiscardRequested();
    doc.closeFileDialog();
    EXPECT_EQ (exportText (doc), before);
}

//==============================================================================
TEST (DocumentCommonBar, PowerButtonTwiceRestoresOnWithoutMarkingModified)
{
    TempelloDocument doc (true);
    CategoryRecorder recorder (doc);

    EXPECT_FALSE (doc.getBypassed());
    // setBypassed (true) clears `on`; getBypassed reports the opposite of `on`.
    doc.setBypassed (true);
    EXPECT_FALSE (doc.on.load());
    EXPECT_TRUE (doc.getBypassed());
    doc.setBypassed (false);
    EXPECT_TRUE (doc.on.load());

    EXPECT_FALSE (doc.modified);
    // Power changes neither mark the document modified nor announce anything.
    EXPECT_TRUE (recorder.categories.empty());

    EXPECT_EQ (doc.getScalePercent(), 100);
    doc.setScalePercent (50);
    // The request for 50 has no effect; the scale stays at 100.
    EXPECT_EQ (doc.getScalePercent(), 100);
}

TEST (DocumentCommonBar, UndoAndRedoButtonsStepOnceDoNothingAtTheEndsAndMarkTheDocumentModified)
{
    TempelloDocument doc (true);
    juce::Component origin;
    int undos = 0, redos = 0;
    doc.modified = false;

    doc.onUndoButton (origin);
    doc.onRedoButton (origin);
    // With an empty history neither button changes the modified flag.
    EXPECT_FALSE (doc.modified) << "as from the keyboard: nothing to undo or redo changes nothing";

    doc.actionManager.push (new CountingAction (undos, redos));
    doc.actionManager.push (new CountingAction (undos, redos));

    // Nothing was undone yet, so redo has no step to run.
    doc.onRedoButton (origin);
    EXPECT_EQ (redos, 0);

    doc.onUndoButton (origin);
    doc.onUndoButton (origin);
    doc.onUndoButton (origin);
    // Three undos over two steps run only two.
    EXPECT_EQ (undos, 2);

    doc.onRedoButton (origin);
    EXPECT_EQ (redos, 1);

    // An undo after a save leaves the file behind what the editor shows: the
    // document must count as modified, so quitting asks to save it.
    ScratchFolder scratch;
    // The save clears modified; the undo after it must set it again.
    ASSERT_TRUE (doc.saveToFile (scratch.file ("saved.sng").getFullPathName(), false));
    ASSERT_FALSE (doc.modified);
    doc.onUndoButton (origin);
    EXPECT_EQ (undos, 3);
    EXPECT_TRUE (doc.modified);

    ASSERT_TRUE (doc.saveToFile (scratch.file ("saved.sng").getFullPathName(), false));
    // The same holds for a redo after a save.
    doc.onRedoButton (origin);
    EXPECT_EQ (redos, 2);
    EXPECT_TRUE (doc.modified);
}

TEST (DocumentCommonBar, GlanceFileAcceptsOnlyReadableDocuments)
{
    ScratchFolder scratch;
    TempelloDocument doc (true);

    const auto saved = scratch.file ("saved.sng");
    // Saved as a backup so the document does not take the path.
    ASSERT_TRUE (doc.saveToFile (saved.getFullPathName(), true));
    EXPECT_TRUE (doc.glanceFile (saved.getFullPathName()));

    // The root name decides, not the version or the content.
    scratch.file ("bare.sng").replaceWithText ("<Tempello/>");
    // Only a root element, no version and no content, is still accepted.
    EXPECT_TRUE (doc.glanceFile (scratch.file ("bare.sng").getFullPathName()));

    scratch.file ("text.sng").replaceWithText ("hello");
    EXPECT_FALSE (doc.glanceFile (scratch.file ("text.sng").getFullPathName()));
    EXPECT_FALSE (doc.glanceFile (scratch.file ("missing.sng").getFullPathName()));
    EXPECT_FALSE (doc.glanceFile (scratch.folder.getFullPathName()));
    // A relative name is refused even though a file of that name exists in the scratch folder.
    EXPECT_FALSE (doc.glanceFile ("saved.sng"));
    EXPECT_FALSE (doc.glanceFile ({}));
}

//==============================================================================
// Damaged copies of a real file: every one either loads whole or leaves the
// document as it was, and a loaded one is always playable.
TEST (DocumentFileFuzz, TruncatedAndByteFlippedCopiesLoadWithoutCrashing)
{
    // Damaged names make the framework's XML classes assert (a debug-only check of
    // the caller); what matters here is that the reader survives them.
    testsupport::ScopedExpectedAssertions damagedNames;
    ScriptedUser user;
    // Failed loads among the variants raise alerts; they are collected here and never answered.
    ScopedAlertPresenter presenter (user);

    TempelloDocument source (true);
    fillRichDocument (source);
    juce::MemoryOutputStream out;
    source.exportAsXML (out);
    // A copy of the rich document's exported bytes, the source of every variant.
    const juce::MemoryBlock original (out.getData(), out.getDataSize());
    const auto size = (int) original.getSize();

    TempelloDocument doc (true);
    // A fixed seed produces the same flipped variants on every run.
    juce::Random random (20240607);
    int accepted = 0, rejected = 0;

    // An accepted variant must leave a playable document: patterns present, one selected, a
    // positive tempo, lengths and subdivisions of at least 1, and every song entry linked to a
    // pattern. A refused one must leave the export unchanged.
    auto check = [&] (const juce::MemoryBlock& variant)
    {
        const auto before = exportText (doc);

        if (importBytes (doc, variant))
        {
            ++accepted;
            // An ASSERT inside the lambda returns only from the lambda, so the loop goes on with
            // the next variant.
            ASSERT_FALSE (doc.patterns.empty());
            ASSERT_NE (doc.selectedPattern, nullptr);
            ASSERT_GT (doc.bpm.load(), 0.0);

            for (auto& pattern : doc.patterns)
            {
                ASSERT_GE (pattern->numBeats, 1);
                for (auto& track : pattern->tracks)
                {
                    ASSERT_GE (track->getNumSteps(), 1);
                    ASSERT_GE (track->subdiv, 1);
                }
            }

            for (auto& entry : doc.song->entries)
                ASSERT_NE (entry.pattern, nullptr);
        }
        else
        {
            ++rejected;
            ASSERT_EQ (exportText (doc), before);
        }
    };

    // About 150 prefixes: the step is size / 150 and at least 1; length 0 is tried, the full
    // length never.
    for (int length = 0; length < size; length += std::max (1, size / 150))
    {
        SCOPED_TRACE ("truncated to " + juce::String (length));
        check (juce::MemoryBlock (original.getData(), (size_t) length));
    }

    // The number of flipped variants can be set through the environment; 400 when unset.
    const int numFlipped = juce::SystemStats::getEnvironmentVariable ("PULSEWRIGHT_FUZZ_VARIANTS", "400").getIntValue();

    for (int i = 0; i < numFlipped; ++i)
    {
        juce::MemoryBlock variant (original);
        // One to three flips, each inverting one random bit of one random byte; two flips on the
        // same bit cancel each other.
        const int flips = 1 + random.nextInt (3);

        for (int f = 0; f < flips; ++f)
        {
            const auto position = (size_t) random.nextInt (size);
            variant[position] = (char) (variant[position] ^ (char) (1 << random.nextInt (8)));
        }

        SCOPED_TRACE ("flip variant " + juce::String (i));
        check (variant);
    }

    // Both outcomes must occur, otherwise the variants exercised only one of the two paths.
    EXPECT_GT (accepted, 0);
    EXPECT_GT (rejected, 0);
    std::cout << "accepted " << accepted << ", rejected " << rejected << std::endl;
}

TEST_F (DocumentFileFlows, TheBackupFolderIsNeverWrittenBySavesNorOfferedForAYes)
{
    // A backup that was opened is saved under a new name: not by the dialog's
    // callbacks, not by a "Yes" to a save prompt, not by a direct save.
    const auto backups = juce::File (getDefaultDirectory ("Pulsewright")).getChildFile (BACKUP_DIR_NAME);
    backups.createDirectory();
    const auto backupFile = backups.getChildFile ("Backup_test.sng");
    ASSERT_TRUE (backupFile.replaceWithText ("kept as it was"));

    doc.filePath = backupFile.getFullPathName();
    doc.modified = true;
    // A path inside the backup folder may not be overwritten.
    EXPECT_FALSE (doc.mayOverwriteFilePath());

    // A direct save to it is refused with an alert titled "Save", and the document stays modified.
    EXPECT_FALSE (doc.saveToFile (backupFile.getFullPathName(), false));
    ASSERT_EQ (user.requests.size(), 1u);
    EXPECT_EQ (user.requests[0].title, "Save");
    EXPECT_TRUE (doc.modified);

    const auto fresh = backups.getChildFile ("New.sng");
    user.answers = { 1 };
    // Even with Yes scripted, a new name inside the backup folder is not written.
    doc.onSaveRequested (fresh.getFullPathName());
    EXPECT_FALSE (fresh.exists());

    // "Yes" before a load asks for a name instead of writing over the backup.
    user.answers = { 1 };
    doc.onLoadRequested (otherPath);
    EXPECT_FALSE (doc.waiter->isArmed());
    // Yes before a load offers the unnamed file name and arms no load.
    EXPECT_EQ (fileDialogOf (doc).getNameText(), unnamedFileName);

    EXPECT_EQ (backupFile.loadFileAsString(), "kept as it was");
    // Removed by hand; the scratch folder's clean-up does not reach the backup folder.
    backupFile.deleteFile();
}
