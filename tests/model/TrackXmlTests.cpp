/*
 * Tests how a Track is written to XML by exportToXML and read back by the Track constructor that
 * takes an element. The writer side checks attribute order, child elements and the order of notes.
 * The reader side checks defaults, lenient text parsing, clamping or skipping of damaged notes,
 * normalising of the modulator chain and the absence of side effects. Most tests build a track
 * with the fixture's makeTrack and makeNote, export it and construct a second Track from the
 * element against the fixture's doc. Others parse hand-written XML to reach input the writer never
 * produces.
 */
#include "TrackTestFixture.h"

#include "DocumentTestSupport.h"
#include "model/Tempello.h"

namespace
{
    // Wraps juce::parseXML, which returns null for malformed text; every literal passed here is
    // well formed.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    // Collects the IDs in chain order so a whole chain can be compared with a single EXPECT_EQ.
    std::vector<juce::String> modulatorIdsOf (const Track& t)
    {
        std::vector<juce::String> ids;
        for (auto& m : t.modulators)
            ids.push_back (m->getModulatorID());
        return ids;
    }
}

using TrackXml = TrackTest;

// makeTrack (2) exports size "8", and makeTrack (4) gives 16 steps further down.
TEST_F (TrackXml, WritesTheAttributesInOrder)
{
    auto t = makeTrack (2);
    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));

    // The check goes by index, so adding or moving an attribute in the writer means updating this
    // list of 24 names.
    const juce::StringArray expected { "uuid", "size", "subdiv", "name", "mute", "solo", "rec", "selected",
                                       "midiOutID", "midiOutChannel", "trackHeight", "viewType", "verticalZoom",
                                       "showDetailView", "numbering", "trackColour", "lockedScaleKey", "lockedScale",
                                       "foldMidiNote", "bypassVelMod", "bypassTimMod", "bypassGenMod",
                                       "rangeStart", "rangeEnd" };

    ASSERT_EQ (xml->getNumAttributes(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);

    EXPECT_EQ (xml->getTagName(), "Track");
    EXPECT_EQ (xml->getStringAttribute ("size"), "8");
    EXPECT_EQ (xml->getStringAttribute ("viewType"), "step");
    EXPECT_EQ (xml->getStringAttribute ("trackColour"), t->trackColour.toString());
    // Notes always comes first, then Modulators, which holds the default chain of 11 modulators.
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "Notes");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "Modulators");
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 11);
}

TEST_F (TrackXml, NotesAreWrittenInGridOrderWithSubNotes)
{
    auto t = makeTrack();
    // As the round trip below shows, makeNote's arguments become velocity, durationTick and
    // selected.
    auto note = makeNote (0.25f, 360, true);
    note.substepDiv = 2;
    note.ssDivMethod = true;
    note.deltaVelRelAdditive[1] = -0.5f;
    note.probability = 0.75f;
    // Notes are inserted out of grid order so the test shows the writer sorts them rather than
    // keeping insertion order.
    t->setNote (3, 70, note, false);
    t->setNote (3, 20, makeNote(), false);
    t->setNote (1, 90, makeNote(), false);

    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));
    auto* notes = xml->getChildByName ("Notes");
    ASSERT_EQ (notes->getNumChildElements(), 3);

    // The expected order is by step, then by note number within the step.
    const std::pair<int, int> order[] = { { 1, 90 }, { 3, 20 }, { 3, 70 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (notes->getChildElement (i)->getIntAttribute ("Index"), order[i].first);
        EXPECT_EQ (notes->getChildElement (i)->getIntAttribute ("NoteNo"), order[i].second);
    }

    // Child 2 is step 3, note 70, the only note with sub-note data.
    auto* n = notes->getChildElement (2);
    // Every attribute is written, even for default values such as muted=false.
    const juce::StringArray attributes { "Index", "NoteNo", "DurationTick", "Velocity", "SubstepDiv",
                                         "ssDivMethod", "selected", "muted", "Probability" };
    ASSERT_EQ (n->getNumAttributes(), attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
        EXPECT_EQ (n->getAttributeName (i), attributes[i]);

    EXPECT_EQ (n->getStringAttribute ("Velocity"), "0.25");
    EXPECT_EQ (n->getStringAttribute ("ssDivMethod"), "1");
    // A substepDiv of 2 gives two SubNote children, and the second carries deltaVelRelAdditive[1]
    // = -0.5.
    ASSERT_EQ (n->getNumChildElements(), 2);
    EXPECT_EQ (n->getChildElement (0)->getTagName(), "SubNote");
    EXPECT_DOUBLE_EQ (n->getChildElement (1)->getDoubleAttribute ("DeltaVelRelAdditive"), -0.5);
}

TEST_F (TrackXml, WithoutNotesWritesEmptyNotesThenModulators)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote(), false);
    // Passing true leaves out the note at step 0 but still writes an empty Notes element, so
    // readers always find both children.
    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (true));

    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "Notes");
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "Modulators");
}

