/*
 * Checks how modulators are written to and read from XML. Each kind writes a Modulator element
 * with five common attributes followed by its own attributes in a fixed order, and the Cycle kind
 * adds three child cycles made of Step elements. A round trip through create with the exported
 * element must reproduce the uuid, intensities, bypass flag, exact text and rendered notes. The
 * remaining tests feed hand-written elements to check reading defaults, intensity range checks and
 * atoi-style integers. They also check how intervals below one and out-of-range cycle bounds are
 * turned into values the modulators can run with.
 */
#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

#include <cmath>

using namespace modtest;

namespace
{
    // Takes ownership of the element that exportToXml returns, so it is deleted when the caller
    // drops it.
    std::unique_ptr<juce::XmlElement> exported (const Modulator& m)
    {
        return std::unique_ptr<juce::XmlElement> (m.exportToXml());
    }

    // Names are gathered by attribute index, so comparing against an expected array checks their
    // order as well as their presence.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;

        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));

        return names;
    }

    // Produces single-line text without the XML header, so two elements can be compared as
    // strings, including number formatting and attribute order.
    juce::String text (const juce::XmlElement& e)
    {
        return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
}

//==============================================================================
TEST (ModulatorXml, EachKindWritesItsAttributesInFileOrder)
{
    // own lists only the kind's attributes; the five common ones are prepended below.
    struct Row { const char* kind; juce::StringArray own; };

    const Row rows[] = {
        { "ShiftModulator", {} },
        { "SwingModulator", { "interval", "applytolowintv" } },
        { "HumanizeTiming", { "seed", "noteindependent" } },
        { "TransformationTiming", { "interval", "offset", "dutyratio", "functype", "snap", "constraint" } },
        { "GainVelocity", {} },
        { "AccentModulator", { "interval", "offset", "interval2", "offset2", "abmix" } },
        { "TransformationVelocity", { "functype", "interval", "offset", "dutyratio", "constraint" } },
        { "HumanizeVelocity", { "seed" } },
        { "Strum", { "seed", "preserveend", "direction", "timingslope", "velocityslope" } },
        { "Cycle", {} },
        { "Gate", { "seed", "noteindependent" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        auto m = create (row.kind);
        auto xml = exported (*m);

        juce::StringArray expected { "name", "uuid", "type", "intensity", "bypassed" };
        expected.addArray (row.own);

        EXPECT_TRUE (xml->hasTagName ("Modulator"));
        EXPECT_EQ (attributeNames (*xml), expected);
        EXPECT_EQ (xml->getStringAttribute ("uuid"), m->uuid);
        // A new modulator is written as not bypassed, and its uuid attribute equals the
        // modulator's uuid.
        EXPECT_EQ (xml->getStringAttribute ("bypassed"), "0");
    }
}

// The text form matters here: abmix is written as "1.0" and the Strum slopes as "0.0", not as "1"
// and "0". A new Strum writes direction 2, while a Strum read without a direction gets 1.
TEST (ModulatorXml, NewModulatorsWriteTheirDefaults)
{
    auto values = [] (const char* kind)
    {
        auto xml = exported (*create (kind));
        juce::StringArray v;

        // Index 5 is the first attribute after name, uuid, type, intensity and bypassed.
        for (int i = 5; i < xml->getNumAttributes(); ++i)
            v.add (xml->getAttributeValue (i));

        return v;
    };

    EXPECT_EQ (values ("SwingModulator"), (juce::StringArray { "2", "0" }));
    EXPECT_EQ (values ("TransformationTiming"), (juce::StringArray { "16", "0", "0.5", "1", "-1", "1" }));
    EXPECT_EQ (values ("AccentModulator"), (juce::StringArray { "4", "0", "3", "0", "1.0" }));
    EXPECT_EQ (values ("TransformationVelocity"), (juce::StringArray { "1", "16", "0", "0.5", "1" }));
    EXPECT_EQ (values ("Strum"), (juce::StringArray { "0", "0", "2", "0.0", "0.0" }));
    EXPECT_EQ (values ("Gate"), (juce::StringArray { "0", "0" }));
}

// Timing, velocity and duration cycles are written in that order. Each has start, end and size
// attributes and one Step element per value. A new cycle holds 16 values.
TEST (ModulatorXml, CycleWritesThreeCyclesWithTheirSteps)
{
    ArbitralDrawModulator cycle;
    cycle.velocityCycle[1] = 0.25;
    cycle.durationEnd = 12;
    auto xml = exported (cycle);

    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "TimingCycle");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "VelocityCycle");
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "DurationCycle");

    auto* velocity = xml->getChildElement (1);
    EXPECT_EQ (attributeNames (*velocity), (juce::StringArray { "start", "end", "size" }));
    EXPECT_EQ (velocity->getIntAttribute ("size"), 16);
    EXPECT_EQ (velocity->getNumChildElements(), 16);
    EXPECT_EQ (velocity->getChildElement (1)->getTagName(), "Step");
    // The changed second value is written as a double attribute named value on the second Step.
    EXPECT_EQ (velocity->getChildElement (1)->getDoubleAttribute ("value"), 0.25);
    EXPECT_EQ (xml->getChildElement (2)->getIntAttribute ("end"), 12);
}

