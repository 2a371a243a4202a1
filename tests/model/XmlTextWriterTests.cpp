/*
 * Tests XmlTextWriter, a streaming XML writer whose output must match, byte for byte, what
 * juce::XmlElement::writeTo produces with the default TextFormat. A parameterised suite writes
 * trees that stress escaping, wrapping of attributes, mixed text and indentation. Other tests
 * cover how xmlnumbers spells doubles and ints, values larger than the writer's buffer, and
 * writing to a file. The last compares a whole saved document with the framework's text for an
 * equivalent tree. The writer is always used the same way: build it on a stream, write, call
 * finish, and only then read the stream.
 */
#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "model/DocumentFileFormat.h"
#include "model/XmlTextWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace docfiletest;

namespace
{
    // What the framework writes for a tree with its default format: the text
    // the writer must reproduce byte for byte.
    juce::String frameworkText (const juce::XmlElement& root)
    {
        juce::MemoryOutputStream out;
        root.writeTo (out, juce::XmlElement::TextFormat());
        return out.toUTF8();
    }

    template <typename Write>
    juce::String writerText (Write&& write)
    {
        // The writer lives in an inner scope so it has finished and been destroyed before the
        // stream is read.
        juce::MemoryOutputStream out;

        {
            XmlTextWriter writer (out);
            write (writer);
            writer.finish();
        }

        return out.toUTF8();
    }

    // Every character from 1 to 127, some beyond, and line ends of both kinds.
    juce::String awkwardText()
    {
        juce::String text;

        // Starts at 1 because a zero character would end a juce::String.
        for (juce::juce_wchar c = 1; c < 128; ++c)
            text += juce::String::charToString (c);

        return text + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\xe6\xbc\xa2")) + "\r\n\r";
    }

    struct TreeCase
    {
        const char* name;
        std::function<std::unique_ptr<juce::XmlElement>()> make;
    };

    std::unique_ptr<juce::XmlElement> element (const char* tag)
    {
        return std::make_unique<juce::XmlElement> (tag);
    }

    // Each case builds a fresh tree through make, so every test instance writes its own copy.
    const TreeCase treeCases[] = {
        { "EmptyRoot", [] { return element ("Root"); } },

        { "EmptyTextMakesAnOpenAndCloseTag", []
          {
              auto root = element ("Root");
              // An empty text child, which the case name says gives an open and a close tag
              // instead of a self-closing one.
              root->createNewChildElement ("Memo")->addTextElement ({});
              return root;
          } },

        { "EscapingInAttributesAndText", []
          {
              auto root = element ("Root");
              root->setAttribute ("value", awkwardText());
              root->addTextElement (awkwardText());
              root->createNewChildElement ("Child")->setAttribute ("again", awkwardText());
              return root;
          } },

        { "AttributesWrapPastSixtyBytesAtEveryDepth", []
          {
              auto root = element ("Root");
              auto* parent = root.get();

              for (int depth = 0; depth < 4; ++depth)
              {
                  auto* child = parent->createNewChildElement ("Level" + juce::String (depth));

                  // Values grow 7 bytes at a time, from 0 to 77, so the attribute lines cross the
                  // wrap point at different places.
                  for (int i = 0; i < 12; ++i)
                      child->setAttribute ("attribute" + juce::String (i), juce::String::repeatedString ("x", i * 7));

                  // An escaped value counts with the bytes it is written as.
                  child->setAttribute ("escaped", "&&&&&&&&&&<<<<<>>>>>\"\"\"\"");
                  child->setAttribute ("last", 1);
                  parent = child;
              }

              // Right at the limit: a line of 60 bytes takes one more attribute,
              // one of 61 does not.
              for (const int valueLength : { 55, 56 })
              {
                  auto* child = root->createNewChildElement ("Edge");
                  child->setAttribute ("a", juce::String::repeatedString ("y", valueLength));
                  child->setAttribute ("b", "next");
              }

              return root;
          } },

        { "TextBetweenElementsTakesAwayTheIndentation", []
          {
              auto root = element ("Root");
              root->addTextElement ("before");
              auto* first = root->createNewChildElement ("First");
              first->setAttribute ("a", "1");
              first->createNewChildElement ("Inner")->createNewChildElement ("Deeper");
              root->addTextElement ("between");
              // An empty text element between two others.
              root->addTextElement ({});
              auto* second = root->createNewChildElement ("Second");
              second->addTextElement ("inside");
              second->createNewChildElement ("AfterText");
              root->createNewChildElement ("Third");
              return root;
          } },

        { "ManyChildrenAndEmptyElements", []
          {
              auto root = element ("Root");

              for (int i = 0; i < 20; ++i)
              {
                  auto* child = root->createNewChildElement ("Child");
                  child->setAttribute ("index", i);

                  // Every third child gets a grandchild with a negative fraction, for example
                  // -0.375 for i = 3.
                  if (i % 3 == 0)
                      child->createNewChildElement ("Grandchild")->setAttribute ("value", -i * 0.125);
              }

              return root;
          } },
    };