// Sets every stored member away from its default, reads it back, and finally re-exports the result
// to show nothing was lost or added.
TEST_F (TrackXml, RoundTripKeepsEveryStoredMember)
{
    auto t = makeTrack (4, 5);
    t->name = "Keys";
    t->mute = 1;
    t->solo = 1;
    t->rec = 1;
    t->selected = true;
    t->midiOutID = "out-7";
    t->midiOutChannel = 9;
    t->trackHeight = 200;
    t->viewType = false;
    t->verticalZoom = 1.75;
    t->showDetailView = true;
    t->trackColour = juce::Colour (0xff123456);
    t->lockedScaleKey = 2;
    // Stores a copy of the manager's "Dorian" scale; the reader must find it again by name.
    t->lockedScale = std::make_unique<Scale> (*ScaleMananger::getInstance().findScale ("Dorian"));
    t->foldMidiNote = true;
    t->bypassVelMod = true;
    t->bypassGenMod = true;
    findModulator<SwingModulator> (*t)->setIntensity (0.4);
    findModulator<ArbitralDrawModulator> (*t)->bypassed = true;

    auto note = makeNote (0.3f, 500, true);
    note.substepDiv = 3;
    // Gives three deltas for a substepDiv of 3, one per sub note.
    note.deltaVelRelAdditive = { 0.1f, -0.2f, 0.3f };
    note.muted = true;
    note.probability = 0.4f;
    t->setNote (5, 61, note, false);
    t->setNote (7, 10, makeNote(), false);
    // The note at step 7, number 10, lies outside 20..100, which the checks below rely on.
    t->setNoteRange ({ 20, 100 });

    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));
    // A null pattern is enough here; the last test reads with a real pattern.
    Track r (doc, nullptr, xml.get());

    EXPECT_EQ (r.uuid, t->uuid);
    EXPECT_EQ (r.getNumSteps(), 16);
    EXPECT_EQ (r.subdiv, 4);
    EXPECT_EQ (r.name, "Keys");
    EXPECT_EQ (r.mute, 1);
    EXPECT_EQ (r.solo, 1);
    EXPECT_EQ (r.rec, 1);
    EXPECT_TRUE (r.selected);
    EXPECT_EQ (r.midiOutID, "out-7");
    EXPECT_EQ (r.midiOutChannel, 9);
    EXPECT_EQ (r.trackHeight, 200);
    EXPECT_FALSE (r.viewType);
    EXPECT_DOUBLE_EQ (r.verticalZoom, 1.75);
    EXPECT_TRUE (r.showDetailView);
    EXPECT_EQ (r.numbering, 5);
    EXPECT_EQ (r.trackColour, juce::Colour (0xff123456));
    EXPECT_EQ (r.lockedScaleKey, 2);
    ASSERT_NE (r.lockedScale, nullptr);
    EXPECT_EQ (r.lockedScale->name, "Dorian");
    EXPECT_TRUE (r.foldMidiNote);
    EXPECT_TRUE (r.bypassVelMod);
    EXPECT_FALSE (r.bypassTimMod);
    EXPECT_TRUE (r.bypassGenMod);
    EXPECT_EQ (r.getNoteRange(), (NoteRange { 20, 100 }));

    const auto& cell = r.grid[5][61];
    ASSERT_TRUE (cell.exists);
    EXPECT_FLOAT_EQ (cell.core.velocity, 0.3f);
    EXPECT_EQ (cell.core.durationTick, 500);
    EXPECT_TRUE (cell.core.selected);
    EXPECT_EQ (cell.core.substepDiv, 3);
    // makeNote leaves ssDivMethod false, and the round trip keeps it that way.
    EXPECT_FALSE (cell.core.ssDivMethod);
    EXPECT_TRUE (cell.core.muted);
    EXPECT_FLOAT_EQ (cell.core.deltaVelRelAdditive[0], 0.1f);
    EXPECT_FLOAT_EQ (cell.core.deltaVelRelAdditive[1], -0.2f);
    EXPECT_FLOAT_EQ (cell.core.deltaVelRelAdditive[2], 0.3f);
    EXPECT_FLOAT_EQ (cell.core.probability, 0.4f);

    // Outside the range: stored, not registered.
    EXPECT_TRUE (r.grid[7][10].exists);
    // Note 10 is outside the range 20..100, so it stays in the grid but is left out of
    // stepNoteSets and trackNoteSet, which therefore hold only 61.
    EXPECT_TRUE (r.stepNoteSets[7].empty());
    EXPECT_EQ (r.trackNoteSet, (std::set<int> { 61 }));

    EXPECT_DOUBLE_EQ (findModulator<SwingModulator> (r)->getIntensities()[0], 0.4);
    EXPECT_TRUE (findModulator<ArbitralDrawModulator> (r)->bypassed.load());
    // The chains are in the same fixed order, so UUIDs can be compared position by position.
    for (size_t i = 0; i < r.modulators.size(); ++i)
        EXPECT_EQ (r.modulators[i]->uuid, t->modulators[i]->uuid);

    std::unique_ptr<juce::XmlElement> again (r.exportToXML (false));
    // With false, attribute order counts too, so this also pins the writer's order after a read.
    EXPECT_TRUE (again->isEquivalentTo (xml.get(), false));
}

