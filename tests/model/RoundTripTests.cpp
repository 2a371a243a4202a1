// Every sequence the program writes opens again. Random documents are built
// through the model's own operations (patterns, lengths, divisions, tracks,
// notes with their sub-notes, every modulator kind with random settings, song
// entries, memo), saved and read back through a file and through the plug-in's
// state block: the document read back saves to the same bytes and plays the
// same MIDI. Fixed seeds here; PULSEWRIGHT_ROUNDTRIP_SEEDS=N runs N more, larger.
//
// Then the documents at the edges: files just inside and just outside the
// budget, from a file and from a state block; the largest documents the
// editors' operations can make within the bound; and the long songs that the
// old fixed counts refused.

#include "common/BadNames.h"
#include "common/MidiOutputHash.h"
#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "engine/Generator.h"
#include "engine/PluginProcessor.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileFormat.h"
#include "model/NoteClipboard.h"

#include <cstdlib>

using namespace docfiletest;

namespace
{
    // The shape of a random document.
    struct Shape
    {
        int patterns = 3;
        int tracksPerPattern = 3;
        int maxBeats = 16;
        int maxNotesPerTrack = 40;
        int songEntries = 6;
    };

    double onGrid (juce::Random& random, double low, double high)
    {
        return std::round ((low + (high - low) * random.nextDouble()) * 100.0) / 100.0;
    }

    int between (juce::Random& random, int low, int high)
    {
        return low + random.nextInt (high - low + 1);
    }

    // A modulator's settings as its editor could leave them, applied as an undo
    // step applies them.
    void randomiseModulator (Track& track, GenericModulator& modulator, juce::Random& random)
    {
        const std::unique_ptr<juce::XmlElement> element (modulator.exportToXml());

        struct Range { const char* name; double low, high; bool whole; };
        static const Range ranges[] = {
            { "intensity", -1.0, 1.0, false }, { "bypassed", 0, 1, true }, { "interval", 1, 16, true },
            { "interval2", 1, 16, true }, { "offset", 0, 15, true }, { "offset2", 0, 15, true },
            { "abmix", 0.0, 1.0, false }, { "functype", 1, 6, true }, { "dutyratio", 0.0, 1.0, false },
            { "constraint", 1, 4, true }, { "seed", 0, 99999999, true }, { "applytolowintv", 0, 1, true },
            { "noteindependent", 0, 1, true }, { "preserveend", 0, 1, true }, { "direction", 1, 4, true },
            { "timingslope", -1.0, 1.0, false }, { "velocityslope", -1.0, 1.0, false }, { "snap", -1, 8, true },
        };

        for (const auto& range : ranges)
        {
            if (! element->hasAttribute (range.name))
                continue;

            if (range.whole)
                element->setAttribute (range.name, between (random, (int) range.low, (int) range.high));
            else
                element->setAttribute (range.name, onGrid (random, range.low, range.high));
        }

        for (auto* cycle : element->getChildIterator())
        {
            const auto start = random.nextInt (15);
            cycle->setAttribute ("start", start);
            cycle->setAttribute ("end", between (random, start + 1, 16));

            for (auto* step : cycle->getChildIterator())
                step->setAttribute ("value", onGrid (random, -1.0, 1.0));
        }

        track.applyModulatorContent (modulator.uuid, element.get());
    }

    CoreNoteEvent randomNote (juce::Random& random)
    {
        CoreNoteEvent note;
        note.velocity = (float) onGrid (random, 0.0, 1.0);
        note.durationTick = between (random, 1, 1920);
        note.substepDiv = random.nextInt (4) == 0 ? between (random, 2, CoreNoteEvent::maxSubNotes) : 1;
        note.ssDivMethod = random.nextBool();
        note.selected = random.nextInt (5) == 0;
        note.muted = random.nextInt (10) == 0;
        note.probability = random.nextInt (4) == 0 ? (float) onGrid (random, 0.0, 1.0) : 1.0f;

        for (int i = 0; i < note.substepDiv; ++i)
            note.deltaVelRelAdditive[(size_t) i] = (float) onGrid (random, -0.5, 0.5);

        return note;
    }