    class XmlTextWriterTrees : public ::testing::TestWithParam<TreeCase> {};
}

TEST_P (XmlTextWriterTrees, WritesTheTextTheFrameworkWritesForTheTree)
{
    const auto tree = GetParam().make();
    const auto written = writerText ([&] (XmlTextWriter& writer) { writer.writeElement (*tree); });
    EXPECT_EQ (written, frameworkText (*tree));
}

// Names each instance after its case, so a failure shows which tree differed.
INSTANTIATE_TEST_SUITE_P (Cases, XmlTextWriterTrees, ::testing::ValuesIn (treeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (XmlTextWriter, NumbersAreSpelledAsTheFrameworkSpellsThem)
{
    // Covers signed zeros, float-rounded values, tiny and huge magnitudes, values around the
    // 32-bit int limits, the smallest denormal and both infinities.
    const double doubles[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 0.1, (double) 0.1f, (double) 0.4f + 0.5f * 0.7f, 1.0 / 3.0, 2.0 / 3.0 * 1e-3,
        1.0e-5, 1.1e-5, 9.99999e-6, 1.0e-6, -2.5e-7, 123.456, 999999.999, 1.0e6, 1.5e6, 1.0e21, 1.0e300,
        2147483648.0, -2147483649.5, 4.9e-324, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()
    };

    const int ints[] = { 0, 1, -1, 9, 10, 1023, 1024, -1024, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };

    juce::XmlElement expected ("Numbers");
    int index = 0;

    for (const auto value : doubles)
        expected.setAttribute ("d" + juce::String (index++), value);

    for (const auto value : ints)
        expected.setAttribute ("i" + juce::String (index++), value);

    const auto written = writerText ([&] (XmlTextWriter& writer)
    {
        int i = 0;
        writer.startElement ("Numbers");

        // Uses the writer's double and int attribute overloads; the expected tree gets the same
        // values through setAttribute.
        for (const auto value : doubles)
            writer.attribute ("d" + juce::String (i++), value);

        for (const auto value : ints)
            writer.attribute ("i" + juce::String (i++), value);

        writer.endElement();
    });

    EXPECT_EQ (written, frameworkText (expected));
}

TEST (XmlTextWriter, EveryKindOfDoubleIsSpelledAsTheFrameworkSpellsIt)
{
    // Velocities and probabilities are floats, tempos and shifts doubles of any
    // size; around each boundary of the framework's spelling rules, and random bits.
    std::vector<double> values;
    // A fixed seed makes the random values the same on every run.
    juce::Random random (4711);

    for (int i = 0; i < 20000; ++i)
        values.push_back ((double) random.nextFloat());

    for (int i = 0; i < 20000; ++i)
    {
        double value = 0.0;
        // Reinterprets random 64-bit patterns as doubles and drops the non-finite ones, which
        // spellDouble does not spell.
        const auto bits = (juce::uint64) random.nextInt64();
        std::memcpy (&value, &bits, sizeof (value));

        if (std::isfinite (value))
            values.push_back (value);
    }

    // Mantissas just below, at and just above round values, at every power of ten that stays
    // finite.
    for (int exponent = -330; exponent <= 310; ++exponent)
        for (const auto mantissa : { 1.0, 0.99999999999999989, 1.0000000000000002, 4.9999999999999996, 5.0, 9.5 })
            if (const auto value = mantissa * std::pow (10.0, (double) exponent); std::isfinite (value))
                values.push_back (value);

    // Multiples of 1/8 from -375 to 375, all exact in binary.
    for (int i = -3000; i <= 3000; ++i)
        values.push_back ((double) i / 8.0);

    // Halves exactly at the last decimal written: odd multiples of 2^-(decimals + 1).
    for (int decimals = 10; decimals <= 20; ++decimals)
        for (int i = 0; i < 2000; ++i)
            values.push_back ((double) (2 * random.nextInt (1 << 20) + 1) * std::ldexp (1.0, -(decimals + 1)));

    values.insert (values.end(), { 0.0, -0.0, 2147483647.0, 2147483648.0, -2147483648.0, 999999.99999999988,
                                   1.0e-5, 1.0000000000000001e-5, std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max() });

    int mismatches = 0;

    for (const auto magnitude : values)
    {
        for (const auto value : { magnitude, -magnitude })
        {
            char text[xmlnumbers::maxDoubleChars];
            const auto length = xmlnumbers::spellDouble (value, text);
            // The framework's spelling for a double, used as the reference.
            const auto expected = juce::var (value).toString();

            // Checks both the buffer form and toString; every mismatch is counted, but only the
            // first ten are reported, to keep the output short.
            if ((juce::String::fromUTF8 (text, (int) length) != expected || xmlnumbers::toString (value) != expected)
                && ++mismatches <= 10)
                ADD_FAILURE() << juce::String (value, 20).toStdString() << ": " << std::string (text, length)
                              << " instead of " << expected.toStdString();
        }
    }

    EXPECT_EQ (mismatches, 0);

    char text[xmlnumbers::maxDoubleChars];
    // Both infinity and NaN make spellDouble return length 0.
    EXPECT_EQ (xmlnumbers::spellDouble (std::numeric_limits<double>::infinity(), text), 0u);
    EXPECT_EQ (xmlnumbers::spellDouble (std::nan (""), text), 0u);
}

TEST (XmlTextWriter, TextLargerThanItsBufferArrivesWhole)
{
    juce::XmlElement root ("Root");
    // The attribute is 320000 bytes and the text 90000 characters before escaping.
    root.setAttribute ("long", juce::String::repeatedString ("abcdefgh", 40000));
    root.addTextElement (juce::String::repeatedString ("&<>", 30000));

    for (int i = 0; i < 5000; ++i)
        root.createNewChildElement ("Child")->setAttribute ("index", i);

    const auto written = writerText ([&] (XmlTextWriter& writer) { writer.writeElement (root); });
    EXPECT_EQ (written, frameworkText (root));
}

TEST (XmlTextWriter, TextWrittenToAFileArrivesWholeAndInOrder)
{
    // A file's bytes are written on a thread of the writer's own, buffer by buffer:
    // values larger than a buffer, and many buffers' worth of elements.
    juce::XmlElement root ("Root");
    // A single attribute of 3.2 million bytes, together with 60000 children, makes the file's
    // bytes span many buffers.
    root.setAttribute ("long", juce::String::repeatedString ("abcdefgh", 400000));

    // Built back to front: appending walks the whole child list each time.
    for (int i = 60000; --i >= 0;)
    {
        auto* child = new juce::XmlElement ("Child");
        child->setAttribute ("index", i);
        child->setAttribute ("value", (double) i / 7.0);
        // Prepending from 59999 down to 0 leaves the children in ascending order.
        root.prependChildElement (child);
    }

    const auto file = juce::File::createTempFile (".xml");

    {
        // The stream has its own scope so the file is closed before it is loaded again.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());

        {
            XmlTextWriter writer (out);
            writer.writeElement (root);
            // finish comes before the writer is destroyed, and the flush and status check come
            // after it.
            writer.finish();
        }

        out.flush();
        EXPECT_TRUE (out.getStatus().wasOk());
    }

    EXPECT_EQ (file.loadFileAsString(), frameworkText (root));
    file.deleteFile();
}

//==============================================================================
namespace
{
    // The document as a tree, formatted by the framework: how documents were
    // saved before they were written element by element. Files, other versions
    // and hosts' projects hold this text.
    juce::String documentAsFrameworkText (const TempelloDocument& doc)
    {
        // Attributes are set in the order the saved text must hold, so any change to exportText's
        // order fails here.
        juce::XmlElement root (documentfile::rootTag);
        root.setAttribute ("on", doc.on.load() ? 1 : 0);
        root.setAttribute ("bpm", doc.bpm.load());
        root.setAttribute ("bypassAllMod", doc.bypassAllMod.load() ? 1 : 0);
        root.setAttribute ("xmlver", documentfile::currentVersion);
        root.setAttribute ("mainWindowWidth", (int) doc.mainWindowWidth);
        root.setAttribute ("mainWindowHeight", (int) doc.mainWindowHeight);
        root.setAttribute ("shiftPpq", doc.shiftPpq.load());
        root.setAttribute ("viewMode", doc.patternMode ? "pattern" : "song");
        root.setAttribute ("shrinkModCtrl", doc.shrinkModCtrl ? 1 : 0);
        root.createNewChildElement ("Memo")->addTextElement (doc.memo);

        auto* patternsElement = root.createNewChildElement ("Patterns");

        for (auto& pattern : doc.patterns)
            patternsElement->addChildElement (pattern->exportToXML());

        root.createNewChildElement ("Songs")->addChildElement (doc.song->exportToXml());
        return frameworkText (root);
    }
}

TEST (XmlTextWriter, SavedDocumentIsTheTextOfItsTree)
{
    TempelloDocument doc (true);
    fillRichDocument (doc);

    // Names and memo that need escaping, every modulator away from its
    // defaults, notes of every division, flags and odd values.
    doc.memo = awkwardText();
    doc.bpm = 97.123456789;
    doc.shiftPpq = 1.0e-7;
    doc.patterns[1]->setName ("Verse \"A\" & <B>");
    doc.patterns[2]->addTrack (juce::String (juce::CharPointer_UTF8 ("Ch\xc5\x93ur\ttab\nline")));

    for (auto& pattern : doc.patterns)
    {
        for (auto& track : pattern->tracks)
        {
            for (size_t m = 0; m < track->modulators.size(); ++m)
            {
                // For modulator indices 0 to 10, intensities run from -0.45 to 0.55; most of them
                // are not exact in binary, so number spelling is exercised.
                track->modulators[m]->setIntensity (0.1 * (double) (m + 1) - 0.55);
                track->modulators[m]->bypassed = m % 2 == 0;
            }

            for (int step = 0; step < track->getNumSteps(); step += 3)
            {
                CoreNoteEvent note;
                note.velocity = 0.01f * (float) (step + 1);
                note.durationTick = step * 37 + 1;
                // Divisions cycle from 1 to maxSubNotes as the step advances.
                note.substepDiv = 1 + step % CoreNoteEvent::maxSubNotes;
                note.ssDivMethod = step % 2 == 1;
                note.selected = step % 4 == 0;
                note.muted = step % 5 == 0;
                note.probability = step % 2 == 0 ? 1.0f : 0.3f;

                for (int i = 0; i < CoreNoteEvent::maxSubNotes; ++i)
                    note.deltaVelRelAdditive[(size_t) i] = i == 0 ? 0.0f : -0.07f * (float) i;

                // 36 + step % 60 never goes above 95, so the second note at 100 never collides
                // with the first.
                track->setNote (step, 36 + step % 60, note, false);
                track->setNote (step, 100, note, false);
            }
        }
    }

    EXPECT_EQ (exportText (doc), documentAsFrameworkText (doc));

    // A document with no patterns at all writes an empty "Patterns".
    doc.song->entries.clear();
    doc.song->reconstruct();
    doc.patterns.clear();
    EXPECT_EQ (exportText (doc), documentAsFrameworkText (doc));
}