TEST_F (TrackXml, ReaderDefaultsForMissingAttributes)
{
    // Without a numbering attribute the reader takes doc.nextNumbering, here 6, and derives the
    // colour from it.
    doc.nextNumbering = 6;
    auto xml = parse ("<Track/>");
    Track r (doc, nullptr, xml.get());

    EXPECT_TRUE (r.uuid.isNotEmpty());
    // A missing size gives no steps; a missing uuid gets a freshly made, non-empty one.
    EXPECT_EQ (r.getNumSteps(), 0);
    EXPECT_EQ (r.subdiv, 4);
    EXPECT_EQ (r.name, "");
    EXPECT_EQ (r.mute, 0);
    EXPECT_FALSE (r.selected);
    EXPECT_EQ (r.midiOutChannel, 0);
    EXPECT_EQ (r.trackHeight, 108);
    EXPECT_TRUE (r.viewType);
    EXPECT_DOUBLE_EQ (r.verticalZoom, 1.0);
    EXPECT_EQ (r.numbering, 6);
    EXPECT_EQ (r.trackColour, GetColourCyclic (6));
    EXPECT_EQ (r.lockedScaleKey, -1);
    // With no range stored, the whole MIDI range 0..127 is used.
    EXPECT_EQ (r.getNoteRange(), (NoteRange { 0, 127 }));
    EXPECT_EQ (r.modulators.size(), 11u);
    EXPECT_TRUE (r.finalNoteEvents.empty());
    // Each rebuilt modulator has exactly one listener, the track that owns it.
    for (auto& m : r.modulators)
        EXPECT_EQ (m->listeners, (std::vector<ModulatorChangeStateListener*> { &r }));

    // An empty uuid is treated like a missing one and replaced.
    auto emptyUuid = parse ("<Track uuid=\"\" size=\"4\" subdiv=\"2\"/>");
    Track e (doc, nullptr, emptyUuid.get());
    EXPECT_TRUE (e.uuid.isNotEmpty());
    EXPECT_EQ (e.subdiv, 2);
    EXPECT_EQ (e.getNumSteps(), 4);
}