    void fillTrack (Track& track, juce::Random& random, const Shape& shape)
    {
        track.name = "T" + juce::String (random.nextInt (1000)) + (random.nextBool() ? juce::String::fromUTF8 (" \xe2\x99\xa9 & \"x\"") : juce::String());
        track.midiOutChannel = between (random, 1, 16);
        track.mute = random.nextInt (6) == 0 ? 1 : 0;
        track.viewType = random.nextBool();

        // Steps per beat as the division chooser offers them, and now and then a
        // length of the track's own.
        track.changeDivision (between (random, 1, 10));

        if (random.nextInt (4) == 0)
            track.setLength (between (random, 1, shape.maxBeats));

        const auto numSteps = track.getNumSteps();

        if (numSteps > 0)
        {
            const auto count = random.nextInt (shape.maxNotesPerTrack + 1);

            for (int i = 0; i < count; ++i)
                track.setNoteWOApplyModulation (random.nextInt (numSteps), between (random, 24, 100), randomNote (random));

            track.applyAllModulation (true);

            // Edits of single notes, as the piano roll makes them.
            for (int i = 0; i < 4; ++i)
            {
                const auto step = random.nextInt (numSteps);
                const auto note = between (random, 24, 100);
                track.setNote (step, note, randomNote (random), false);
                track.nextDivison (step, note);
                track.setProbability (step, note, (float) onGrid (random, 0.0, 1.0));
                track.setPerNoteDeltaVel (step, note, 0, (float) onGrid (random, -0.5, 0.5));
            }
        }

        if (random.nextInt (3) == 0)
        {
            const auto start = random.nextInt (100);
            track.setNoteRange ({ start, between (random, start, 127) });
        }

        for (auto& modulator : track.modulators)
            randomiseModulator (track, *modulator, random);
    }

    void buildRandomDocument (TempelloDocument& doc, juce::Random& random, const Shape& shape)
    {
        // First: the tracks render with it (the upper bar's switch renders them all again).
        doc.bypassAllMod = random.nextInt (5) == 0;

        for (int p = 1; p < shape.patterns; ++p)
        {
            Pattern made (doc, "Pattern" + juce::String (p + 1));
            const std::unique_ptr<juce::XmlElement> element (made.exportToXML());
            ASSERT_TRUE (doc.insertPattern ("end", element.get()));
        }

        for (auto& pattern : std::vector<std::shared_ptr<Pattern>> (doc.patterns))
        {
            ASSERT_TRUE (pattern->setLength (between (random, 1, shape.maxBeats)));

            while ((int) pattern->tracks.size() < shape.tracksPerPattern)
                ASSERT_TRUE (pattern->addTrack ({}).first.isNotEmpty());

            for (auto& track : pattern->tracks)
                fillTrack (*track, random, shape);

            pattern->lastSelectedTrack = pattern->tracks.empty() ? juce::String() : pattern->tracks.back()->uuid;
        }

        // The song, as the song view arranges it: entries naming patterns, one selected.
        {
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);

            for (int i = 0; i < shape.songEntries; ++i)
                doc.song->entries.push_back ({ doc.patterns[(size_t) random.nextInt ((int) doc.patterns.size())],
                                               juce::Uuid().toString(), i == 0, 0.0 });

            doc.song->loop = random.nextBool();
            doc.song->reconstruct();
        }