// Each of the 11 kinds is given settings away from the defaults a new one writes, so a field lost
// by either export or import shows up as a difference.
TEST (ModulatorXml, EveryKindSurvivesARoundTrip)
{
    std::vector<std::unique_ptr<GenericModulator>> originals;

    auto swing = std::make_unique<SwingModulator>();
    swing->interval = 4;
    swing->applyToLowerInterval = true;
    swing->setIntensity (-0.35);
    swing->bypassed = true;
    originals.push_back (std::move (swing));

    auto humanize = std::make_unique<HumanizeTiming>();
    humanize->seed = 4242;
    // The table is regenerated after the seed is set, so the original's table matches the seed
    // that will be written and read back.
    humanize->regenerateRandomTable();
    humanize->noteIndependent = true;
    humanize->setIntensity (0.8);
    originals.push_back (std::move (humanize));

    auto lft = std::make_unique<LargeFluctuationTiming>();
    lft->functionType = 4;
    lft->interval = 24;
    lft->offset = 3;
    lft->snap = 2;
    lft->constraint = 3;
    lft->dutyRatio = 0.3f;
    lft->setIntensity (0.61);
    originals.push_back (std::move (lft));

    auto accent = std::make_unique<AccentModulator>();
    accent->intervalA = 6;
    accent->offsetA = 1;
    accent->intervalB = 5;
    accent->offsetB = 2;
    accent->abMix = 0.3;
    accent->setIntensity (0.5);
    originals.push_back (std::move (accent));

    auto lfv = std::make_unique<LargeFluctuationVelocity>();
    lfv->functionType = 6;
    lfv->interval = 7;
    lfv->offset = 2;
    lfv->constraint = 2;
    lfv->dutyRatio = 0.125f;
    originals.push_back (std::move (lfv));

    auto hv = std::make_unique<HumanizeVelocity>();
    hv->seed = 99999999;
    hv->regenerateRandomTable();
    originals.push_back (std::move (hv));

    auto strum = std::make_unique<StrummingTiming>();
    strum->seed = 17;
    strum->preserveNoteEnd = true;
    strum->direction = 3;
    strum->timingSlope = -0.45;
    strum->velocitySlope = 0.7;
    // updateIntensities is called after the slopes change, so getIntensities on the original
    // matches the intensities a reader mirrors from the slopes.
    strum->updateIntensities();
    originals.push_back (std::move (strum));

    auto cycle = std::make_unique<ArbitralDrawModulator>();
    cycle->velocityCycle[2] = 0.75;
    cycle->timingCycle[5] = -0.3;
    cycle->durationCycle[0] = 1.0;
    cycle->timingEnd = 6;
    cycle->durationStart = 2;
    cycle->durationEnd = 16;
    // Likewise for the Cycle, whose intensities are compared with those the reader derives after
    // reading the cycles.
    cycle->updateIntensity();
    originals.push_back (std::move (cycle));

    auto gate = std::make_unique<ProbabilityGate>();
    gate->seed = 31;
    gate->regenerateRandomTable();
    gate->noteIndependent = true;
    gate->setIntensity (0.4);
    originals.push_back (std::move (gate));

    auto shift = std::make_unique<ShiftModulator>();
    shift->setIntensity (0.3);
    originals.push_back (std::move (shift));

    auto gain = std::make_unique<GainVelocity>();
    gain->setIntensity (-0.2);
    originals.push_back (std::move (gain));

    for (auto& original : originals)
    {
        SCOPED_TRACE (original->getModulatorID());
        auto xml = exported (*original);
        // The kind is chosen by the name attribute, and the same element supplies the settings.
        auto copy = create (xml->getStringAttribute ("name"), xml.get());

        EXPECT_EQ (copy->uuid, original->uuid);
        EXPECT_EQ (copy->getIntensities(), original->getIntensities());
        EXPECT_EQ (copy->bypassed.load(), original->bypassed.load());
        // Exporting the copy must reproduce the original's text exactly.
        EXPECT_EQ (text (*exported (*copy)), text (*xml));

        // The copy renders every note exactly like the original.
        auto notes = chord ({ 48, 55, 60 });
        original->prepareForModulation();
        copy->prepareForModulation();

        // Forty steps at 4 per beat run past a full period of every interval set above, the
        // largest being 24.
        for (int step = 0; step < 40; ++step)
        {
            for (int note : notes.unmutedNotes)
            {
                const auto a = run (*original, step, 4, note, 0.55f, 300, &notes);
                const auto b = run (*copy, step, 4, note, 0.55f, 300, &notes);
                // ASSERT stops at the first mismatch, so a broken kind reports one failure rather
                // than hundreds.
                ASSERT_EQ (a.shift, b.shift);
                ASSERT_EQ (a.velocity, b.velocity);
                ASSERT_EQ (a.length, b.length);
                ASSERT_EQ (a.mute, b.mute);
            }
        }
    }
}