TEST_F (TrackXml, TextFormsAreReadLikeTheWriterMeantThem)
{
    // Shows how lenient the reader is with text: " 8x" still gives 8 steps, "2" is true for
    // selected, " yes" and "T" read as true, "0" and "n" as false, and "Step" is not the writer's
    // "step".
    auto xml = parse ("<Track size=\" 8x\" selected=\"2\" viewType=\"Step\" showDetailView=\" yes\" "
                      "foldMidiNote=\"T\" bypassVelMod=\"0\" bypassTimMod=\"n\" trackColour=\"ff00ff00\" "
                      "numbering=\"3\"/>");
    Track r (doc, nullptr, xml.get());

    EXPECT_EQ (r.getNumSteps(), 8);
    EXPECT_TRUE (r.selected);
    EXPECT_FALSE (r.viewType);
    EXPECT_TRUE (r.showDetailView);
    EXPECT_TRUE (r.foldMidiNote);
    EXPECT_FALSE (r.bypassVelMod);
    EXPECT_FALSE (r.bypassTimMod);
    EXPECT_EQ (r.trackColour, juce::Colour (0xff00ff00));

    auto noColour = parse ("<Track numbering=\"3\"/>");
    EXPECT_EQ (Track (doc, nullptr, noColour.get()).trackColour, GetColourCyclic (3));

    // A colour of "0" (fully transparent) counts as missing; with numbering 19 the expected colour
    // is GetColourCyclic (3).
    auto transparent = parse ("<Track numbering=\"19\" trackColour=\"0\"/>");
    EXPECT_EQ (Track (doc, nullptr, transparent.get()).trackColour, GetColourCyclic (3));

    // Only the writer's own "step" gives true; any other view type, including "pianoroll", reads
    // as false.
    auto pianoRoll = parse ("<Track viewType=\"pianoroll\"/>");
    EXPECT_FALSE (Track (doc, nullptr, pianoRoll.get()).viewType);
}

TEST_F (TrackXml, ScaleLockNeedsKnownNameAndKey)
{
    // A scale lock needs a non-negative key and a scale name the manager knows; otherwise the key
    // becomes -1 and the scale null.
    struct Case { const char* attributes; int key; const char* scale; };

    for (const auto& c : { Case { "lockedScaleKey=\"2\" lockedScale=\"Dorian\"", 2, "Dorian" },
                           Case { "lockedScaleKey=\"2\" lockedScale=\"No Such Scale\"", -1, nullptr },
                           Case { "lockedScaleKey=\"-3\" lockedScale=\"Dorian\"", -1, nullptr },
                           Case { "lockedScaleKey=\"4\"", -1, nullptr } })
    {
        auto xml = parse (juce::String ("<Track ") + c.attributes + "/>");
        Track r (doc, nullptr, xml.get());
        EXPECT_EQ (r.lockedScaleKey, c.key) << c.attributes;

        if (c.scale == nullptr)
            EXPECT_EQ (r.lockedScale, nullptr) << c.attributes;
        else
            ASSERT_NE (r.lockedScale, nullptr) << c.attributes;

        // On failure ASSERT_NE returns from the test, so this dereference is reached only with a
        // non-null scale.
        if (c.scale != nullptr)
            EXPECT_EQ (r.lockedScale->name, c.scale);
    }
}