        doc.bpm = onGrid (random, 40.0, 240.0);
        doc.shiftPpq = onGrid (random, -1.0, 1.0);
        doc.patternMode = random.nextBool();
        doc.memo = "Take " + juce::String (random.nextInt (100)) + "\n<verse> & \"chorus\"\n" + juce::String::fromUTF8 ("\xe2\x99\xab");
    }

    //==========================================================================
    // What a document plays over a stretch of blocks, the same way for every copy:
    // the first pattern selected, outputs and probability draws seeded by place.
    testsupport::MidiOutputHash playOf (TempelloDocument& doc, int numBlocks)
    {
        int index = 0;

        for (auto& pattern : doc.patterns)
        {
            for (auto& track : pattern->tracks)
            {
                track->outputDevice = testsupport::fakeOutput (index % 2);
                track->random.setSeed (7919 * ++index);
            }
        }

        doc.selectPattern (doc.patterns.front());

        testsupport::MidiOutputHash hash;
        testsupport::BlockDriver driver (doc, 480);
        driver.keepMessages = false;
        driver.onMessage = [&hash] (const testsupport::DrivenMessage& m) { hash.add (m); };
        driver.play();
        driver.runBlocks (numBlocks);
        driver.stop();
        return hash;
    }

    juce::MemoryBlock stateBlockOf (const juce::String& path, bool modified, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeString (path);
        out.writeByte (modified ? 1 : 0);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return out.getMemoryBlock();
    }

    // Saved and read back through a file and through a state block: the same
    // bytes once saved again, the same MIDI, and the document's own count never
    // below the one its file gives.
    void expectRoundTrip (TempelloDocument& original, int numBlocks, bool mustPlay = true)
    {

        ScratchFolder scratch;
        const auto path = scratch.file ("roundtrip.sng").getFullPathName();
        ASSERT_TRUE (original.saveToFile (path, false));
        const auto text = juce::File (path).loadFileAsString();
        ASSERT_EQ (exportText (original), text);

        const auto model = documentbudget::sizeOf (original);
        const auto measure = documentfile::measureText (text.toRawUTF8(), text.getNumBytesAsUTF8());
        ASSERT_EQ (measure.problem, documentfile::ReadProblem::none);
        EXPECT_EQ (model.steps, measure.size.steps);
        EXPECT_EQ (model.notes, measure.size.notes);
        EXPECT_EQ (model.nodes, measure.size.nodes);
        EXPECT_GE (documentbudget::memoryNeeded (model), documentbudget::memoryNeeded (measure.size));

        TempelloDocument fromFile (false);
        ASSERT_TRUE (fromFile.loadFromFile (path));
        EXPECT_EQ (exportText (fromFile), text);

        TempelloPluginAudioProcessor processor;
        const auto block = stateBlockOf (path, true, text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (exportText (processor.document), text);
        EXPECT_EQ (processor.document.filePath, path);

        juce::MemoryBlock again;
        processor.getStateInformation (again);
        EXPECT_TRUE (again == block) << "the state block is given back as it came";

        const auto played = playOf (original, numBlocks);

        if (mustPlay)
            EXPECT_GT (played.count, 0);
        EXPECT_EQ (playOf (fromFile, numBlocks).hash, played.hash);
        EXPECT_EQ (playOf (processor.document, numBlocks).hash, played.hash);
    }

    int extraSeeds()
    {
        if (const auto* named = std::getenv ("PULSEWRIGHT_ROUNDTRIP_SEEDS"))
            return juce::jmax (0, juce::String (named).getIntValue());

        return 0;
    }

    // Removes the backups the plug-in writes with every state it hands out.
    struct BackupFolderCleaner
    {
        ~BackupFolderCleaner() { TempelloPluginAudioProcessor::getBackupFolder().deleteRecursively(); }
    };
}

//==============================================================================
TEST (RoundTrip, RandomDocumentsSaveAndPlayTheSameAfterReadingBack)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    const BackupFolderCleaner cleaner;

    for (const auto seed : { 11, 23, 37, 41, 53, 67, 79, 83 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random random (seed);
        TempelloDocument doc (false);
        buildRandomDocument (doc, random, {});
        expectRoundTrip (doc, 600);
    }

    EXPECT_TRUE (user.requests.empty()) << user.requests.front().message;
}

// A track imported from a MIDI file named in Latin-1 takes the file's name, and
// text pasted from another program comes as its bytes: names and a memo holding
// bytes that are not UTF-8. The writer spells each of them as the character the
// framework decodes it to, so the file and a state block open again, and the
// document read back then saves and opens as any other.
TEST (RoundTrip, NamesAndMemoHoldingBytesThatAreNotUtf8SaveAndOpenAgain)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    const BackupFolderCleaner cleaner;

    for (const auto& kind : badnames::kinds())
    {
        SCOPED_TRACE (kind.what);
        const juce::String foreign (juce::CharPointer_UTF8 (kind.bytes.c_str()));

        TempelloDocument doc (false);
        doc.patterns.front()->tracks.front()->name = foreign;
        doc.memo = foreign;

        ScratchFolder scratch;
        const auto path = scratch.file ("foreign.sng").getFullPathName();
        ASSERT_TRUE (doc.saveToFile (path, false));

        TempelloDocument reopened (false);
        ASSERT_TRUE (reopened.loadFromFile (path));

        TempelloPluginAudioProcessor processor;
        const auto block = stateBlockOf (path, false, exportText (doc));
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (exportText (processor.document), exportText (reopened)) << "the state block opens as the file does";

        if (kind.usable)
        {
            EXPECT_EQ (reopened.patterns.front()->tracks.front()->name.toStdString(), kind.bytes);
            EXPECT_EQ (reopened.memo.toStdString(), kind.bytes);
        }

        expectRoundTrip (reopened, 4, false);
    }

    EXPECT_TRUE (user.requests.empty()) << user.requests.front().message;
}

