// The fast pattern reader must build exactly what the framework's parser and the
// element readers build from the same text, and must hand every text outside its
// plain form back to the framework.

#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/Pattern.h"
#include "model/PlainPatternReader.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace docfiletest;

namespace
{
    // Writes the pattern element as text without the XML header. Both reading paths end here, so
    // equal strings mean equal patterns in the form the program writes them.
    juce::String plainTestWrittenPattern (const Pattern& pattern)
    {
        std::unique_ptr<juce::XmlElement> element (pattern.exportToXML());
        return element->toString (juce::XmlElement::TextFormat().withoutHeader());
    }

    // The pattern the framework's tree gives, written out; empty when it gives none.
    juce::String plainTestThroughTheFramework (TempelloDocument& doc, const juce::String& text)
    {
        // juce::XmlDocument parses the whole text, and a text it rejects gives a null element and
        // an empty result.
        auto element = juce::XmlDocument (text).getDocumentElement();

        if (element == nullptr)
            return {};

        Pattern pattern (doc, element.get());
        return plainTestWrittenPattern (pattern);
    }

    // The same through the fast reader; nullopt when it hands the text back.
    std::optional<juce::String> plainTestThroughThePlainReader (TempelloDocument& doc, const juce::String& text)
    {
        // Works on the raw UTF-8 bytes and their byte count rather than on the juce::String. An
        // empty optional means the reader handed the text back.
        auto read = documentfile::readPlainPattern (text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (! read.has_value())
            return std::nullopt;

        // This Pattern constructor takes the element together with the notes that the reader
        // collected for each track.
        Pattern pattern (doc, read->element.get(), read->notesOfTracks);
        return plainTestWrittenPattern (pattern);
    }

    // Every random uuid the readers make for an element without one, blanked.
    juce::String plainTestWithoutMadeUuids (juce::String text)
    {
        // Keeps the text up to and including each uuid=" opening, writes U in place of the value
        // and resumes at the closing quote. For example, a uuid="xy" b becomes a uuid="U" b after
        // one pass, and the second search finds nothing.
        juce::String result;

        for (;;)
        {
            const auto at = text.indexOf ("uuid=\"");

            if (at < 0)
                return result + text;

            result += text.substring (0, at + 6) + "U";
            text = text.substring (text.indexOfChar (at + 6, '"'));
        }
    }

    // A 2-beat pattern holding one 8-step track with subdiv 4. The case notes are spliced into its
    // Notes element, so Index 8 is the first step outside the grid.
    const char* const plainTestTrackStart = "<Pattern numBeats=\"2\" uuid=\"p\" name=\"P\">"
                                   "<Track uuid=\"t\" size=\"8\" subdiv=\"4\" name=\"T\">";
    const char* const plainTestTrackEnd = "<Modulators/></Track></Pattern>";

    juce::String plainTestPatternWithNotes (const char* notes)
    {
        return juce::String (plainTestTrackStart) + "<Notes>" + juce::String (juce::CharPointer_UTF8 (notes))
               + "</Notes>" + plainTestTrackEnd;
    }

    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }
}

TEST (PlainPatternReader, PatternsTheProgramWritesReadAsTheFrameworkReadsThem)
{
    TempelloDocument doc (true);
    fillRichDocument (doc);

    // Names with every kind of reference, values of every size and sign.
    doc.patterns[1]->setName (utf8 ("Verse \"A\" & <B> 'C'\ttab\r\nline \xc3\xa9"));
    // A track name with multi-byte UTF-8, read through CharPointer_UTF8 so that its bytes are
    // taken as UTF-8 characters.
    doc.patterns[2]->addTrack (juce::String (juce::CharPointer_UTF8 ("Ch\xc5\x93ur \xf0\x9f\x8e\xb9")));
    // A fixed seed gives the same notes on every run, so a failing text can be reproduced.
    juce::Random random (1234);

    for (auto& pattern : doc.patterns)
    {
        for (auto& track : pattern->tracks)
        {
            for (size_t m = 0; m < track->modulators.size(); ++m)
                track->modulators[m]->setIntensity (0.37 * (double) m - 1.1);

            for (int step = 0; step < track->getNumSteps(); ++step)
            {
                CoreNoteEvent note;
                note.velocity = random.nextFloat();
                // nextInt (2000) minus 100 gives -100 to 1899, so negative durations are written
                // too.
                note.durationTick = random.nextInt (2000) - 100;
                note.substepDiv = 1 + random.nextInt (7);
                // Half the notes keep probability 1, and the rest take a value in [0, 1).
                note.probability = random.nextBool() ? 1.0f : random.nextFloat();
                note.selected = random.nextBool();
                note.muted = random.nextInt (5) == 0;
                note.ssDivMethod = random.nextBool();

                for (auto& delta : note.deltaVelRelAdditive)
                    delta = random.nextBool() ? 0.0f : random.nextFloat() - 0.5f;

                // One note per step, on a random note number from 0 to 127.
                track->setNote (step, random.nextInt (128), note, false);
            }
        }
    }

    for (auto& pattern : doc.patterns)
    {
        const auto text = plainTestWrittenPattern (*pattern);
        const auto plain = plainTestThroughThePlainReader (doc, text);

        // The program's own output must stay in the plain form, and the text is printed if the
        // reader hands it back.
        ASSERT_TRUE (plain.has_value()) << text;
        EXPECT_EQ (*plain, plainTestThroughTheFramework (doc, text));
        // Besides matching the framework, reading and writing again reproduces the text byte for
        // byte.
        EXPECT_EQ (*plain, text);
    }
}

