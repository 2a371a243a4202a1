// Document files that someone else placed: files that are not regular files,
// text that would reach the framework's assertions, and the dialog's file test
// reading only the head of a large file.

#include "common/NonRegularFiles.h"
#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/DocumentFileFormat.h"

using namespace docfiletest;

namespace
{
    juce::String hostileDocument (const juce::String& body, const juce::String& tag = "Pulsewright")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " xmlver=\"1\" bpm=\"99\">" + body
               + "<Patterns><Pattern numBeats=\"4\" uuid=\"p1\" name=\"Only\"><Track uuid=\"t1\" size=\"16\"/>"
                 "</Pattern></Patterns></" + tag + ">";
    }

    juce::MemoryBlock hostileBytes (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock block;

        for (auto b : bytes)
            block.append (&b, 1);

        return block;
    }
}

TEST (DocumentFileHostile, FilesThatAreNotRegularAreNeitherListedNorLoaded)
{
    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter { user };
    TempelloDocument doc (true);
    doc.memo = "as it was";
    const auto before = exportText (doc);

    for (const auto& kind : testsupport::nonRegularFileCases)
    {
        SCOPED_TRACE (kind.what);
        const auto file = scratch.file ("pipe.sng");
        ASSERT_TRUE (kind.make (file));
        const auto path = file.getFullPathName();

        EXPECT_EQ (testsupport::resultWithin (5000, [&] { return doc.glanceFile (path); }), std::optional<bool> (false));
        EXPECT_EQ (testsupport::resultWithin (5000, [&] { return documentfile::parseFile (file) != nullptr; }),
                   std::optional<bool> (false));

        const auto loaded = testsupport::resultWithin (5000, [&] { return doc.loadFromFile (path); });
        EXPECT_EQ (loaded, std::optional<bool> (false));

        // Shown to end: the refusal, as for any file that cannot be read.
        if (loaded.has_value())
        {
            user.requests.clear();
            EXPECT_FALSE (doc.loadFromFile (path));
            ASSERT_EQ (user.requests.size(), 1u);
            EXPECT_TRUE (user.requests.front().message.contains ("It is missing, damaged or not a sequence."))
                << user.requests.front().message;
            EXPECT_EQ (exportText (doc), before);
            EXPECT_TRUE (doc.filePath.isEmpty());
        }

        file.deleteFile();
    }
}

// Names the framework's element and attribute constructors assert on, and text
// that is not UTF-8 where the root's name is taken: refused before any of it
// becomes a framework string or element.
TEST (DocumentFileHostile, HostileNamesAndBrokenUtf8AreRefusedWithoutReachingAnAssertion)
{
    struct Case { const char* what; juce::MemoryBlock bytes; };
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };

    const Case cases[] = {
        // "<+" EF BB BF "Pp" F8 "s&b" 11: found by fuzzing.
        { "broken UTF-8 in the root's name",
          hostileBytes ({ 0x3c, 0x2b, 0xef, 0xbb, 0xbf, 0x50, 0x70, 0xf8, 0x73, 0x26, 0x62, 0x11 }) },
        { "broken UTF-8 in a complete root tag", hostileBytes ({ '<', 'P', 'u', 'l', 's', 'e', 0xf8, 0x73, '/', '>' }) },
        { "a root name starting with a digit", text (hostileDocument ({}, "1Pulsewright")) },
        { "an element name starting with a dash", text (hostileDocument ("<-Memo>x</-Memo>")) },
        { "an element name holding a multiplication sign",
          text (hostileDocument (juce::String::fromUTF8 ("<Memo\xc3\x97>x</Memo\xc3\x97>"))) },
        { "an attribute name starting with a digit", text (hostileDocument ("<Memo 1a=\"x\">x</Memo>")) },
        { "an attribute name holding a plus", text (hostileDocument ("<Memo a+b=\"x\">x</Memo>")) },
        { "a pattern's track with a bad attribute name", text (hostileDocument ({}).replace ("<Track ", "<Track .a=\"1\" ")) },
        // The framework reads a reference up to the next ";", wherever it is, and
        // a broken numeric one takes the next character along: past markup this
        // check saw as a comment or a value, to a tag it did not.
        { "a named reference ending inside a comment", text (hostileDocument ("<Memo>&x<!-- ; <-a/> --></Memo>")) },
        { "a numeric reference running into a comment", text (hostileDocument ("<Memo>&#x<!-- <-a/> --></Memo>")) },
        { "a numeric reference running out of its value", text (hostileDocument ("<Memo a=\"&#x\" b=\" -c=\" d=\"1\">x</Memo>")) },
        { "a decimal reference without digits", text (hostileDocument ("<Memo>&#;</Memo>")) },
        { "a reference without its end", text (hostileDocument ("<Memo>Rock & Roll</Memo>")) },
    };

    ScratchFolder scratch;
    TempelloDocument doc (true);
    const auto before = exportText (doc);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const testsupport::ScopedExpectedAssertions assertions;

        EXPECT_EQ (documentfile::parseDocument (c.bytes.getData(), c.bytes.getSize()), nullptr);
        EXPECT_FALSE (importBytes (doc, c.bytes));
        EXPECT_EQ (exportText (doc), before);

        const auto file = scratch.file ("hostile.sng");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_FALSE (doc.glanceFile (file.getFullPathName()));

        EXPECT_EQ (assertions.count(), 0);
    }

    // The names the framework takes, and sound references, still read.
    const auto fine = hostileDocument ("<Memo _a=\"1\" b-c.d=\"&#x41;&amp;&#66;\">Rock &amp; Roll &#x263A;&#9731;</Memo><x:Extra/>");
    const testsupport::ScopedExpectedAssertions assertions;
    EXPECT_TRUE (importText (doc, fine));
    EXPECT_EQ (doc.bpm.load(), 99.0);
    EXPECT_EQ (doc.memo, juce::String (juce::CharPointer_UTF8 ("Rock & Roll \xe2\x98\xba\xe2\x98\x83")));
    EXPECT_EQ (assertions.count(), 0);
}