//==============================================================================
TEST (ModulatorXml, CommonPartReadsUuidIntensityAndBypass)
{
    // The text "1" for bypassed reads as true, and uuid and intensity are taken as written.
    auto withUuid = parse ("<Modulator name=\"ShiftModulator\" uuid=\"abc-123\" intensity=\"-0.25\" bypassed=\"1\"/>");
    auto m = create ("ShiftModulator", withUuid.get());
    EXPECT_EQ (m->uuid, "abc-123");
    EXPECT_EQ (m->getIntensities()[0], -0.25);
    EXPECT_TRUE (m->bypassed.load());

    // Without a uuid a new one is made, distinct from the one above. A missing intensity and a
    // missing bypass read as 0 and false.
    auto bare = parse ("<Modulator name=\"ShiftModulator\"/>");
    auto fresh = create ("ShiftModulator", bare.get());
    EXPECT_TRUE (fresh->uuid.isNotEmpty());
    EXPECT_NE (fresh->uuid, "abc-123");
    EXPECT_EQ (fresh->getIntensities()[0], 0.0);
    EXPECT_FALSE (fresh->bypassed.load());

    // Reading an element without a uuid into an existing modulator gives it a new one.
    const auto before = m->uuid;
    m->importFromXml (bare.get());
    EXPECT_NE (m->uuid, before);
    EXPECT_EQ (m->getIntensities()[0], 0.0);     // a missing intensity reads as 0
    EXPECT_FALSE (m->bypassed.load());
}

// An intensity outside the kind's range is ignored rather than clamped, so the value held before
// reading survives. For example, 2.5 leaves a new ShiftModulator at 0 and an existing one at 0.4.
// Ranges differ by kind: -0.5 is accepted by ShiftModulator but not by HumanizeTiming, and 1 is
// accepted by Gate. Non-numeric text also ends at 0. A missing intensity, by contrast, reads as 0
// rather than keeping the old value.
TEST (ModulatorXml, AnIntensityOutsideTheRangeLeavesTheCurrentOne)
{
    struct Row { const char* kind; const char* intensity; double expected; };

    const Row rows[] = {
        { "ShiftModulator", "2.5", 0.0 },
        { "HumanizeTiming", "-0.5", 0.0 },
        { "ShiftModulator", "-0.5", -0.5 },
        { "Gate", "1", 1.0 },
        { "GainVelocity", "not a number", 0.0 },
    };

    for (const auto& row : rows)
    {
        auto xml = parse (juce::String ("<Modulator intensity=\"") + row.intensity + "\"/>");
        EXPECT_EQ (create (row.kind, xml.get())->getIntensities()[0], row.expected) << row.kind << " " << row.intensity;
    }

    auto m = create ("ShiftModulator");
    m->setIntensity (0.4);
    auto tooLarge = parse ("<Modulator intensity=\"2.5\"/>");
    m->importFromXml (tooLarge.get());
    EXPECT_EQ (m->getIntensities()[0], 0.4);
}