TEST (PlainPatternReader, OddButPlainTextsReadAsTheFrameworkReadsThem)
{
    // Each case is the content of one Notes element. The plain reader must accept every case and
    // build what the framework builds.
    const char* const cases[] = {
        // Attributes twice (the first counts), in any order, with single quotes and blanks around "=".
        "<Note Index='3' Index=\"5\" NoteNo = '60' Velocity=\"0.5\" Velocity=\"0.9\"/>",
        // Numbers the writer never writes: blanks, signs, exponents, long digit runs, words.
        "<Note Index=\" 2\" NoteNo=\"+61\" DurationTick=\"1e3\" Velocity=\" .5\"/>",
        "<Note Index=\"0004\" NoteNo=\"62\" Velocity=\"0.12345678901234567890123\" Probability=\"1e-400\"/>",
        "<Note Index=\"1\" NoteNo=\"63\" Velocity=\"nan\" Probability=\"-inf\" DurationTick=\"99999999999\"/>",
        "<Note Index=\"1\" NoteNo=\"64\" Velocity=\"-0.0\" Probability=\"-0\" DurationTick=\"-2147483649\"/>",
        "<Note Index=\"1\" NoteNo=\"65\" Velocity=\"5.\" Probability=\"00.250\" SubstepDiv=\"12\"/>",
        "<Note Index=\"1\" NoteNo=\"66\" selected=\"yes\" muted=\" T\" ssDivMethod=\"1x\"/>",
        "<Note Index=\"1\" NoteNo=\"67\" selected=\"0\" muted=\"\" ssDivMethod=\"\"/>",
        // Outside the grid and the note numbers: left out.
        "<Note Index=\"8\" NoteNo=\"60\"/><Note Index=\"-1\" NoteNo=\"60\"/><Note Index=\"2\" NoteNo=\"128\"/>",
        // Any child is a note; any grandchild a sub-note, more than a note plays too.
        "<Odd Index=\"2\" NoteNo=\"70\" SubstepDiv=\"3\"><A DeltaVelRelAdditive=\"0.25\"><Deep x=\"1\"/></A>"
        "<B/><C DeltaVelRelAdditive=\"nan\"/><D DeltaVelRelAdditive=\"0.5\"/></Odd>",
        "<Note Index=\"3\" NoteNo=\"71\" SubstepDiv=\"7\"><S DeltaVelRelAdditive=\"0.1\"/><S DeltaVelRelAdditive=\"0.2\"/>"
        "<S/><S/><S/><S/><S/><S DeltaVelRelAdditive=\"0.9\"/><S DeltaVelRelAdditive=\"0.9\"/></Note>",
        // References in values.
        "<Note Index=\"&#51;\" NoteNo=\"7&#50;\" Velocity=\"0&#46;5\"/>",
    };

    TempelloDocument doc (true);

    for (const auto* notes : cases)
    {
        SCOPED_TRACE (notes);
        const auto text = plainTestPatternWithNotes (notes);
        const auto plain = plainTestThroughThePlainReader (doc, text);

        ASSERT_TRUE (plain.has_value());
        // Both sides have their uuid values blanked, because elements read without a uuid get a
        // random one on each reading and would never match.
        EXPECT_EQ (plainTestWithoutMadeUuids (*plain), plainTestWithoutMadeUuids (plainTestThroughTheFramework (doc, text)));
    }

    // Around the notes: a second notes element (not read), one in other letters
    // (the first in any case is read), elements the track does not know.
    const char* const tracks[] = {
        "<Pattern numBeats=\"2\"><Track size=\"8\" name=\"a &amp; b &lt;&gt; &quot;&apos; &#233;&#127929;\">"
        "<NOTES><Note Index=\"1\" NoteNo=\"60\"/></NOTES><Notes><Note Index=\"2\" NoteNo=\"61\"/></Notes>"
        "<Modulators><Modulator name=\"Gate\" intensity=\"0.5\" uuid=\"m\"/></Modulators><Extra a=\"1\"><B/></Extra>"
        "</Track><Track size=\"0\" subdiv=\"-3\"/></Pattern>",
        "<Pattern>\r\n  <Track size=\"4\" name=\"tab&#9;cr&#13;lf&#10;\">\r\n"
        "    <Notes/>\r\n    <Modulators>\r\n      <Modulator name=\"Cycle\"><TimingCycle size=\"2\"><Step value=\"0.25\"/>"
        "<Step value=\"-1e2\"/></TimingCycle></Modulator>\r\n    </Modulators>\r\n  </Track>\r\n</Pattern>  \r\n",
    };

    for (const auto* track : tracks)
    {
        SCOPED_TRACE (track);
        const auto text = utf8 (track);
        const auto plain = plainTestThroughThePlainReader (doc, text);

        ASSERT_TRUE (plain.has_value());
        EXPECT_EQ (plainTestWithoutMadeUuids (*plain), plainTestWithoutMadeUuids (plainTestThroughTheFramework (doc, text)));
    }
}