// Larger documents, many more of them: PULSEWRIGHT_ROUNDTRIP_SEEDS=200 runs 200.
TEST (RoundTrip, MoreRandomDocumentsWhenAskedFor)
{
    const auto count = extraSeeds();

    if (count == 0)
        GTEST_SKIP() << "set PULSEWRIGHT_ROUNDTRIP_SEEDS to run more seeds";

    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    const BackupFolderCleaner cleaner;

    for (int seed = 1000; seed < 1000 + count; ++seed)
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random random (seed);
        Shape shape;
        shape.patterns = between (random, 1, 12);
        shape.tracksPerPattern = between (random, 1, 8);
        shape.maxBeats = random.nextBool() ? 64 : 256;
        shape.maxNotesPerTrack = between (random, 0, 400);
        shape.songEntries = random.nextInt (40);

        TempelloDocument doc (false);
        buildRandomDocument (doc, random, shape);
        expectRoundTrip (doc, 2000, false);
    }
}

// Beyond the old fixed counts: more steps over all tracks (147,456 here), more
// song entries (32,768) and more patterns (4,100) than they let through.
TEST (RoundTrip, DocumentsPastTheOldFixedCountsSaveAndOpenAgain)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    const BackupFolderCleaner cleaner;
    juce::Random random (2024);

    TempelloDocument doc (false);
    Shape shape;
    shape.patterns = 2;
    shape.tracksPerPattern = 2;
    buildRandomDocument (doc, random, shape);

    // Nine tracks of the longest length, made longer by the pattern's length.
    auto& pattern = *doc.patterns.front();

    while (pattern.tracks.size() < 9)
        ASSERT_TRUE (pattern.addTrack ({}).first.isNotEmpty());

    for (auto& track : pattern.tracks)
        track->changeDivision (4);

    ASSERT_TRUE (pattern.setLength (Track::maxSteps / 4));

    // Song entries doubled through the song's own duplication.
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        for (auto& entry : doc.song->entries)
            entry.selected = true;
    }

    while (doc.song->entries.size() <= 16384)
    {
        for (auto& entry : doc.song->entries)
            entry.selected = true;

        doc.song->duplicateSelected();
    }

    // Patterns past 4,096: added one at a time, each measured against the
    // budget, would take minutes; they are put in as the reader puts them in.
    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);

        while (doc.patterns.size() <= 4096)
            doc.patterns.push_back (std::make_shared<Pattern> (doc, "Short" + juce::String ((int) doc.patterns.size())));
    }

    const auto size = documentbudget::sizeOf (doc);
    EXPECT_GT (size.steps, 131072);
    EXPECT_GT (size.songEntries, 16384);
    EXPECT_GT (size.patterns, 4096);

    expectRoundTrip (doc, 200);
    EXPECT_TRUE (user.requests.empty());
}

//==============================================================================
namespace
{
    void writeNotesEvery (Track& track, int everySteps, int firstNote)
    {
        CoreNoteEvent note;
        note.velocity = 0.75f;
        note.durationTick = 240;

        for (int s = 0; s < track.getNumSteps(); s += everySteps)
        {
            note.substepDiv = (s / everySteps) % 5 == 0 ? 3 : 1;
            track.setNoteWOApplyModulation (s, firstNote + (s / everySteps) % 12, note);
        }

        track.applyAllModulation (true);
    }

