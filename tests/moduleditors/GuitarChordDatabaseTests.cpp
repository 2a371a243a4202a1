// The guitar chord database as the chooser loads it: the embedded resource, the
// facts of the published file seen through the loaded tables (roots and their
// aliases, chord types per key, voicing counts, the suffix list's order, the
// display names), and damaged copies that must load without a crash.

#include "ChordTestSupport.h"

#include "moduleditors/GuitarChordDatabase.h"
#include "resources/GuitarChordData.h"

#include <cstring>
#include <map>

namespace
{
    // The results of one load call: both tables the loader fills in place, and whether it reported
    // a successful parse.
    struct LoadedGuitarTables
    {
        GuitarChordTable chordlist;
        std::vector<juce::String> suffixlist;
        bool parsed = false;
    };

    // Passes the text and an explicit byte count, so the loader can be handed text that is cut
    // short or that runs past a zero byte; the tables start empty and come back by value.
    LoadedGuitarTables loadGuitarText (const char* text, size_t size)
    {
        LoadedGuitarTables t;
        t.parsed = GuitarChordDatabase::load (text, size, t.chordlist, t.suffixlist);
        return t;
    }

    // Feeds the loader the string's UTF-8 bytes and their byte count.
    LoadedGuitarTables loadGuitarText (const juce::String& text)
    {
        return loadGuitarText (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Loaded once for the whole file: the tables never change after loading.
    const LoadedGuitarTables& embeddedGuitarTables()
    {
        // A function-local static is built on the first call only, so every test below shares one
        // parse of the embedded resource.
        static const auto tables = loadGuitarText (GuitarChordData::temp1, (size_t) GuitarChordData::temp1Size);
        return tables;
    }

    // Reduces voicings to plain note lists, so two tables can be compared with == and printed by
    // the test framework.
    std::vector<std::vector<int>> notesOfVoicings (const std::vector<GuitarChord>& voicings)
    {
        std::vector<std::vector<int>> notes;
        for (const auto& v : voicings)
            notes.push_back (v.getFinalNotes());
        return notes;
    }

    // One root name per key of the file.
    const char* const oneRootPerKey[] = { "A", "Ab", "B", "Bb", "C", "C#", "D", "E", "Eb", "F", "F#", "G" };

    // Sixty-five names, space-separated, already in display form ("M", "m", "M7"), in the order
    // the loader first meets them.
    const char* const expectedSuffixList =
        "M m dim dim7 sus2 sus4 sus2sus4 7sus4 alt aug 5 6 69 7 7b5 aug7 9 9b5 aug9 7b9 7#9 11 9#11 13 "
        "M7 M7b5 M7#5 M9 M11 M13 m6 m7 m7b5 m9 m69 m11 mM7 mM7b5 mM9 mM11 add9 madd9 "
        "/C# /E /F /F# /G /G# m/C m/E m/F m/F# m/G m/G# 7/G /A /Bb /B /C m/B m/C# /D m/D /D# m/D#";
}

TEST (GuitarChordDatabase, TheEmbeddedTextIsThePublishedFileWithAZeroAfterIt)
{
    // strlen equal to the declared size means the text holds no zero byte inside and is followed
    // by one.
    EXPECT_EQ (GuitarChordData::temp1Size, 246033);
    EXPECT_EQ (std::strlen (GuitarChordData::temp1), (size_t) GuitarChordData::temp1Size);
    EXPECT_TRUE (juce::String (GuitarChordData::temp1).startsWith (R"({"main":{"strings":6,"fretsOnChord":4,"name":"guitar",)"));
    EXPECT_TRUE (juce::String (GuitarChordData::temp1).endsWith (R"("midi":[59,62,66,73]}]}]}})"));

    // What the loader never reads is still there, as published: the fingering data
    // with its optional capo flag, the declared counts and the key and suffix lists.
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (GuitarChordData::temp1, GuitarChordData::temp1Size));
    // 2141 is also the number of voicings the loader yields below, and 552 chord objects is also
    // the loaded count, so the loader drops nothing from the published file.
    EXPECT_EQ ((int) parsed["main"]["numberOfChords"], 2141);
    EXPECT_EQ (parsed["keys"].size(), 12);
    EXPECT_EQ (parsed["suffixes"].size(), 65);

    int chordObjects = 0, capos = 0;
    // Each property of "chords" is one key whose value is an array of chord objects, each with a
    // "positions" array.
    for (const auto& key : parsed["chords"].getDynamicObject()->getProperties())
    {
        for (const auto& chord : *key.value.getArray())
        {
            ++chordObjects;
            for (const auto& position : *chord["positions"].getArray())
                capos += position.hasProperty ("capo") ? 1 : 0;
        }
    }

    EXPECT_EQ (chordObjects, 552);
    EXPECT_EQ (capos, 911);
}

TEST (GuitarChordDatabase, LoadsTwentyOneRootsInTheFrameworksStringOrder)
{
    const auto& t = embeddedGuitarTables();
    ASSERT_TRUE (t.parsed);

    juce::StringArray roots;
    for (const auto& entry : t.chordlist)
        roots.add (entry.first);

    // The 21 names are 12 keys plus 9 aliases, ordered by the map's string comparison: '#' sorts
    // before 'b', so "A" < "A#" < "Ab".
    EXPECT_EQ (roots.joinIntoString (" "), "A A# Ab B B# Bb C C# Cb D D# Db E E# Eb F F# Fb G G# Gb");

    // Exactly the root names both choosers show.
    for (const auto& name : BasicChord::names())
        EXPECT_EQ (t.chordlist.count (name), 1u) << name;
}

TEST (GuitarChordDatabase, ChordTypesPerKeyAndAliasRootsHoldTheSameTable)
{
    const auto& t = embeddedGuitarTables();

    // The twelve counts add up to 552 (54+41+...+47), the number of chord objects in the file.
    const std::map<juce::String, size_t> typesPerRoot {
        { "A", 54 }, { "Ab", 41 }, { "B", 42 }, { "Bb", 42 }, { "C", 46 }, { "C#", 42 },
        { "D", 47 }, { "E", 58 }, { "Eb", 42 }, { "F", 49 }, { "F#", 42 }, { "G", 47 } };

    for (const auto& [root, count] : typesPerRoot)
        EXPECT_EQ (t.chordlist.at (root).size(), count) << root;

    // Every name in an alias row must hold the same suffixes with the same notes as the row's
    // first name; at() throws if a suffix is missing, which fails the test.
    for (const auto& [key, roots] : GuitarChordDatabase::rootNameAliases())
    {
        const auto& first = t.chordlist.at (roots[0]);

        for (const auto& root : roots)
        {
            const auto& table = t.chordlist.at (root);
            ASSERT_EQ (table.size(), first.size()) << key << " " << root;

            for (const auto& [suffix, voicings] : first)
                EXPECT_EQ (notesOfVoicings (table.at (suffix)), notesOfVoicings (voicings)) << root << " " << suffix;
        }
    }

    // One row per key of the file: the key as spelled there, then the root names it is loaded
    // under, e.g. "Csharp" gives C# and Db.
    juce::StringArray aliasRows;
    for (const auto& [key, roots] : GuitarChordDatabase::rootNameAliases())
        aliasRows.add (key + ":" + roots.joinIntoString (","));

    EXPECT_EQ (aliasRows.joinIntoString (" "),
               "A:A Ab:Ab,G# B:B,Cb Bb:A#,Bb C:B#,C Csharp:C#,Db D:D E:E,Fb Eb:D#,Eb F:E#,F Fsharp:F#,Gb G:G");
}

TEST (GuitarChordDatabase, VoicingCountsOverTheWholeFile)
{
    const auto& t = embeddedGuitarTables();

    int voicings = 0, chordObjects = 0, notAscending = 0;
    std::map<size_t, int> objectsByCount;
    juce::StringArray withFive;

    // Walking one root per key keeps alias tables from being counted twice.
    for (auto* root : oneRootPerKey)
    {
        for (const auto& [suffix, list] : t.chordlist.at (root))
        {
            ++chordObjects;
            voicings += (int) list.size();
            // Histogram of voicings per chord object: 3+64+482+3 = 552 objects and
            // 2·3+3·64+4·482+5·3 = 2141 voicings.
            ++objectsByCount[list.size()];

            if (list.size() == 5)
                withFive.add (juce::String (root) + " " + suffix);

            for (const auto& v : list)
            {
                const auto notes = v.getFinalNotes();
                // is_sorted allows equal neighbours, so only a note lower than the one before it
                // counts; such voicings are kept as stored.
                notAscending += std::is_sorted (notes.begin(), notes.end()) ? 0 : 1;
            }
        }
    }

    EXPECT_EQ (chordObjects, 552);
    EXPECT_EQ (voicings, 2141);
    EXPECT_EQ (objectsByCount, (std::map<size_t, int> { { 2, 3 }, { 3, 64 }, { 4, 482 }, { 5, 3 } }));
    EXPECT_EQ (withFive.joinIntoString (", "), "C 9, E m7, G sus2sus4");
    EXPECT_EQ (notAscending, 95);
}

TEST (GuitarChordDatabase, SuffixListHoldsEveryDisplayNameOnceInOrderOfFirstAppearance)
{
    const auto& t = embeddedGuitarTables();

    juce::StringArray suffixes;
    for (const auto& s : t.suffixlist)
        suffixes.add (s);

    // 65 matches the length of the file's own "suffixes" list.
    EXPECT_EQ (t.suffixlist.size(), 65u);
    EXPECT_EQ (suffixes.joinIntoString (" "), expectedSuffixList);
}

TEST (GuitarChordDatabase, CMajorsVoicingsAndWhatEachRootHas)
{
    const auto& t = embeddedGuitarTables();

    const auto& cMajor = t.chordlist.at ("C").at ("M");
    ASSERT_EQ (cMajor.size(), 4u);
    // Only the first two of the four voicings are pinned; notes come out in the stored string
    // order, low to high here.
    EXPECT_EQ (cMajor[0].getFinalNotes(), (std::vector<int> { 48, 52, 55, 60, 64 }));
    EXPECT_EQ (cMajor[1].getFinalNotes(), (std::vector<int> { 48, 55, 60, 64, 67 }));

    // G# shares Ab's table, so both lack sus2sus4 while G has it.
    EXPECT_EQ (t.chordlist.at ("G#").count ("sus2sus4"), 0u);
    EXPECT_EQ (t.chordlist.at ("Ab").count ("sus2sus4"), 0u);
    EXPECT_EQ (t.chordlist.at ("G").count ("sus2sus4"), 1u);
    EXPECT_EQ (t.chordlist.at ("A").count ("/C#"), 1u);

    // No suffix of B names a bass note.
    for (const auto& [suffix, voicings] : t.chordlist.at ("B"))
        EXPECT_FALSE (suffix.contains ("/")) << suffix;

    // Renamed for display: "maj" and "major" to "M", "minor" to "m".
    EXPECT_EQ (t.chordlist.at ("C").count ("M7"), 1u);
    // The file's "maj7" is only reachable under its display name.
    EXPECT_EQ (t.chordlist.at ("C").count ("maj7"), 0u);
    EXPECT_EQ (t.chordlist.at ("C").count ("mM7b5"), 1u);
    EXPECT_EQ (t.chordlist.at ("C").count ("m"), 1u);
    EXPECT_EQ (t.chordlist.at ("C").count ("madd9"), 1u);
    // A slash suffix after "m" keeps the "m" and the bass note as written.
    EXPECT_EQ (t.chordlist.at ("E").count ("m/D#"), 1u);
}

TEST (GuitarChordDatabase, VoicingsKeepTheStoredOrderAndRepeatedNotes)
{
    const auto& t = embeddedGuitarTables();

    // The third voicing of C "7b5" descends at its end and sounds 64 twice.
    EXPECT_EQ (t.chordlist.at ("C").at ("7b5")[2].getFinalNotes(), (std::vector<int> { 48, 58, 64, 66, 64 }));

    // A chord built from a note list gives the notes back unchanged: not sorted, duplicates kept;
    // a default chord has none.
    const GuitarChord unsorted ({ 67, 60, 60, 64 });
    EXPECT_EQ (unsorted.getFinalNotes(), (std::vector<int> { 67, 60, 60, 64 }));
    EXPECT_TRUE (GuitarChord().getFinalNotes().empty());
}

TEST (GuitarChordDatabase, DisplaySuffixRenaming)
{
    // Only the exact lowercase words "major" and "minor" and a "maj" inside a suffix are renamed;
    // "madd9" and the capitalised "Major" stay as written.
    const std::pair<const char*, const char*> cases[] = {
        { "major", "M" }, { "minor", "m" }, { "maj7", "M7" }, { "maj7#5", "M7#5" }, { "mmaj9", "mM9" },
        { "mmaj7b5", "mM7b5" }, { "madd9", "madd9" }, { "m/D#", "m/D#" }, { "7/G", "7/G" }, { "m7", "m7" },
        { "Major", "Major" },
    };

    for (auto [from, to] : cases)
        EXPECT_EQ (GuitarChordDatabase::displaySuffix (from), juce::String (to)) << from;
}

//==============================================================================
// Damaged copies: whatever cannot be read is left out, nothing crashes.

TEST (GuitarChordDatabase, TruncatedCopiesOfTheResourceLoadNothing)
{
    const size_t full = (size_t) GuitarChordData::temp1Size;

    // Every cut, from empty to one byte short, leaves invalid JSON, so the load reports failure
    // and both tables stay empty.
    for (size_t size : { (size_t) 0, (size_t) 1, (size_t) 1000, full / 2, full - 1 })
    {
        SCOPED_TRACE (size);
        const auto t = loadGuitarText (GuitarChordData::temp1, size);
        EXPECT_FALSE (t.parsed);
        EXPECT_TRUE (t.chordlist.empty());
        EXPECT_TRUE (t.suffixlist.empty());
    }

    // A null pointer with a nonzero size is also a failed load, not a read through the pointer.
    const auto none = loadGuitarText (nullptr, 100);
    EXPECT_FALSE (none.parsed);
    EXPECT_TRUE (none.chordlist.empty());
}

TEST (GuitarChordDatabase, DamagedMembersOfTheResourceLeaveOutOnlyWhatTheyHold)
{
    auto text = juce::String::fromUTF8 (GuitarChordData::temp1, GuitarChordData::temp1Size);

    // C major's first voicing loses its notes, the F sharp key its name, and C
    // minor's positions become a number.
    text = text.replaceFirstOccurrenceOf (R"("midi":[48,52,55,60,64])", R"("midi":"48 52 55 60 64")");
    // Misspelling the key means the loader no longer finds it, so both its names vanish.
    text = text.replaceFirstOccurrenceOf (R"("Fsharp":)", R"("Fsharq":)");
    const auto cMinor = text.indexOf (R"({"key":"C","suffix":"minor","positions":)");
    ASSERT_GE (cMinor, 0);
    // Twelve is the length of "positions": with its quotes and colon, so the insert lands right
    // after it.
    const auto positions = text.indexOf (cMinor, R"("positions":)") + 12;
    // "positions":7,"ignored":[...] stays valid JSON but leaves positions a number and moves the
    // array under a key the loader does not read.
    text = text.replaceSection (positions, 0, "7,\"ignored\":");

    const auto t = loadGuitarText (text);
    ASSERT_TRUE (t.parsed);

    // 21 root names less F# and Gb.
    EXPECT_EQ (t.chordlist.size(), 19u);
    EXPECT_EQ (t.chordlist.count ("F#"), 0u);
    EXPECT_EQ (t.chordlist.count ("Gb"), 0u);

    const auto& cMajor = t.chordlist.at ("C").at ("M");
    // The voicing with string notes is dropped, so the former second voicing becomes the first of
    // three.
    ASSERT_EQ (cMajor.size(), 3u);
    EXPECT_EQ (cMajor[0].getFinalNotes(), (std::vector<int> { 48, 55, 60, 64, 67 }));

    // C minor's only entry lost its positions, so C has no "m" at all, while the other keys keep
    // the suffix, which is why the list still holds 65.
    EXPECT_EQ (t.chordlist.at ("C").count ("m"), 0u);
    EXPECT_EQ (t.chordlist.at ("C#").count ("m"), 1u);
    EXPECT_EQ (t.suffixlist.size(), 65u);
}

TEST (GuitarChordDatabase, HandMadeDamageTable)
{
    struct DamageCase
    {
        const char* name;
        const char* json;
        bool parses;
        // Only root names whose table holds at least one chord type are listed.
        const char* roots;              // the loaded root names, in order
        const char* suffixes;           // the suffix list
        const char* cMajorNotes;        // C "M" voicings, notes joined by spaces, voicings by '|'
    };

    // E.g. "NotesThatAreNoMidiNotesAreLeftOut" keeps 60, 72, 1e2 as 100, 127 and 0, and drops the
    // string, 200, -1, 64.5, true and null; a C entry loads under both B# and C.
    const DamageCase cases[] = {
        { "NotJson", "garbage", false, "", "", "" },
        { "Empty", "", false, "", "", "" },
        { "TopLevelArray", R"([{"chords":{}}])", false, "", "", "" },
        { "ChordsNotAnObject", R"({"chords":[1,2,3]})", true, "", "", "" },
        { "ChordsMissing", R"({"main":{}})", true, "", "", "" },
        { "KeyNotAnArray", R"({"chords":{"C":{"suffix":"major"},"A":[{"suffix":"major","positions":[{"midi":[45]}]}]}})",
          true, "A", "M", "" },
        { "ChordObjectsOfTheWrongType", R"({"chords":{"C":[5,null,"x",[1],{"suffix":"major","positions":[{"midi":[48]}]}]}})",
          true, "B# C", "M", "48" },
        { "SuffixMissingOrNotAString", R"({"chords":{"C":[{"positions":[{"midi":[48]}]},{"suffix":7,"positions":[{"midi":[49]}]}]}})",
          true, "", "", "" },
        { "PositionsNotAnArrayOrEmpty", R"({"chords":{"C":[{"suffix":"major","positions":{"midi":[48]}},{"suffix":"minor","positions":[]}]}})",
          true, "", "", "" },
        { "VoicingsWithoutMidiAreLeftOut", R"({"chords":{"C":[{"suffix":"major","positions":[{"frets":[1]},{"midi":"48"},5,{"midi":[48,52]}]}]}})",
          true, "B# C", "M", "48 52" },
        { "NotesThatAreNoMidiNotesAreLeftOut",
          R"({"chords":{"C":[{"suffix":"major","positions":[{"midi":[60,"E",200,-1,64.5,true,null,72,1e2,127,0]}]}]}})",
          true, "B# C", "M", "60 72 100 127 0" },
        { "EmptyMidiIsAVoicingWithoutNotes", R"({"chords":{"C":[{"suffix":"major","positions":[{"midi":[]},{"midi":[48]}]}]}})",
          true, "B# C", "M", "|48" },
        { "ASecondEntryOfOneNameReplacesTheFirst",
          R"({"chords":{"C":[{"suffix":"major","positions":[{"midi":[48]}]},{"suffix":"M","positions":[{"midi":[50]}]}]}})",
          true, "B# C", "M", "50" },
        { "ReadingStopsAtAZeroByte", "{\"chords\":{\"C\":[{\"suffix\":\"major\",\"positions\":[{\"midi\":[48]}]}]}}\0garbage",
          true, "B# C", "M", "48" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The zero-byte case carries text after its zero: give the loader all of it.
        const auto size = std::strlen (c.json) + (juce::String (c.name) == "ReadingStopsAtAZeroByte" ? 8 : 0);
        const auto t = loadGuitarText (c.json, size);
        EXPECT_EQ (t.parsed, c.parses);

        juce::StringArray roots;
        // Skipping empty tables makes a root whose chords were all dropped read the same as one
        // never loaded.
        for (const auto& entry : t.chordlist)
            if (! entry.second.empty())
                roots.add (entry.first);
        EXPECT_EQ (roots.joinIntoString (" "), juce::String (c.roots));

        juce::StringArray suffixes;
        for (const auto& s : t.suffixlist)
            suffixes.add (s);
        EXPECT_EQ (suffixes.joinIntoString (" "), juce::String (c.suffixes));

        juce::StringArray voicings;
        // Missing C or missing "M" leaves the list empty, and an empty voicing appears as nothing
        // between two '|'.
        if (auto root = t.chordlist.find ("C"); root != t.chordlist.end())
        {
            if (auto major = root->second.find ("M"); major != root->second.end())
            {
                for (const auto& v : major->second)
                {
                    juce::StringArray notes;
                    for (auto n : v.getFinalNotes())
                        notes.add (juce::String (n));
                    voicings.add (notes.joinIntoString (" "));
                }
            }
        }
        EXPECT_EQ (voicings.joinIntoString ("|"), juce::String (c.cMajorNotes));
    }
}