// Text that is not strict UTF-8, in a document's memo or a pattern's name: the
// framework decodes a form longer than needed as the character it spells (an
// "a" in four bytes reads as "a", a zero as the end of the text) and copies the
// bytes as they are, so the whole document is refused, whichever way it comes.
TEST (DocumentFileHostile, TextThatIsNotStrictUtf8IsRefusedWhereverItStands)
{
    const auto documentHolding = [] (const std::string& memo, const std::string& patternName)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pulsewright xmlver=\"1\" bpm=\"99\">"
                                 "<Memo>" + memo + "</Memo><Patterns><Pattern numBeats=\"4\" uuid=\"p1\" name=\""
                                 + patternName + "\"><Track uuid=\"t1\" size=\"16\"/></Pattern></Patterns></Pulsewright>";
        return juce::MemoryBlock (text.data(), text.size());
    };

    struct Sequence { const char* what; std::string bytes; };
    const Sequence sequences[] = {
        { "zero in two bytes (C0 80)", "\xc0\x80" },
        { "zero in three bytes (E0 80 80)", "\xe0\x80\x80" },
        { "zero in four bytes (F0 80 80 80)", "\xf0\x80\x80\x80" },
        { "an 'a' in two bytes (C1 A1)", "\xc1\xa1" },
        { "an 'a' in three bytes (E0 81 A1)", "\xe0\x81\xa1" },
        { "an 'a' in four bytes (F0 80 81 A1)", "\xf0\x80\x81\xa1" },
        { "U+FFFF in four bytes (F0 8F BF BF)", "\xf0\x8f\xbf\xbf" },
        { "a surrogate (ED A0 80)", "\xed\xa0\x80" },
        { "past U+10FFFF (F4 90 80 80)", "\xf4\x90\x80\x80" },
    };

    ScratchFolder scratch;
    ScriptedUser user;
    ScopedAlertPresenter presenter { user };
    const auto file = scratch.file ("Ballad.sng");

    for (const auto& sequence : sequences)
    {
        for (const bool inMemo : { true, false })
        {
            SCOPED_TRACE (juce::String (sequence.what) + (inMemo ? ", in the memo" : ", in a pattern's name"));
            TempelloDocument doc (true);
            doc.memo = "as it was";
            doc.modified = true;
            const auto before = exportText (doc);
            const auto spelled = "B" + sequence.bytes + "llad";
            const auto bytes = inMemo ? documentHolding (spelled, "Verse") : documentHolding ("Ballad", spelled);

            documentfile::ReadProblem problem = documentfile::ReadProblem::none;
            const auto parsed = documentfile::parseDocument (bytes.getData(), bytes.getSize(), &problem);
            EXPECT_TRUE (parsed == nullptr) << "refused as text that is not UTF-8";
            EXPECT_EQ (problem, documentfile::ReadProblem::unreadable);
            EXPECT_FALSE (importBytes (doc, bytes)) << "not imported";

            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            EXPECT_FALSE (doc.glanceFile (file.getFullPathName())) << "not offered as a document";

            user.requests.clear();
            EXPECT_FALSE (doc.loadFromFile (file.getFullPathName())) << "not loaded";
            EXPECT_EQ (user.requests.size(), 1u);
            EXPECT_TRUE (user.requests.empty() || user.requests.front().message.contains ("It is missing, damaged or not a sequence."))
                << user.requests.front().message;

            EXPECT_EQ (exportText (doc), before) << "the document as it was";
            EXPECT_TRUE (doc.modified);
            EXPECT_TRUE (doc.filePath.isEmpty());
        }
    }

    // The same documents with the first and last character of each length, as
    // they belong, read: what is refused above is the text and nothing else.
    const std::string edges = "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf";
    TempelloDocument doc (true);
    ASSERT_TRUE (importBytes (doc, documentHolding ("B" + edges + "llad", "Verse " + edges)));
    EXPECT_EQ (doc.memo, juce::String::fromUTF8 (("B" + edges + "llad").c_str()));
    ASSERT_FALSE (doc.patterns.empty());
    EXPECT_EQ (doc.patterns.front()->name, juce::String::fromUTF8 (("Verse " + edges).c_str()));
}