TEST_F (TrackXml, ChainIsNormalisedToTheFixedOrder)
{
    // The tag is upper case, the modulators come out of order, one uses the name "VolumeVelocity",
    // and "Cycle" appears twice.
    auto xml = parse ("<Track size=\"4\" subdiv=\"4\"><Notes/><MODULATORS>"
                      "<Modulator name=\"Cycle\" uuid=\"cycle-uuid\" bypassed=\"1\"/>"
                      "<Modulator name=\"VolumeVelocity\" uuid=\"gain-uuid\" intensity=\"0.5\"/>"
                      "<Modulator name=\"Cycle\" uuid=\"second-cycle\"/>"
                      "</MODULATORS></Track>");
    Track r (doc, nullptr, xml.get());

    // Stored modulators fill the fixed slots. "VolumeVelocity" lands in the GainVelocity slot, and
    // the second Cycle is added at the end, giving 12 entries.
    const std::vector<juce::String> expected {
        "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
        "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
        "Strum", "Cycle", "Gate", "Cycle"
    };
    EXPECT_EQ (modulatorIdsOf (r), expected);
    // A matched slot keeps its stored UUID, intensity and bypass flag.
    EXPECT_EQ (r.modulators[0]->uuid, "gain-uuid");
    EXPECT_DOUBLE_EQ (r.modulators[0]->getIntensities()[0], 0.5);
    EXPECT_EQ (r.modulators[9]->uuid, "cycle-uuid");
    EXPECT_TRUE (r.modulators[9]->bypassed.load());
    EXPECT_EQ (r.modulators[11]->uuid, "second-cycle");
    // ShiftModulator was not in the XML, so its slot keeps a default intensity of 0.
    EXPECT_DOUBLE_EQ (r.modulators[4]->getIntensities()[0], 0.0);

    for (auto& m : r.modulators)
        EXPECT_EQ (m->listeners.size(), 1u);
}

TEST_F (TrackXml, UnknownModulatorThrows)
{
    // "strum" differs from the chain's "Strum" only in case, and it is still rejected.
    auto xml = parse ("<Track size=\"4\"><Modulators><Modulator name=\"strum\"/></Modulators></Track>");

    try
    {
        Track r (doc, nullptr, xml.get());
        FAIL() << "no exception";
    }
    catch (const char* message)
    {
        // The constructor throws a plain string literal, which is why the catch is for const
        // char*.
        EXPECT_STREQ (message, "Invalid modulator detected");
    }
}

TEST_F (TrackXml, SubNoteDeltasAreReadUpToTheDivision)
{
    // Note 0 has four SubNotes for a division of 3, note 1 has none, and note 2 has fewer than its
    // division.
    auto xml = parse ("<Track size=\"4\" subdiv=\"4\"><Notes>"
                      "<Note Index=\"0\" NoteNo=\"60\" SubstepDiv=\"3\" DurationTick=\"120\" Velocity=\"0.5\">"
                      "<SubNote DeltaVelRelAdditive=\"0.1\"/><SubNote DeltaVelRelAdditive=\"0.2\"/>"
                      "<SubNote DeltaVelRelAdditive=\"0.3\"/><SubNote DeltaVelRelAdditive=\"0.4\"/></Note>"
                      "<Note Index=\"1\" NoteNo=\"60\" SubstepDiv=\"3\"/>"
                      "<Note Index=\"2\" NoteNo=\"60\" SubstepDiv=\"3\"><SubNote DeltaVelRelAdditive=\"0.5\"/></Note>"
                      "</Notes></Track>");
    Track r (doc, nullptr, xml.get());

    const auto& a = r.grid[0][60].core.deltaVelRelAdditive;
    EXPECT_FLOAT_EQ (a[0], 0.1f);
    EXPECT_FLOAT_EQ (a[1], 0.2f);
    EXPECT_FLOAT_EQ (a[2], 0.3f);
    // The fourth SubNote lies beyond SubstepDiv and is ignored, so a[3] stays 0.
    EXPECT_FLOAT_EQ (a[3], 0.0f);

    for (float d : r.grid[1][60].core.deltaVelRelAdditive)
        EXPECT_FLOAT_EQ (d, 0.0f);

    EXPECT_FLOAT_EQ (r.grid[2][60].core.deltaVelRelAdditive[0], 0.5f);
    EXPECT_FLOAT_EQ (r.grid[2][60].core.deltaVelRelAdditive[1], 0.0f);
}