// Each missing attribute overwrites the current value with a fixed reading default rather than
// leaving it. For the wave kinds that means interval 16, offset 0, function type 1, snap -1,
// constraint 1 and duty 0.5. For accents it means offset 0, second interval 3 and mix 1.0. The
// random kinds get seed 0 and false flags.
TEST (ModulatorXml, MissingKindAttributesTakeTheirReadingDefaults)
{
    auto bare = parse ("<Modulator/>");

    auto lft = std::make_unique<LargeFluctuationTiming>();
    lft->interval = 40;
    lft->offset = 5;
    lft->functionType = 3;
    lft->snap = 2;
    lft->constraint = 4;
    lft->dutyRatio = 0.1f;
    lft->importFromXml (bare.get());
    EXPECT_EQ (lft->interval.load(), 16);
    EXPECT_EQ (lft->offset.load(), 0);
    EXPECT_EQ (lft->functionType.load(), 1);
    EXPECT_EQ (lft->snap.load(), -1);
    EXPECT_EQ (lft->constraint.load(), 1);
    EXPECT_EQ (lft->dutyRatio.load(), 0.5f);

    // Constructing the wave velocity kind from an element yields the same defaults that
    // importFromXml gives.
    LargeFluctuationVelocity lfv (bare.get());
    EXPECT_EQ (lfv.interval.load(), 16);
    EXPECT_EQ (lfv.functionType.load(), 1);
    EXPECT_EQ (lfv.constraint.load(), 1);
    EXPECT_EQ (lfv.dutyRatio.load(), 0.5f);

    AccentModulator accent;
    accent.offsetA = 2;
    accent.intervalB = 8;
    accent.abMix = 0.2;
    accent.importFromXml (bare.get());
    EXPECT_EQ (accent.offsetA.load(), 0);
    EXPECT_EQ (accent.intervalB.load(), 3);
    EXPECT_EQ (accent.abMix.load(), 1.0);

    SwingModulator swing;
    swing.applyToLowerInterval = true;
    swing.importFromXml (bare.get());
    EXPECT_FALSE (swing.applyToLowerInterval.load());

    HumanizeTiming ht;
    ht.seed = 12;
    ht.noteIndependent = true;
    ht.importFromXml (bare.get());
    EXPECT_EQ (ht.seed.load(), 0);
    EXPECT_FALSE (ht.noteIndependent.load());
    // Reading seed 0 also rebuilds the table, so its first entry equals the seed-0 entry that the
    // humanize velocity test reads for pitch 0 at step 0.
    EXPECT_FLOAT_EQ (ht.randomTable[0], (float) seed0Entry0);

    ProbabilityGate gate;
    gate.noteIndependent = true;
    gate.keepZeroVelocityNote = true;
    gate.importFromXml (bare.get());
    EXPECT_FALSE (gate.noteIndependent.load());
    EXPECT_TRUE (gate.keepZeroVelocityNote.load());     // not part of the file
}

// Two reading rules apply to the Strum. A missing direction gives 1, even though a new Strum
// writes 2. Missing slopes keep their current values, which are then mirrored into the first two
// intensities, with the third set to 0.
TEST (ModulatorXml, StrumReadsUpwardByDefaultAndKeepsSlopesThatAreMissing)
{
    StrummingTiming strum;
    strum.timingSlope = 0.3;
    strum.velocitySlope = -0.6;
    auto bare = parse ("<Modulator/>");
    strum.importFromXml (bare.get());

    EXPECT_EQ (strum.direction.load(), 1);     // a new Strum strums down, a read one up
    EXPECT_EQ (strum.timingSlope.load(), 0.3);
    EXPECT_EQ (strum.velocitySlope.load(), -0.6);
    EXPECT_EQ (strum.getIntensities(), (AtomicIntensities::Values { 0.3, -0.6, 0.0 }));
    EXPECT_FALSE (strum.preserveNoteEnd.load());
}

