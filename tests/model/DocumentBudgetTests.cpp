// The document budget: the costs its estimate is made of, measured against the
// structures they stand for; the document's own count against the count its
// reader makes of the file it saves; the limits and the words of a refusal; and
// every edit that makes a document larger, refused past the bound.

#include "common/TestSupport.h"
#include "DocumentFileTestSupport.h"

#include "engine/Generator.h"
#include "engine/Modulator.h"
#include "engine/modulators/GenericModulators.h"
#include "model/DocumentBudget.h"
#include "model/DocumentFileFormat.h"
#include "model/NoteClipboard.h"
#include "model/XmlTextWriter.h"

#include <malloc.h>

using namespace docfiletest;

namespace
{
    DocumentSize measuredFile (const TempelloDocument& doc)
    {
        juce::MemoryOutputStream out;
        doc.exportAsXML (out);
        const auto measure = documentfile::measureText (out.getData(), out.getDataSize());
        EXPECT_EQ (measure.problem, documentfile::ReadProblem::none);
        return measure.size;
    }

    // A document whose every number is written at its widest and whose strings
    // need escaping: two patterns, a song entry, a track with every attribute at
    // its widest and notes at their widest, a cycle of other lengths.
    void fillWidestDocument (TempelloDocument& doc)
    {
        const auto widestDouble = -1.2345678901234567e-300;
        const auto widestInt = std::numeric_limits<int>::min();

        doc.bpm = widestDouble;
        doc.shiftPpq = -0.000012345678901234567;
        doc.mainWindowWidth = widestInt;
        doc.mainWindowHeight = widestInt;
        doc.memo = juce::String::fromUTF8 ("\"quoted\" & <tagged>\r\n\xe2\x99\xab \xf0\x9f\x8e\xb9 tab\there");

        auto& pattern = *doc.patterns.front();
        pattern.setName (juce::String::fromUTF8 ("Intro \"\xc3\xa9t\xc3\xa9\" <1>"));
        pattern.numBeats = widestInt;

        auto& track = *pattern.tracks.front();
        track.setLength (Track::maxSteps / 4);
        track.clearAll (0, track.getNumSteps());
        track.subdiv = widestInt;
        track.name = juce::String::fromUTF8 ("Kick & \"snare\" \xe2\x99\xa9");
        track.mute = widestInt;
        track.solo = widestInt;
        track.rec = widestInt;
        track.midiOutID = "<device id='7'>";
        track.midiOutChannel = widestInt;
        track.trackHeight = widestInt;
        track.viewType = false;
        track.verticalZoom = widestDouble;
        track.numbering = widestInt;
        track.trackColour = juce::Colour (0xfedcba98);
        track.lockedScaleKey = widestInt;
        track.noteRange.store ({ widestInt, widestInt });

        // A float's exponent has two digits: its widest spelling is the fixed one.
        const auto widestFloat = -0.0000123456789f;
        CoreNoteEvent note;
        note.velocity = widestFloat;
        note.durationTick = widestInt;
        note.probability = widestFloat;
        note.substepDiv = 7;

        for (auto& delta : note.deltaVelRelAdditive)
            delta = widestFloat;

        track.setNote (Track::maxSteps - 1, 127, note, false);
        track.setNote (10000, 100, note, false);

        for (auto& modulator : track.modulators)
        {
            modulator->setIntensity (-0.000012345678901234);
            modulator->uuid = "\"" + modulator->uuid + "&";
        }

        if (auto* cycle = dynamic_cast<ArbitralDrawModulator*> (track.modulators[9].get()))
        {
            cycle->velocityCycle.assign (40, -0.000012345678901234);
            cycle->timingCycle.assign (3, 1.0e300);
        }

        auto second = std::make_shared<Pattern> (doc, juce::String ("Second"));
        second->numBeats = widestInt;
        doc.patterns.push_back (second);
        doc.song->entries.push_back ({ second, "<instance>", true, 0.0 });
    }

    long long heapInUse()
    {
        const auto info = mallinfo2();
        return (long long) info.uordblks + (long long) info.hblkhd;
    }