    // A copy of a pattern, as a duplicate of it goes into the document.
    bool insertCopyOf (TempelloDocument& doc, const Pattern& pattern, int index)
    {
        const std::unique_ptr<juce::XmlElement> copy (pattern.exportToXML());
        copy->setAttribute ("uuid", juce::Uuid().toString());
        copy->setAttribute ("name", "Copy " + juce::String (index));

        for (auto* track : copy->getChildIterator())
            track->setAttribute ("uuid", juce::Uuid().toString());

        return doc.insertPattern ("end", copy.get());
    }

    // Read back through a file and through a state block: the same text again.
    void expectOpensAgain (const juce::String& text)
    {
        ScratchFolder scratch;
        const auto file = scratch.file ("again.sng");
        ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));

        TempelloDocument fromFile (false);
        ASSERT_TRUE (fromFile.loadFromFile (file.getFullPathName()));
        EXPECT_TRUE (exportText (fromFile) == text);

        TempelloPluginAudioProcessor processor;
        const auto block = stateBlockOf (file.getFullPathName(), false, text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (exportText (processor.document) == text);
    }
}

// A long song of long patterns, as a user makes it: one pattern of sixteen
// tracks at 64 beats and ten steps a beat, with notes, duplicated until there
// are 64 (655,360 steps; the old counts refused 131,073).
TEST (RoundTrip, SixtyFourPatternsOfSixteenTracksAtSixtyFourBeatsAndTenStepsABeatOpen)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    const BackupFolderCleaner cleaner;
    const documentbudget::ScopedLimits nominal (documentbudget::nominalMemoryLimit);

    TempelloDocument doc (false);
    auto first = doc.patterns.front();

    while (first->tracks.size() < 16)
        ASSERT_TRUE (first->addTrack ({}).first.isNotEmpty());

    ASSERT_TRUE (first->setLength (64));
    int n = 0;

    for (auto& track : first->tracks)
    {
        ASSERT_TRUE (doc.mayGrow (documentbudget::growthOfDivision (*track, 10), "division"));
        track->changeDivision (10);
        track->clearAll (0, track->getNumSteps());
        writeNotesEvery (*track, 40, 36 + n++);
    }

    for (int p = 1; p < 64; ++p)
        ASSERT_TRUE (insertCopyOf (doc, *first, p));

    const auto size = documentbudget::sizeOf (doc);
    EXPECT_EQ (size.patterns, 64);
    EXPECT_EQ (size.tracks, 64 * 16);
    EXPECT_EQ (size.steps, 64 * 16 * 640);

    expectOpensAgain (exportText (doc));
    EXPECT_TRUE (user.requests.empty());
}

// A file written as a new user might: one pattern of sixteen tracks of 16,384
// steps (a length a track allows), with a few notes.
TEST (RoundTrip, AFileOfSixteenTracksOfTheLongestLengthOpens)
{
    const documentbudget::ScopedLimits nominal (documentbudget::nominalMemoryLimit);
    juce::String tracks;

    for (int t = 0; t < 16; ++t)
        tracks << "<Track uuid=\"t" << t << "\" size=\"16384\" subdiv=\"4\" name=\"Long " << t << "\"><Notes>"
               << "<Note Index=\"" << t << "\" NoteNo=\"" << 40 + t << "\" DurationTick=\"240\" Velocity=\"0.5\"/>"
               << "<Note Index=\"16383\" NoteNo=\"60\" DurationTick=\"120\" Velocity=\"0.8\" SubstepDiv=\"2\"/>"
               << "</Notes></Track>";

    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pulsewright xmlver=\"1\" bpm=\"120\">"
                              "<Patterns><Pattern numBeats=\"4096\" uuid=\"p\" name=\"Long\">" + tracks
                              + "</Pattern></Patterns><Songs><Song/></Songs></Pulsewright>";

    ScratchFolder scratch;
    const auto file = scratch.file ("long.sng");
    ASSERT_TRUE (file.replaceWithText (text));

    TempelloDocument doc (false);
    ASSERT_TRUE (doc.loadFromFile (file.getFullPathName()));
    ASSERT_EQ (doc.patterns.front()->tracks.size(), 16u);

    for (auto& track : doc.patterns.front()->tracks)
    {
        EXPECT_EQ (track->getNumSteps(), 16384);
        EXPECT_EQ (track->grid.numCells(), 2u);
    }

    expectOpensAgain (exportText (doc));
}