// Slopes are stored as read even when they are out of range, but then nothing is mirrored. A
// timing slope of 1.5 keeps even the in-range velocity slope of 0.5 out of the intensities. The
// earlier 0.1 and 0.2 are gone and the intensities end as {0.4, 0, 0}.
TEST (ModulatorXml, StrumSlopesOutsideTheRangeAreStoredButNotMirrored)
{
    StrummingTiming strum;
    strum.setIntensities ({ 0.1, 0.2, 0.0 });

    // The common part has already stored {intensity, 0, 0} when the slopes are mirrored.
    auto xml = parse ("<Modulator intensity=\"0.4\" timingslope=\"1.5\" velocityslope=\"0.5\"/>");
    strum.importFromXml (xml.get());

    EXPECT_EQ (strum.timingSlope.load(), 1.5);
    EXPECT_EQ (strum.velocitySlope.load(), 0.5);
    EXPECT_EQ (strum.getIntensities(), (AtomicIntensities::Values { 0.4, 0.0, 0.0 }));
}

// readInt parses in atoi style. Leading blanks are skipped and a sign is accepted. Digits stop at
// the first other character, so "9abc" gives 9. Text without digits, and an empty value, give 0
// rather than the default. Values beyond the int range saturate at INT_MAX and INT_MIN. Only a
// missing attribute yields the default, 42 here.
TEST (ModulatorXml, IntegersReadLikeAtoi)
{
    struct Row { const char* text; int expected; };

    for (const auto& row : { Row { "12", 12 }, Row { "  7", 7 }, Row { "-3", -3 }, Row { "+5", 5 },
                             Row { "9abc", 9 }, Row { "abc", 0 }, Row { "", 0 },
                             Row { "99999999999", 2147483647 }, Row { "-99999999999", -2147483647 - 1 } })
    {
        auto xml = parse (juce::String ("<Modulator seed=\"") + row.text + "\"/>");
        EXPECT_EQ (ModulatorXml::readInt (*xml, "seed", 42), row.expected) << "'" << row.text << "'";
    }

    auto bare = parse ("<Modulator/>");
    EXPECT_EQ (ModulatorXml::readInt (*bare, "seed", 42), 42);
}

//==============================================================================
TEST (ModulatorXmlFaults, IntervalsBelowOneStepReadAsOne)
{
    // Readers turn any interval below 1 into 1. For swing this includes missing and non-numeric
    // values, while Accent's missing second interval reads its default of 3. Each row must then
    // render 16 steps with finite shifts and velocities within 0 to 1. The second interval column
    // is checked only for Accent.
    struct Row { const char* kind; const char* xml; int interval; int secondInterval; };

    const Row rows[] = {
        { "SwingModulator", "<Modulator interval=\"0\"/>", 1, 0 },
        { "SwingModulator", "<Modulator interval=\"-4\" applytolowintv=\"1\"/>", 1, 0 },
        { "SwingModulator", "<Modulator/>", 1, 0 },
        { "SwingModulator", "<Modulator interval=\"none\"/>", 1, 0 },
        { "AccentModulator", "<Modulator interval=\"0\" interval2=\"-2\" abmix=\"0.5\"/>", 1, 1 },
        { "AccentModulator", "<Modulator/>", 1, 3 },
        { "TransformationTiming", "<Modulator interval=\"0\"/>", 1, 0 },
        { "TransformationTiming", "<Modulator interval=\"-16\" functype=\"4\"/>", 1, 0 },
        { "TransformationVelocity", "<Modulator interval=\"0\" functype=\"5\"/>", 1, 0 },
        { "TransformationVelocity", "<Modulator interval=\"-1\" functype=\"2\"/>", 1, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.kind) + " " + row.xml);
        auto xml = parse (row.xml);
        auto m = create (row.kind, xml.get());
        // Full intensity makes the interval take effect on shift and velocity in the runs below.
        m->setIntensity (1.0);

        if (auto* s = dynamic_cast<SwingModulator*> (m.get()))
            EXPECT_EQ (s->interval.load(), row.interval);

        if (auto* a = dynamic_cast<AccentModulator*> (m.get()))
        {
            EXPECT_EQ (a->intervalA.load(), row.interval);
            EXPECT_EQ (a->intervalB.load(), row.secondInterval);
        }

        if (auto* t = dynamic_cast<LargeFluctuationTiming*> (m.get()))
            EXPECT_EQ (t->interval.load(), row.interval);

        if (auto* v = dynamic_cast<LargeFluctuationVelocity*> (m.get()))
            EXPECT_EQ (v->interval.load(), row.interval);

        for (int step = 0; step < 16; ++step)
        {
            const auto r = run (*m, step, 4, 60, 0.5f);
            EXPECT_TRUE (std::isfinite (r.shift)) << step;
            EXPECT_TRUE (std::isfinite (r.velocity)) << step;
            EXPECT_GE (r.velocity, 0.0f);
            EXPECT_LE (r.velocity, 1.0f);
        }
    }

    // A swing of one step delays every odd step by a third of a step.
    auto xml = parse ("<Modulator interval=\"0\" intensity=\"1\"/>");
    auto swing = create ("SwingModulator", xml.get());
    EXPECT_NEAR (run (*swing, 3, 4).shift, 1.0 / 3.0, 1e-12);
    EXPECT_EQ (run (*swing, 2, 4).shift, 0.0);
}