// Each text here leaves the plain form. The cases are character data beside the notes, a comment,
// CDATA, a processing instruction, and a hexadecimal or unknown reference. Others are references
// to 0, to 55296 or past the largest code point, and a reference without its semicolon. The rest
// put non-ASCII bytes in a name, between attributes or after an element. The reader must return
// nothing, so that the framework reads the text.
TEST (PlainPatternReader, TextsOutsideThePlainFormAreHandedBack)
{
    const char* const cases[] = {
        "<Note Index=\"1\" NoteNo=\"60\"/>text",
        "<Note Index=\"1\" NoteNo=\"60\">text</Note>",
        "<!-- a comment --><Note Index=\"1\" NoteNo=\"60\"/>",
        "<Note Index=\"1\" NoteNo=\"60\"><![CDATA[x]]></Note>",
        "<?pi?><Note Index=\"1\" NoteNo=\"60\"/>",
        "<Note Index=\"&#x31;\" NoteNo=\"60\"/>",
        "<Note Index=\"&AMP;\" NoteNo=\"60\"/>",
        "<Note Index=\"&nbsp;\" NoteNo=\"60\"/>",
        "<Note Index=\"&#0;\" NoteNo=\"60\"/>",
        "<Note Index=\"&#55296;\" NoteNo=\"60\"/>",
        "<Note Index=\"&#12345678;\" NoteNo=\"60\"/>",
        "<Note Index=\"1&amp\" NoteNo=\"60\"/>",
        "<N\xc3\xb6te Index=\"1\" NoteNo=\"60\"/>",
        "<Note Ind\xc3\xa9x=\"1\" NoteNo=\"60\"/>",
        "<Note\xc2\xa0Index=\"1\" NoteNo=\"60\"/>",
        "<Note Index=\"1\" NoteNo=\"60\"/>\xc2\xa0",
    };

    for (const auto* notes : cases)
    {
        SCOPED_TRACE (notes);
        const auto text = plainTestPatternWithNotes (notes);
        EXPECT_FALSE (documentfile::readPlainPattern (text.toRawUTF8(), text.getNumBytesAsUTF8()).has_value());
    }
}