//==============================================================================
// The bound holds to the byte: a document needing exactly the limit opens, from
// a file and from a state block; one byte less of limit and it is refused, with
// the reason, and nothing changes. Program-made documents of each kind that
// fills memory or text, with small limits.
TEST (RoundTrip, DocumentsJustInsideTheBoundOpenAndJustOutsideAreRefused)
{
    using Excess = documentbudget::Verdict::Excess;
    const BackupFolderCleaner cleaner;

    struct Case { const char* what; std::function<void (TempelloDocument&)> fill; Excess excess; const char* says; };
    const Case cases[] = {
        { "long tracks", [] (TempelloDocument& doc)
          {
              auto& pattern = *doc.patterns.front();
              pattern.addTrack ({});
              pattern.addTrack ({});
              pattern.setLength (1024);
          }, Excess::memory, "of memory to open" },
        { "many notes", [] (TempelloDocument& doc)
          {
              auto& track = *doc.patterns.front()->tracks.front();
              track.setLength (256);
              writeNotesEvery (track, 1, 30);
          }, Excess::memory, "of memory to open" },
        { "many tracks", [] (TempelloDocument& doc)
          {
              while (doc.patterns.front()->tracks.size() < 100)
                  doc.patterns.front()->addTrack ({});
          }, Excess::memory, "of memory to open" },
        { "a long song", [] (TempelloDocument& doc)
          {
              std::lock_guard<RecursivePriorityMutex> lock (trackLock);
              for (int i = 0; i < 3000; ++i)
                  doc.song->entries.push_back ({ doc.patterns.front(), juce::Uuid().toString(), false, 0.0 });
              doc.song->reconstruct();
          }, Excess::memory, "of memory to open" },
        { "a long memo", [] (TempelloDocument& doc) { doc.memo = juce::String::repeatedString ("Verse & chorus.\n", 20000); },
          Excess::text, "long; the limit is" },
        { "notes by the thousand", [] (TempelloDocument& doc)
          {
              auto& track = *doc.patterns.front()->tracks.front();
              track.setLength (64);
              writeNotesEvery (track, 1, 40);
              writeNotesEvery (track, 1, 70);
          }, Excess::nodes, "elements and values" },
    };

    for (const auto& c : cases)
    {
        TempelloDocument made (true);
        c.fill (made);
        const auto text = exportText (made);
        const auto size = documentfile::measureText (text.toRawUTF8(), text.getNumBytesAsUTF8()).size;
        const auto needed = c.excess == Excess::memory ? documentbudget::memoryNeeded (size)
                          : c.excess == Excess::text   ? size.textBytes
                                                       : size.nodes;

        for (const bool inside : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (inside ? ", just inside" : ", just outside"));
            const auto limit = inside ? needed : needed - 1;
            const auto generous = (juce::int64) 1 << 40;
            const documentbudget::ScopedLimits limits (c.excess == Excess::memory ? limit : generous,
                                                       c.excess == Excess::text ? limit : generous,
                                                       c.excess == Excess::nodes ? limit : generous);
            ScriptedUser user;
            const ScopedAlertPresenter presenter (user);
            ScratchFolder scratch;
            const auto file = scratch.file ("edge.sng");
            ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));

            TempelloDocument fromFile (true);
            const auto before = exportText (fromFile);
            EXPECT_EQ (fromFile.loadFromFile (file.getFullPathName()), inside);
            EXPECT_EQ (exportText (fromFile), inside ? text : before);

            TempelloPluginAudioProcessor processor;
            const auto restoredBefore = exportText (processor.document);
            const auto block = stateBlockOf (file.getFullPathName(), false, text);
            processor.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (exportText (processor.document), inside ? text : restoredBefore);

            if (inside)
            {
                EXPECT_TRUE (user.requests.empty());
                continue;
            }

            ASSERT_EQ (user.requests.size(), 2u);
            EXPECT_TRUE (user.requests[0].message.contains (c.says)) << user.requests[0].message;
            EXPECT_TRUE (user.requests[1].message.contains ("could not be restored")) << user.requests[1].message;
            EXPECT_TRUE (user.requests[1].message.contains (c.says)) << user.requests[1].message;
        }
    }
}