// Setting the fields directly skips the reader's clamp. Here the only requirement is finite shift
// and velocity over 8 steps, not any particular value.
TEST (ModulatorXmlFaults, IntervalsStoredDirectlyBelowOneDoNotDivideByZero)
{
    SwingModulator swing;
    swing.interval = 0;
    swing.applyToLowerInterval = true;
    swing.setIntensity (1.0);

    AccentModulator accent;
    accent.intervalA = 0;
    accent.intervalB = -3;
    accent.setIntensity (1.0);

    LargeFluctuationTiming lft;
    lft.interval = 0;
    lft.setIntensity (1.0);

    LargeFluctuationVelocity lfv;
    lfv.interval = -2;
    lfv.setIntensity (1.0);

    for (GenericModulator* m : std::initializer_list<GenericModulator*> { &swing, &accent, &lft, &lfv })
    {
        for (int step = 0; step < 8; ++step)
        {
            const auto r = run (*m, step, 4);
            EXPECT_TRUE (std::isfinite (r.shift));
            EXPECT_TRUE (std::isfinite (r.velocity));
        }
    }
}

// Cycle bounds are repaired on reading to a non-empty range inside the values. An empty or
// reversed range keeps the start and sets end to start + 1, so 3,3 becomes 3,4 and 5,2 becomes
// 5,6. End is limited to the size, so 40 becomes 16. Start is raised to 0 or lowered to size - 1,
// so 20,30 becomes 15,16. A size of 0 or less gives one value, and a size of 2000000000 gives 16.
// A missing start and end read as 0 and 8.
TEST (ModulatorXmlFaults, CycleRangesAreReadAsTheNearestUsableRange)
{
    struct Row { const char* cycleXml; int size, start, end; };

    const Row rows[] = {
        { "<VelocityCycle start=\"0\" end=\"4\" size=\"4\"><Step value=\"0.5\"/><Step/><Step/><Step/></VelocityCycle>", 4, 0, 4 },
        { "<VelocityCycle start=\"3\" end=\"3\" size=\"16\"/>", 16, 3, 4 },                   // empty range
        { "<VelocityCycle start=\"5\" end=\"2\" size=\"16\"/>", 16, 5, 6 },                   // reversed
        { "<VelocityCycle start=\"0\" end=\"40\" size=\"16\"/>", 16, 0, 16 },                 // end past the values
        { "<VelocityCycle start=\"-2\" end=\"4\" size=\"16\"/>", 16, 0, 4 },
        { "<VelocityCycle start=\"20\" end=\"30\" size=\"16\"/>", 16, 15, 16 },
        { "<VelocityCycle start=\"0\" end=\"1\" size=\"0\"/>", 1, 0, 1 },                     // no values
        { "<VelocityCycle start=\"0\" end=\"8\" size=\"-5\"/>", 1, 0, 1 },
        { "<VelocityCycle start=\"0\" end=\"8\" size=\"2000000000\"/>", 16, 0, 8 },           // absurd size
        { "<VelocityCycle size=\"12\"/>", 12, 0, 8 },                                         // start and end kept
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.cycleXml);
        // Timing and duration cycles are supplied in full, so only the velocity cycle is read from
        // the row's text.
        auto xml = parse (juce::String ("<Modulator name=\"Cycle\">") + row.cycleXml
                          + "<TimingCycle start=\"0\" end=\"8\" size=\"16\"/><DurationCycle start=\"0\" end=\"8\" size=\"16\"/></Modulator>");
        ArbitralDrawModulator cycle (xml.get());

        EXPECT_EQ ((int) cycle.velocityCycle.size(), row.size);
        EXPECT_EQ (cycle.velocityStart, row.start);
        EXPECT_EQ (cycle.velocityEnd, row.end);

        // Forty steps go well past every repaired end in the table, so runs beyond the range are
        // covered too.
        for (int step = 0; step < 40; ++step)
        {
            const auto r = run (cycle, step, 4, 60, 0.5f);
            EXPECT_TRUE (std::isfinite (r.velocity));
            EXPECT_TRUE (std::isfinite (r.shift));
        }
    }
}