TEST (PlainPatternReader, NumbersReadAsTheFrameworkReadsThem)
{
    // Hand-picked strings at the edges of number parsing. They cover empty text, signs, blanks,
    // lone points, exponents, and the int limits and one past them. They also cover digit runs
    // longer than a double holds, overflow and underflow, NaN and infinity spellings, and words
    // that look like booleans.
    std::vector<std::string> values = {
        "", "0", "-0", "00", "1", "-1", "+1", " 1", "1 ", "12x", "x12", "-", ".", "-.", "0.", ".0", "5.", ".5", "-.5",
        "1e5", "1E-5", "1e", "1e+", "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999",
        "123456789", "1234567890", "0.0", "-0.0", "000.000", "0.1", "0.30000000000000004", "3.141592653589793",
        "1.0000000000000002", "12345678901234567", "123456789012345678", "1234567890123456789",
        "0.12345678901234567", "0.123456789012345678", "0.1234567890123456789", "0.000000000000000000001",
        "1e308", "1e309", "-1e309", "1e-320", "1e-400", "nan", "NaN", "-nan", "inf", "-Inf", "infinity", "true",
        "yes", "Y", "T", "f", "\t1", "\xc2\xa0" "1", "1.5.2", "--1", "4.9e-324",
    };

    juce::Random random (77);

    // Each of the 3000 random rounds adds three values: a digit run, a double written with 17
    // significant digits, and a float as juce::var prints it.
    for (int i = 0; i < 3000; ++i)
    {
        // The text of a random int64 may begin with a minus sign. A prefix of 1 to 19 characters
        // is kept, and a point may go anywhere in it, including at either end.
        const auto digits = juce::String (random.nextInt64()).substring (0, 1 + random.nextInt (19));
        const auto point = random.nextInt (digits.length() + 1);
        auto value = digits.substring (0, point) + (random.nextBool() ? "." : "") + digits.substring (point);

        // Trimming before adding a sign avoids a doubled minus, so -123 stays -123 rather than
        // becoming --123.
        if (random.nextBool())
            value = "-" + value.trimCharactersAtStart ("-");

        values.push_back (value.toStdString());
        // nextInt (40) minus 20 gives exponents from -20 to 19, so magnitudes range from 10 to the
        // -20 up to 10 to the 19.
        values.push_back (juce::String (random.nextDouble() * std::pow (10.0, random.nextInt (40) - 20), 17).toStdString());
        values.push_back (juce::var ((double) random.nextFloat()).toString().toStdString());
    }

    for (const auto& value : values)
    {
        SCOPED_TRACE (value);
        const juce::String text (juce::CharPointer_UTF8 (value.c_str()));

        // Each framework* reader must agree with the juce call it mirrors: getIntValue,
        // getDoubleValue or getBoolAttribute.
        EXPECT_EQ (documentfile::frameworkIntValue (value.data(), value.size()), text.getIntValue());

        const auto expected = text.getDoubleValue();
        const auto read = documentfile::frameworkDoubleValue (value.data(), value.size());
        // Comparing bytes tells -0.0 from 0.0, which == would not. Any two NaNs pass, because
        // their bit patterns may differ.
        EXPECT_TRUE (std::memcmp (&expected, &read, sizeof (read)) == 0 || (std::isnan (expected) && std::isnan (read)))
            << read << " instead of " << expected;

        juce::XmlElement element ("E");
        // getBoolAttribute holds the framework's rule for booleans, so the value goes through an
        // attribute to get that rule's answer.
        element.setAttribute ("b", text);
        EXPECT_EQ (documentfile::frameworkBoolValue (value.data(), value.size()), element.getBoolAttribute ("b"));
    }
}

TEST (PlainPatternReader, DocumentsReadAsTheFrameworkReadThemPatternByPattern)
{
    TempelloDocument source (true);
    fillRichDocument (source);
    juce::Random random (4242);

    for (auto& pattern : source.patterns)
        for (auto& track : pattern->tracks)
            for (int step = 0; step < track->getNumSteps(); ++step)
            {
                CoreNoteEvent note;
                note.velocity = random.nextFloat();
                note.durationTick = random.nextInt (960);
                note.substepDiv = 1 + random.nextInt (7);
                note.deltaVelRelAdditive[1] = random.nextFloat() - 0.5f;
                // Notes range from 30 to 89, one per step, and the second delta is set to a random
                // value in [-0.5, 0.5).
                track->setNote (step, 30 + random.nextInt (60), note, false);
            }

    const auto saved = exportText (source);

    // The same text, and versions of it where one pattern is no longer in the
    // program's own form (that pattern goes to the framework, the others do not).
    std::vector<juce::String> texts { saved };
    // Each variant takes one pattern out of the plain form: a comment before the first track,
    // stray text in the first Notes, or a hexadecimal reference in a name.
    texts.push_back (saved.replaceFirstOccurrenceOf ("<Track ", "<!-- hand-edited --><Track "));
    texts.push_back (saved.replaceFirstOccurrenceOf ("<Notes>", "<Notes>stray text"));
    texts.push_back (saved.replace ("name=\"Bass\"", "name=\"B&#x61;ss\""));

    for (const auto& text : texts)
    {
        // plain is read by the fast reader wherever it accepts a pattern. framework reads the same
        // text with every pattern sent to the framework.
        TempelloDocument plain (true), framework (true);
        ASSERT_TRUE (importText (plain, text));

        {
            // While this object lives, imports send every pattern through the framework's reader.
            const documentfile::ScopedFrameworkPatternReading everyPatternThroughTheFramework;
            ASSERT_TRUE (importText (framework, text));
        }

        // Whatever mix of readers the first import used, both documents must export the same text.
        EXPECT_EQ (exportText (plain), exportText (framework));
    }

    TempelloDocument readBack (true);
    // Reading the unaltered saved text and writing it again gives back the same text.
    ASSERT_TRUE (importText (readBack, saved));
    EXPECT_EQ (exportText (readBack), saved);
}