    bool heapIsMeasurable()
    {
       #if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return false;
       #else
        // A sanitizer's allocator answers with nothing.
        const auto before = heapInUse();
        auto* block = std::malloc (1 << 16);
        const auto after = heapInUse();
        std::free (block);
        return after - before >= (1 << 16);
       #endif
    }

    // The heap a thing takes, per item, made `count` times and kept.
    template <typename Make>
    long long heapPerItem (int count, Make&& make)
    {
        const auto before = heapInUse();
        auto kept = make (count);
        const auto after = heapInUse();
        return (after - before) / count;
    }
}

//==============================================================================
// What the document counts in itself is what the reader counts in the file it
// saves: the same things, the same nodes, and never less text.
TEST (DocumentBudget, DocumentCountsWhatItsSavedFileDeclares)
{
    struct Case { const char* what; std::function<void (TempelloDocument&)> fill; };
    const Case cases[] = {
        { "a new document", [] (TempelloDocument&) {} },
        { "a rich document", [] (TempelloDocument& doc) { fillRichDocument (doc); } },
        { "every number at its widest, strings to escape", [] (TempelloDocument& doc) { fillWidestDocument (doc); } },
        { "empty patterns and a pattern without tracks", [] (TempelloDocument& doc)
          {
              auto empty = std::make_shared<Pattern> (doc, juce::String());
              doc.patterns.push_back (empty);
              doc.memo = "   ";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempelloDocument doc (true);
        c.fill (doc);

        const auto model = documentbudget::sizeOf (doc);
        const auto file = measuredFile (doc);

        EXPECT_EQ (model.patterns, file.patterns);
        EXPECT_EQ (model.tracks, file.tracks);
        EXPECT_EQ (model.modulators, file.modulators);
        EXPECT_EQ (model.steps, file.steps);
        EXPECT_EQ (model.notes, file.notes);
        EXPECT_EQ (model.subNotes, file.subNotes);
        EXPECT_EQ (model.songEntries, file.songEntries);
        EXPECT_EQ (model.nodes, file.nodes);
        EXPECT_EQ (model.parsedAtOnceNodes, file.parsedAtOnceNodes);

        // The text reckoned with every value at its widest: never less than the
        // file, and not far above it (a track's modulators, most of its own text,
        // are reckoned a few kilobytes wider than their defaults are written).
        EXPECT_GE (model.textBytes, file.textBytes);
        EXPECT_LE (model.textBytes, file.textBytes * 3 / 2 + 4096 * model.tracks);
        EXPECT_GE (model.parsedAtOnceBytes, file.parsedAtOnceBytes);
        EXPECT_GE (documentbudget::memoryNeeded (model), documentbudget::memoryNeeded (file));
    }
}

// Every element kind at its widest is exactly what the document reckons for
// it: an attribute added to a writer without the count knowing of it
// shows here. A modulator's values are reckoned at their widest whatever they
// hold; they are compared on their own, only for never being more than reckoned.
TEST (DocumentBudget, WidestElementsAreReckonedAlmostExactly)
{
    TempelloDocument doc (true);
    fillWidestDocument (doc);

    juce::int64 modulatorsWritten = 0, modulatorsReckoned = 0;

    for (const auto& pattern : doc.patterns)
    {
        for (const auto& track : pattern->tracks)
        {
            for (const auto& modulator : track->modulators)
            {
                // Written where a chain writes it, five levels down, against an
                // empty element written there ("\r\n", ten spaces, "<X/>").
                const auto writtenAtDepth = [] (const juce::XmlElement& element)
                {
                    juce::MemoryOutputStream out;
                    {
                        XmlTextWriter writer (out);

                        for (int level = 0; level < 5; ++level)
                            writer.startElement ("L");

                        writer.writeElement (element);

                        for (int level = 0; level < 5; ++level)
                            writer.endElement();

                        writer.finish();
                    }
                    return (juce::int64) out.getDataSize();
                };

                const std::unique_ptr<juce::XmlElement> element (modulator->exportToXml());
                const auto written = writtenAtDepth (*element) - writtenAtDepth (juce::XmlElement ("X")) + 16;
                const auto reckoned = documentbudget::sizeOfModulator (*modulator).textBytes;
                EXPECT_GE (reckoned, written) << modulator->getModulatorID();
                modulatorsWritten += written;
                modulatorsReckoned += reckoned;
            }
        }
    }

    const auto model = documentbudget::sizeOf (doc);
    const auto file = measuredFile (doc);

    EXPECT_EQ (model.textBytes - modulatorsReckoned, file.textBytes - modulatorsWritten);
}

//==============================================================================
// The costs written next to the estimate, against the heap the structures take
// today. Each cost must cover what is measured, without being so far above it
// that the estimate stops meaning anything.
TEST (DocumentBudget, CostsCoverWhatTheStructuresTakeWithoutOverstatingIt)
{
    if (! heapIsMeasurable())
        GTEST_SKIP() << "the heap can not be measured in this build";

    TempelloDocument doc (true);
    auto pattern = doc.patterns.front();

    const auto expectCovered = [] (const char* what, long long measured, juce::int64 cost)
    {
        SCOPED_TRACE (what);
        EXPECT_GE (cost, measured) << "measured " << measured << " bytes";
        EXPECT_LE (cost, measured * 8 / 5 + 16) << "measured " << measured << " bytes";
    };

    expectCovered ("pattern", heapPerItem (200, [&] (int n)
    {
        std::vector<std::shared_ptr<Pattern>> made;
        for (int i = 0; i < n; ++i)
            made.push_back (std::make_shared<Pattern> (doc, "Pattern" + juce::String (i)));
        return made;
    }), documentbudget::cost::pattern);

    // A track with its eleven modulators and no steps, against the track's and
    // the modulators' costs together.
    const auto trackWithChain = heapPerItem (100, [&] (int n)
    {
        std::vector<std::shared_ptr<Track>> made;
        for (int i = 0; i < n; ++i)
            made.push_back (std::make_shared<Track> (doc, pattern.get(), 0, 4, 1, "Track" + juce::String (i), i));
        return made;
    });
    expectCovered ("track with its chain", trackWithChain, documentbudget::cost::track + 11 * documentbudget::cost::modulator);

    long long modulators = 0;

    for (auto* kind : { "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity", "ShiftModulator",
                        "SwingModulator", "TransformationTiming", "HumanizeTiming", "Strum", "Cycle", "Gate" })
        modulators += heapPerItem (100, [&] (int n)
        {
            std::vector<std::unique_ptr<GenericModulator>> made;
            for (int i = 0; i < n; ++i)
                made.emplace_back (ModulatorFactory::createModulator (kind, nullptr));
            return made;
        });

    expectCovered ("modulator, on average", modulators / 11, documentbudget::cost::modulator);

    std::vector<std::shared_ptr<Track>> longTracks;
    const auto steps = heapPerItem (8 * Track::maxSteps, [&] (int)
    {
        for (int i = 0; i < 8; ++i)
            longTracks.push_back (std::make_shared<Track> (doc, pattern.get(), Track::maxSteps / 4, 4, 1, "Long", i));
        return 0;
    }) - trackWithChain / Track::maxSteps;
    expectCovered ("step", steps, documentbudget::cost::step);

    // Notes: one, two and three a step, each played as one sub-note, rendered.
    auto& track = *longTracks.front();
    CoreNoteEvent note;
    note.velocity = 0.5f;
    note.durationTick = 120;

    for (int perStep = 1; perStep <= 3; ++perStep)
    {
        const auto perNote = heapPerItem (Track::maxSteps, [&] (int n)
        {
            for (int s = 0; s < n; ++s)
                track.setNoteWOApplyModulation (s, 40 + perStep, note);

            track.applyAllModulation (true);
            return 0;
        });

        expectCovered ("note with its one sub-note", perNote, documentbudget::cost::note + documentbudget::cost::subNote);
    }

    // Six more sub-notes for every note of one track.
    auto& divided = *longTracks[1];
    note.substepDiv = 1;

    for (int s = 0; s < Track::maxSteps; ++s)
        divided.setNoteWOApplyModulation (s, 60, note);

    divided.applyAllModulation (true);

    const auto subNotes = heapPerItem (6 * Track::maxSteps, [&] (int)
    {
        note.substepDiv = 7;

        for (int s = 0; s < Track::maxSteps; ++s)
            divided.setNoteWOApplyModulation (s, 60, note);

        divided.applyAllModulation (true);
        return 0;
    });
    expectCovered ("sub-note", subNotes, documentbudget::cost::subNote);

    expectCovered ("song entry", heapPerItem (2000, [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            doc.song->entries.push_back ({ pattern, juce::Uuid().toString(), false, 0.0 });

        doc.song->reconstruct();
        return 0;
    }), documentbudget::cost::songEntry);

    // A saved document parsed into the framework's tree, per node.
    TempelloDocument rich (true);
    fillRichDocument (rich);
    auto& bass = *rich.patterns.front()->tracks.back();
    bass.setLength (64);

    for (int s = 0; s < bass.getNumSteps(); ++s)
        bass.setNote (s, 50, note, false);

    const auto text = exportText (rich);
    const auto nodes = measuredFile (rich).nodes;
    const auto treeBytes = heapPerItem (1, [&] (int) { return juce::XmlDocument (text).getDocumentElement(); });
    expectCovered ("parsed node", treeBytes / nodes, documentbudget::cost::parsedNode);
}

//==============================================================================
TEST (DocumentBudget, LimitIsTheNominalOrAQuarterOfTheMachinesMemory)
{
    const auto machine = (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() << 20;
    EXPECT_EQ (documentbudget::memoryLimit(), std::min (documentbudget::nominalMemoryLimit, machine / 4));
    EXPECT_EQ (documentbudget::nominalMemoryLimit, (juce::int64) 1 << 30);
    EXPECT_EQ (documentbudget::textLimit(), (juce::int64) 128 << 20);

    {
        const documentbudget::ScopedLimits limits (1000, 2000, 3000);
        EXPECT_EQ (documentbudget::memoryLimit(), 1000);
        EXPECT_EQ (documentbudget::textLimit(), 2000);
        EXPECT_EQ (documentbudget::nodeLimit(), 3000);
    }

    EXPECT_EQ (documentbudget::textLimit(), documentbudget::nominalTextLimit);
}

TEST (DocumentBudget, RefusalSaysWhatIsTooLargeAndByHowMuch)
{
    using Excess = documentbudget::Verdict::Excess;
    const auto gib = (juce::int64) 1 << 30, mib = (juce::int64) 1 << 20;

    struct Case { Excess excess; juce::int64 needed, limit; bool atLeast, wouldNeed; const char* says; };
    const Case cases[] = {
        { Excess::memory, gib * 32 / 10, gib, false, false,
          "The sequence needs about 3.2 GB of memory to open; the limit on this machine is 1 GB." },
        { Excess::memory, gib * 12 / 10, gib, false, true,
          "The sequence would need about 1.2 GB of memory to open; the limit on this machine is 1 GB." },
        // Just over: never the same figure twice.
        { Excess::memory, gib + mib, gib, false, false,
          "The sequence needs about 1.001 GB of memory to open; the limit on this machine is 1 GB." },
        { Excess::memory, 700 * mib, 512 * mib, false, false,
          "The sequence needs about 700 MB of memory to open; the limit on this machine is 512 MB." },
        { Excess::text, 300 * mib, 128 * mib, false, false, "The sequence's file is about 300 MB long; the limit is 128 MB." },
        { Excess::text, 128 * mib + 1, 128 * mib, true, false, "The sequence's file is more than 128 MB long; the limit is 128 MB." },
        { Excess::nodes, 17500000, 16777216, false, true,
          "The sequence's file would hold about 17.5 million elements and values; the limit is 16.8 million." },
    };

    for (const auto& c : cases)
    {
        documentbudget::Verdict verdict;
        verdict.excess = c.excess;
        verdict.needed = c.needed;
        verdict.limit = c.limit;
        verdict.atLeast = c.atLeast;
        EXPECT_EQ (verdict.describe (c.wouldNeed), juce::String (c.says));
    }

    EXPECT_EQ (documentbudget::formatBytes (12 << 10), "12 KB");
    EXPECT_EQ (documentbudget::formatBytes (100), "100 bytes");
}

//==============================================================================
// Every edit of the model that makes a document larger asks first: past the
// bound it is refused with a message and changes nothing; with room it goes
// ahead.
TEST (DocumentBudget, EditsThatWouldCrossTheBoundAreRefusedAndChangeNothing)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);

    struct Case
    {
        const char* what;
        std::function<void (TempelloDocument&)> prepare;
        std::function<bool (TempelloDocument&)> edit;      // whether it went ahead
        const char* refusal;
    };

    const auto selectAllOf = [] (Track& track)
    {
        track.grid.forEachCell ([] (size_t, int, NoteEvent& cell) { cell.core.selected = true; });
    };

    const auto manyNotes = [] (TempelloDocument& doc)
    {
        auto& track = *doc.patterns.front()->tracks.front();
        track.setLength (64);
        CoreNoteEvent note;
        note.velocity = 0.5f;
        note.durationTick = 60;

        for (int s = 0; s < track.getNumSteps(); ++s)
            for (int n = 40; n < 48; ++n)
                track.setNoteWOApplyModulation (s, n, note);

        track.applyAllModulation (true);
    };

    const Case cases[] = {
        { "a longer pattern", manyNotes,
          [] (TempelloDocument& doc) { return doc.patterns.front()->setLength (256); },
          "The pattern can not be made 256 beats long." },
        { "a new track", {},
          [] (TempelloDocument& doc) { return doc.patterns.front()->addTrack ({}).first.isNotEmpty(); },
          "No track can be added." },
        { "a copy of a pattern", manyNotes,
          [] (TempelloDocument& doc)
          {
              const std::unique_ptr<juce::XmlElement> copy (doc.patterns.front()->exportToXML());
              copy->setAttribute ("uuid", "copy");
              return doc.insertPattern ("end", copy.get());
          },
          "The pattern can not be added." },
        { "copies of song entries", [] (TempelloDocument& doc)
          {
              for (int i = 0; i < 64; ++i)
                  doc.song->entries.push_back ({ doc.patterns.front(), juce::Uuid().toString(), true, 0.0 });
          },
          [] (TempelloDocument& doc)
          {
              const auto before = doc.song->entries.size();
              doc.song->duplicateSelected();
              return doc.song->entries.size() != before;
          },
          "The selected song entries can not be duplicated." },
        { "notes repeated", [selectAllOf] (TempelloDocument& doc)
          {
              // Notes in the first half of the track, repeated into the second.
              auto& track = *doc.patterns.front()->tracks.front();
              track.setLength (128);
              track.clearAll (0, track.getNumSteps());
              CoreNoteEvent note;
              note.velocity = 0.5f;
              note.durationTick = 60;

              for (int s = 0; s < track.getNumSteps() / 2; ++s)
                  for (int n = 40; n < 48; ++n)
                      track.setNoteWOApplyModulation (s, n, note);

              track.applyAllModulation (true);
              selectAllOf (track);
          },
          [] (TempelloDocument& doc)
          {
              auto& track = *doc.patterns.front()->tracks.front();
              const auto before = track.grid.numCells();
              track.repeatSelected();
              return track.grid.numCells() != before;
          },
          "The notes can not be copied." },
        { "notes copied by a drag", [manyNotes, selectAllOf] (TempelloDocument& doc)
          {
              manyNotes (doc);
              selectAllOf (*doc.patterns.front()->tracks.front());
          },
          [] (TempelloDocument& doc)
          {
              auto& track = *doc.patterns.front()->tracks.front();
              const auto before = track.grid.numCells();
              track.moveSelected (0, 12, true);
              return track.grid.numCells() != before;
          },
          "The notes can not be copied." },
        { "a generated figure", [] (TempelloDocument& doc)
          {
              auto pattern = doc.patterns.front();
              pattern->lastSelectedTrack = pattern->tracks.front()->uuid;
              pattern->tracks.front()->setLength (64);
              auto& generator = *doc.arpeggiatorGenerator;
              generator.insertPosition = 1;
              generator.insertBeats = -1;
              generator.forwardPlayheadAfterInsertion = false;
          },
          [] (TempelloDocument& doc)
          {
              const auto before = doc.actionManager.getNumActions();
              doc.putArpeggiatorSequence();
              return doc.actionManager.getNumActions() != before;
          },
          "The generated notes can not be written." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (const bool room : { false, true })
        {
            TempelloDocument doc (true);

            if (c.prepare)
                c.prepare (doc);

            // Just what the document takes now, or plenty.
            const auto now = documentbudget::memoryNeeded (documentbudget::sizeOf (doc));
            const documentbudget::ScopedLimits limits (room ? now + (64 << 20) : now + 16);

            const auto before = exportText (doc);
            const auto actions = doc.actionManager.getNumActions();
            user.requests.clear();

            const bool wentAhead = c.edit (doc);
            EXPECT_EQ (wentAhead, room);

            if (room)
            {
                EXPECT_TRUE (user.requests.empty());
                EXPECT_NE (exportText (doc), before);
                continue;
            }

            EXPECT_EQ (exportText (doc), before);
            EXPECT_EQ (doc.actionManager.getNumActions(), actions);
            ASSERT_EQ (user.requests.size(), 1u);
            EXPECT_TRUE (user.requests.front().message.startsWith (c.refusal)) << user.requests.front().message;
            EXPECT_TRUE (user.requests.front().message.contains ("The sequence would need about")) << user.requests.front().message;
            EXPECT_TRUE (user.requests.front().message.contains ("Nothing was changed.")) << user.requests.front().message;
        }
    }
}

// An edit that adds nothing goes ahead even in a document already past the
// bound (one opened on a machine with more memory).
TEST (DocumentBudget, EditsThatAddNothingAreNeverRefused)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    TempelloDocument doc (true);
    doc.patterns.front()->tracks.front()->setLength (64);

    const documentbudget::ScopedLimits limits (1000);
    EXPECT_TRUE (doc.patterns.front()->setLength (4));
    EXPECT_TRUE (doc.mayGrow ({}, "Nothing."));
    EXPECT_TRUE (user.requests.empty());
    EXPECT_FALSE (doc.patterns.front()->setLength (8));
    EXPECT_EQ (user.requests.size(), 1u);
}

// A save never writes a file its own reader would refuse: past the bound it
// says so, and the document stays as it was, modified.
TEST (DocumentBudget, SaveOfADocumentPastTheBoundWritesNothingAndKeepsItModified)
{
    ScriptedUser user;
    const ScopedAlertPresenter presenter (user);
    ScratchFolder scratch;
    const auto path = scratch.file ("big.sng").getFullPathName();

    TempelloDocument doc (true);
    fillRichDocument (doc);
    doc.modified = true;
    const auto needed = documentbudget::memoryNeeded (measuredFile (doc));

    {
        const documentbudget::ScopedLimits limits (needed - 1);
        EXPECT_FALSE (doc.saveToFile (path, false));
        EXPECT_FALSE (doc.saveToFile (path, true));
    }

    EXPECT_FALSE (juce::File (path).exists());
    EXPECT_TRUE (doc.modified);
    EXPECT_TRUE (doc.filePath.isEmpty());
    ASSERT_EQ (user.requests.size(), 1u) << "a backup fails without a word";
    EXPECT_TRUE (user.requests.front().message.contains ("The sequence would need about")) << user.requests.front().message;
    EXPECT_TRUE (user.requests.front().message.contains ("Remove some patterns, tracks or notes")) << user.requests.front().message;

    // Right at the bound it is written, and reads back.
    const documentbudget::ScopedLimits limits (needed);
    EXPECT_TRUE (doc.saveToFile (path, false));
    TempelloDocument copy (true);
    EXPECT_TRUE (copy.loadFromFile (path));
}