// A cycle missing from the element is reset to a new one (16 zeros, start 0, end 8) instead of
// keeping what was there. The cycle that is present is taken with its own size of 2. Its steps act
// as factors 1 + value, so 0.4 becomes 0.6 at step 0 and 0.2 at step 1.
TEST (ModulatorXmlFaults, AMissingCycleReadsAsANewOne)
{
    ArbitralDrawModulator cycle;
    cycle.timingCycle.assign (4, 0.9);
    cycle.timingStart = 1;
    cycle.timingEnd = 3;

    auto xml = parse ("<Modulator name=\"Cycle\"><VelocityCycle start=\"0\" end=\"2\" size=\"2\"><Step value=\"0.5\"/><Step value=\"-0.5\"/></VelocityCycle></Modulator>");
    cycle.importFromXml (xml.get());

    EXPECT_EQ (cycle.timingCycle, std::vector<double> (16, 0.0));
    EXPECT_EQ (cycle.timingStart, 0);
    EXPECT_EQ (cycle.timingEnd, 8);
    EXPECT_EQ (cycle.durationCycle, std::vector<double> (16, 0.0));
    EXPECT_EQ (cycle.velocityCycle, (std::vector<double> { 0.5, -0.5 }));
    EXPECT_EQ (cycle.getIntensities(), (AtomicIntensities::Values { 0.5, 0.0, 0.0 }));

    EXPECT_FLOAT_EQ (run (cycle, 0, 4, 60, 0.4f).velocity, 0.6f);
    EXPECT_FLOAT_EQ (run (cycle, 1, 4, 60, 0.4f).velocity, 0.2f);
    EXPECT_EQ (run (cycle, 1, 4).shift, 0.0);
}

// A Step without a value reads as 0, and steps missing from the end are filled with 0 up to the
// size, 4 here. A cycle with no Step elements reads as 16 zeros.
TEST (ModulatorXmlFaults, MissingStepValuesReadAsZero)
{
    auto xml = parse ("<Modulator name=\"Cycle\">"
                      "<TimingCycle start=\"0\" end=\"4\" size=\"4\"><Step value=\"0.5\"/><Step/></TimingCycle>"
                      "<VelocityCycle start=\"0\" end=\"8\" size=\"16\"/>"
                      "<DurationCycle start=\"0\" end=\"8\" size=\"16\"/></Modulator>");
    ArbitralDrawModulator cycle (xml.get());

    EXPECT_EQ (cycle.timingCycle, (std::vector<double> { 0.5, 0.0, 0.0, 0.0 }));
    EXPECT_EQ (cycle.velocityCycle, std::vector<double> (16, 0.0));
}
