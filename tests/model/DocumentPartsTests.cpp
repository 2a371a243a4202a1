// The document reader parses a text a pattern at a time. Whatever markup lies
// around and inside the patterns, it must read exactly what parsing the whole
// text reads.

#include "DocumentFileTestSupport.h"

#include "model/DocumentFileFormat.h"

using namespace docfiletest;

namespace
{
    // The document a text reads as when parsed whole: the same reader fed the
    // tree, written back out.
    juce::String readWhole (const juce::String& text)
    {
        auto root = documentfile::parseDocument (text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (root == nullptr)
            return "refused";

        TempelloDocument doc (true);
        return importText (doc, root->toString()) ? exportText (doc) : "refused";
    }

    juce::String readInParts (const juce::String& text)
    {
        TempelloDocument doc (true);
        return importText (doc, text) ? exportText (doc) : "refused";
    }
}

TEST (DocumentParts, MarkupAroundAndInsideThePatternsReadsAsTheWholeText)
{
    TempelloDocument rich (true);
    fillRichDocument (rich);
    rich.patterns[1]->setName ("Verse");
    const auto text = exportText (rich);
    ASSERT_TRUE (text.contains ("<Patterns>"));
    ASSERT_TRUE (text.contains ("name=\"Verse\""));

    const struct { const char* what; juce::String text; } cases[] = {
        { "as written", text },
        { "a comment between patterns that looks like markup",
          text.replaceFirstOccurrenceOf ("</Pattern>", "</Pattern><!-- </Patterns><Pattern name=\"x\"> -->") },
        { "character data inside the memo",
          text.replaceFirstOccurrenceOf ("<Memo>", "<Memo><![CDATA[</Pattern><Pattern>]]>") },
        { "brackets and a slash inside a quoted name",
          text.replaceFirstOccurrenceOf ("name=\"Verse\"", "name='Ve/>r>se'") },
        { "upper-case container name",
          text.replaceFirstOccurrenceOf ("<Patterns>", "<PATTERNS>").replaceFirstOccurrenceOf ("</Patterns>", "</PATTERNS>") },
        { "an empty pattern element among them",
          text.replaceFirstOccurrenceOf ("</Pattern>", "</Pattern><Pattern/>") },
        { "text between the patterns", text.replaceFirstOccurrenceOf ("</Pattern>", "</Pattern> stray words ") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto whole = readWhole (c.text);
        EXPECT_NE (whole, "refused");
        EXPECT_EQ (readInParts (c.text), whole);
    }

    EXPECT_TRUE (readInParts (cases[3].text).contains ("Ve/&gt;r&gt;se"));
}

TEST (DocumentParts, APatternThatCannotBeBuiltLeavesTheDocumentAsItWas)
{
    TempelloDocument rich (true);
    fillRichDocument (rich);
    const auto text = exportText (rich);

    TempelloDocument doc (true);
    const auto before = exportText (doc);

    // The last pattern names a modulator kind that does not exist.
    const auto last = text.lastIndexOf ("<Modulator name=\"");
    ASSERT_GT (last, 0);
    const auto damaged = text.substring (0, last) + "<Modulator name=\"NoSuchKind\"" + text.substring (last).fromFirstOccurrenceOf ("\"", false, false).fromFirstOccurrenceOf ("\"", false, false);

    EXPECT_FALSE (importText (doc, damaged));
    EXPECT_EQ (exportText (doc), before);
}

TEST (DocumentParts, PatternsOfManyPagesReadAsWrittenAndAFailureLateInThemChangesNothing)
{
    // Patterns whose texts span many pages, so the text read gives pages back
    // behind the reader as the patterns are taken.
    TempelloDocument large (true);
    fillRichDocument (large);

    for (auto& pattern : large.patterns)
    {
        for (auto& track : pattern->tracks)
        {
            for (int step = 0; step < track->getNumSteps(); ++step)
            {
                CoreNoteEvent note;
                note.velocity = 0.25f + 0.001f * (float) step;
                note.durationTick = 60;
                for (int n = 0; n < 8; ++n)
                    track->setNote (step, 40 + step % 40 + 5 * n, note, false);
            }
        }
    }

    const auto text = exportText (large);
    ASSERT_GT (text.length(), 64 * 1024);

    TempelloDocument copy (true);
    ASSERT_TRUE (importText (copy, text));
    EXPECT_EQ (exportText (copy), text);

    // The last pattern names a modulator kind that does not exist: every page
    // before it has been given back by the time it fails.
    const auto last = text.lastIndexOf ("<Modulator name=\"");
    ASSERT_GT (last, 0);
    const auto damaged = text.substring (0, last) + "<Modulator name=\"NoSuchKind\""
                         + text.substring (last).fromFirstOccurrenceOf ("\"", false, false).fromFirstOccurrenceOf ("\"", false, false);

    TempelloDocument doc (true);
    fillRichDocument (doc);
    const auto before = exportText (doc);
    EXPECT_FALSE (importText (doc, damaged));
    EXPECT_EQ (exportText (doc), before);
}