TEST_F (TrackXml, NoteReaderDefaults)
{
    // The first Note has no Index or NoteNo, so it lands at step 0, note 0.
    auto xml = parse ("<Track size=\"4\" subdiv=\"4\"><Notes><Note ssDivMethod=\"true\" selected=\"yes\"/>"
                      "<Note Index=\"1\" ssDivMethod=\"1\" muted=\"1\"/></Notes></Track>");
    Track r (doc, nullptr, xml.get());

    const auto& c = r.grid[0][0].core;
    ASSERT_TRUE (r.grid[0][0].exists);
    EXPECT_EQ (c.durationTick, 0);
    EXPECT_FLOAT_EQ (c.velocity, 0.0f);
    EXPECT_EQ (c.substepDiv, 1);
    // ssDivMethod="true" reads as false while "1" reads as true below; selected="yes" reads as
    // true.
    EXPECT_FALSE (c.ssDivMethod);
    EXPECT_TRUE (c.selected);
    EXPECT_FALSE (c.muted);
    // When Probability is missing it defaults to 1, and when SubstepDiv is missing it defaults to
    // 1.
    EXPECT_FLOAT_EQ (c.probability, 1.0f);

    EXPECT_TRUE (r.grid[1][0].core.ssDivMethod);
    EXPECT_TRUE (r.grid[1][0].core.muted);
}

TEST_F (TrackXml, DamagedNotesAreSkippedAndDivisionBroughtIntoRange)
{
    // Steps outside 0..3 and note numbers outside 0..127 are skipped, with no error.
    auto xml = parse ("<Track size=\"4\" subdiv=\"4\"><Notes>"
                      "<Note Index=\"-1\" NoteNo=\"60\"/>"
                      "<Note Index=\"4\" NoteNo=\"60\"/>"
                      "<Note Index=\"100000\" NoteNo=\"60\"/>"
                      "<Note Index=\"0\" NoteNo=\"128\"/>"
                      "<Note Index=\"0\" NoteNo=\"-5\"/>"
                      "<Note Index=\"1\" NoteNo=\"61\" SubstepDiv=\"0\" DurationTick=\"120\"/>"
                      "<Note Index=\"2\" NoteNo=\"62\" SubstepDiv=\"12\" DurationTick=\"120\">"
                      "<SubNote/><SubNote/><SubNote/><SubNote/><SubNote/><SubNote/><SubNote/><SubNote/><SubNote/>"
                      "</Note>"
                      "<Note Index=\"3\" NoteNo=\"127\"/>"
                      "</Notes></Track>");
    Track r (doc, nullptr, xml.get());

    std::vector<std::pair<int, int>> present;
    for (int s = 0; s < r.getNumSteps(); ++s)
        for (int n = 0; n < 128; ++n)
            if (r.grid[(size_t) s][(size_t) n].exists)
                present.emplace_back (s, n);

    EXPECT_EQ (present, (std::vector<std::pair<int, int>> { { 1, 61 }, { 2, 62 }, { 3, 127 } }));
    EXPECT_EQ (r.grid[1][61].core.substepDiv, 1);
    // SubstepDiv 0 is raised to 1 and 12 is lowered to 7, and the nine SubNote children do not
    // raise it.
    EXPECT_EQ (r.grid[2][62].core.substepDiv, 7);
    // One final event per sub note: 1 for note 61, 7 for note 62 and 1 for note 127.
    EXPECT_EQ (r.finalNoteEvents.size(), 1u + 7u + 1u);
}