//==============================================================================
// The most the editors' operations can put in a document within the bound:
// tracks added, the pattern made as long and as finely divided as the controls
// go, notes pasted and generated into every track, the pattern duplicated, each
// until it is refused. What is left saves, and opens again as it was. Small
// limits here; PULSEWRIGHT_ROUNDTRIP_BOUND_MIB=1024 runs it at the real bound.
TEST (RoundTrip, TheLargestDocumentTheEditorsCanMakeSavesAndOpensAgain)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    const BackupFolderCleaner cleaner;

    juce::int64 memory = 40 << 20;

    if (const auto* named = std::getenv ("PULSEWRIGHT_ROUNDTRIP_BOUND_MIB"))
        memory = (juce::int64) juce::jmax (1, juce::String (named).getIntValue()) << 20;

    // In the proportions of the real limits: 1 GiB, 128 MiB of text, 16 Mi nodes.
    const documentbudget::ScopedLimits limits (memory, memory / 8, memory / 64);

    TempelloDocument doc (false);
    auto pattern = doc.patterns.front();

    const auto refusals = [&user] { return user.requests.size(); };

    ASSERT_TRUE (pattern->setLength (16));

    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE (pattern->addTrack ({}).first.isNotEmpty());

    // Finer, then longer: as far as the controls go.
    for (auto& track : pattern->tracks)
        if (doc.mayGrow (documentbudget::growthOfDivision (*track, 10), "division"))
            track->changeDivision (10);

    pattern->setLength (64);

    // Notes pasted into every track as the piano roll pastes them, a row of them
    // on every step, a row higher each round, until a paste is refused.
    bool pasteRefused = false;
    {
        auto& source = *pattern->tracks.front();
        source.clearAll (0, source.getNumSteps());
        writeNotesEvery (source, 1, 20);
        source.grid.forEachCell ([] (size_t, int, NoteEvent& cell) { cell.core.selected = true; });
        const auto row = NoteClipboard::copySelected (source);

        for (int round = 0; round < 100 && ! pasteRefused; ++round)
        {
            doc.noteCopyBuffer = row;

            for (auto& entry : doc.noteCopyBuffer)
                entry.noteNumber = 20 + round;

            for (auto& track : pattern->tracks)
            {
                if (! doc.mayGrow (NoteClipboard::growthOfPaste (doc.noteCopyBuffer), "paste"))
                {
                    pasteRefused = true;
                    break;
                }

                NoteClipboard::paste (*track, doc.noteCopyBuffer, 0.0);
            }
        }
    }

    EXPECT_TRUE (pasteRefused);

    // A generated figure into each track until one is refused.
    {
        auto& generator = *doc.arpeggiatorGenerator;
        generator.insertPosition = 1;
        generator.insertBeats = -1;
        generator.clearBeforeInsertion = false;
        generator.forwardPlayheadAfterInsertion = false;

        for (auto& track : pattern->tracks)
        {
            const auto before = refusals();
            pattern->lastSelectedTrack = track->uuid;
            doc.putArpeggiatorSequence();

            if (refusals() != before)
                break;
        }
    }

    // The pattern duplicated, and tracks added, until each is refused.
    for (int p = 1; insertCopyOf (doc, *pattern, p); ++p) {}
    while (doc.patterns.back()->addTrack ({}).first.isNotEmpty()) {}

    // What is left saves (the save checks it as the reader will), and opens again.
    ScratchFolder scratch;
    const auto path = scratch.file ("largest.sng").getFullPathName();
    const auto before = refusals();
    ASSERT_TRUE (doc.saveToFile (path, false));
    EXPECT_EQ (refusals(), before);

    const auto text = juce::File (path).loadFileAsString();
    const auto size = documentfile::measureText (text.toRawUTF8(), text.getNumBytesAsUTF8()).size;
    EXPECT_LE (documentbudget::memoryNeeded (size), documentbudget::memoryLimit());
    EXPECT_GT (documentbudget::memoryNeeded (size), documentbudget::memoryLimit() / 2) << "near the bound";

    expectOpensAgain (text);
}