// The dialog lists a folder at every opening: a document's head tells it what
// it needs, however large the document is.
TEST (DocumentFileHostile, TheFileTestReadsOnlyTheHeadOfALongFile)
{
    ScratchFolder scratch;
    TempelloDocument doc (true);

    const auto head = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- saved by hand -->\r\n");
    const auto junk = juce::String::repeatedString ("\x01 not markup < & ", 500000);
    const auto manyPatterns = "<Patterns>" + juce::String::repeatedString ("<Pattern numBeats=\"4\"><Track size=\"16\"/></Pattern>", 200000)
                              + "</Patterns>";
    // Characters of three bytes across the end of the head, wherever it falls.
    const auto wide = [&] (int padding)
    {
        return head + "<Pulsewright xmlver=\"1\">" + juce::String::repeatedString (" ", padding) + "<Memo>"
               + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), 20000) + "</Memo>"
               + manyPatterns + "</Pulsewright>";
    };

    struct Case { const char* what; juce::String text; bool listed; };
    const Case cases[] = {
        { "a document turning to junk past the head",
          head + "<Pulsewright xmlver=\"1\"><Memo>" + juce::String::repeatedString ("x", 20000) + junk, true },
        { "junk within the head", head + "<Pulsewright xmlver=\"1\">" + junk, false },
        { "a large sound document", head + "<Pulsewright xmlver=\"1\">" + manyPatterns + "</Pulsewright>", true },
        { "the head cut inside a character", wide (0), true },
        { "the head cut inside a character, one byte on", wide (1), true },
        { "the head cut inside a character, two bytes on", wide (2), true },
        { "another root", head + "<Sequence xmlver=\"1\">" + manyPatterns + "</Sequence>", false },
        { "junk from the start", junk + "<Pulsewright/>", false },
        { "a comment longer than the head", "<!--" + junk.replace ("-", "+") + "--><Pulsewright/>", false },
        { "nesting too deep within the head",
          head + "<Pulsewright>" + juce::String::repeatedString ("<a>", 10000) + juce::String::repeatedString ("</a>", 10000)
              + junk + "</Pulsewright>", false },
        { "a broken tag within the head", head + "<Pulsewright xmlver=\"1\"><Memo a=1>" + junk, false },
        { "a second root within the head", head + "<Pulsewright/><Pulsewright>" + junk, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = scratch.file ("long.sng");
        ASSERT_TRUE (file.replaceWithText (c.text));
        ASSERT_GT (file.getSize(), (juce::int64) 4 << 20);

        const auto readBefore = testsupport::bytesReadByThisProcess();
        EXPECT_EQ (doc.glanceFile (file.getFullPathName()), c.listed);
        const auto read = testsupport::bytesReadByThisProcess() - readBefore;

        EXPECT_LT (read, (juce::int64) 256 << 10) << "bytes read of a file of " << file.getSize();
    }
}