TEST_F (TrackXml, ReadingRendersOnceAfterAllNotes)
{
    auto t = makeTrack (4);
    // A non-zero shift makes the rendered events depend on modulation, so a missing or repeated
    // render would show up.
    findModulator<ShiftModulator> (*t)->setIntensity (0.25);
    for (int s = 0; s < 16; ++s)
        t->setNoteWOApplyModulation (s, 40 + s, makeNote());
    t->applyAllModulation (true);

    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));
    Track r (doc, nullptr, xml.get());

    EXPECT_EQ (r.renderGeneration, 2u);     // one rebuild after construction
    // The read track's events must equal the source's in time, note and id, and in the same order.
    ASSERT_EQ (r.finalNoteEvents.size(), t->finalNoteEvents.size());

    auto a = t->finalNoteEvents.begin();
    for (auto b = r.finalNoteEvents.begin(); b != r.finalNoteEvents.end(); ++a, ++b)
    {
        EXPECT_DOUBLE_EQ (a->first, b->first);
        EXPECT_EQ (a->second.note, b->second.note);
        EXPECT_EQ (a->second.id, b->second.id);
    }
}

TEST_F (TrackXml, MissingNotesOrModulatorsReadAsEmpty)
{
    // Neither a Notes nor a Modulators element is present.
    auto xml = parse ("<Track size=\"4\" subdiv=\"4\"/>");
    Track r (doc, nullptr, xml.get());
    EXPECT_TRUE (r.trackNoteSet.empty());
    EXPECT_EQ (r.modulators.size(), 11u);
}

TEST_F (TrackXml, OutputDeviceIsOpenedOnlyInTheStandalone)
{
    auto xml = parse ("<Track midiOutID=\"device-1\"/>");

    // The fixture's doc records each output it is asked to open, so the test can see whether the
    // reader opened one.
    doc.plugin = true;
    Track inPlugin (doc, nullptr, xml.get());
    EXPECT_TRUE (doc.openedOutputs.empty());
    EXPECT_EQ (inPlugin.outputDevice, nullptr);

    doc.plugin = false;
    Track standalone (doc, nullptr, xml.get());
    EXPECT_EQ (doc.openedOutputs, (std::vector<juce::String> { "device-1" }));
}

TEST_F (TrackXml, ReadingNeitherTouchesNorNotifies)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote(), false);
    std::unique_ptr<juce::XmlElement> xml (t->exportToXML (false));
    // Reading must not touch the document; the fixture counts touches.
    const auto touches = doc.touches;
    Track r (doc, nullptr, xml.get());
    EXPECT_EQ (doc.touches, touches);

    // Read for a pattern of a real document: the caller places the track and
    // does both, so until then nobody hears of it.
    TempelloDocument document (true);
    auto& pattern = *document.patterns.front();
    // Delivers the messages queued while the document was built, so they are not mistaken for ones
    // caused by the read.
    doctest_support::pumpMessages();
    document.modified = false;
    doctest_support::ScopedListener listener (document);
    doctest_support::TrackFlagListener neighbour;
    pattern.tracks.front()->addListener (&neighbour);

    Track inPattern (document, &pattern, xml.get());
    // Delivers anything the read may have queued before the checks below.
    doctest_support::pumpMessages();
    EXPECT_FALSE (document.modified);
    EXPECT_TRUE (listener.received.empty());
    EXPECT_TRUE (neighbour.flags.empty());
    // neighbour is destroyed before the document's tracks, so it has to be removed first.
    pattern.tracks.front()->removeListener (&neighbour);
}
