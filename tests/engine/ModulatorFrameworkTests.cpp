/*
 * Exercises the shared modulator framework through the modtest helpers: the three-value intensity
 * store, the factory that turns a kind name into a modulator, the range checks behind setIntensity
 * and setIntensities, listener notice on destruction, and the seeded random table with its index
 * arithmetic. Most tests build modulators with create, which wraps
 * ModulatorFactory::createModulator in a unique_ptr so each one is deleted at scope end. Results
 * are read back through getIntensities, exportToXml or public fields. The factory tests are driven
 * by one table of expected names, types and ranges, so a new kind or alias needs a row there.
 */
#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

#include <atomic>
#include <thread>

using namespace modtest;

//==============================================================================
TEST (ModulatorIntensities, LoadReturnsTheLastStoredTriple)
{
    // A default-constructed store must read as three zeros before any store, which is also the
    // triple every freshly built modulator reports further down.
    AtomicIntensities intensities;
    EXPECT_EQ (intensities.load(), (AtomicIntensities::Values { 0.0, 0.0, 0.0 }));

    // Each load straight after a store must return exactly that store, including once the writer
    // has wrapped back to slots it used before.
    for (int i = 1; i <= 20; ++i)   // more stores than the ring has slots
    {
        intensities.store ({ i * 0.1, -i * 0.01, i * 1.0 });
        // Both sides compute i * 0.1 and the rest with the same double expressions, so exact
        // equality is fair: for i = 3 the triple is 0.3, -0.03 and 3.0.
        EXPECT_EQ (intensities.load(), (AtomicIntensities::Values { i * 0.1, -i * 0.01, i * 1.0 }));
    }
}

// One thread stores while another loads in a tight loop, and the test fails if any load returns
// values taken from two different stores.
TEST (ModulatorIntensities, ReaderNeverSeesAMixOfTwoStores)
{
    AtomicIntensities intensities ({ 0.0, 0.0, 0.0 });
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };

    // The reader loops until done is set, counting every inconsistent triple; torn is read by the
    // main thread once the reader has joined.
    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto v = intensities.load();

            // Every stored triple has the shape x, x, -x, so a whole store passes both checks
            // while a mix of two stores with different x fails at least one; the starting zeros
            // pass too, since -0.0 compares equal to 0.0.
            if (v[0] != v[1] || v[1] != -v[2])
                ++torn;
        }
    });

    // Each of the 200000 stores uses a distinct x, so any tear between neighbouring stores is
    // detectable.
    for (int i = 0; i < 200000; ++i)
    {
        const double x = i;
        intensities.store ({ x, x, -x });
    }

    // done is raised only after the last store, and join waits for the reader's final pass before
    // torn is checked.
    done = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}

//==============================================================================
struct KindRow
{
    // typeName is the name handed to the factory; id is what the modulator reports and writes
    // back, and it differs from typeName only in the alias rows.
    const char* typeName;
    const char* id;
    const char* shortName;
    const char* longName;
    ModulationType type;
    // intensityMin is the lower bound each kind accepts; the maximum, step and default are the
    // same for every kind and are checked as constants in the test below.
    double intensityMin;
    Modulator::IntensityType intensityType;
    // numIntensities is how many of the three stored values the kind uses: 1 for the Direct kinds,
    // 2 for Strum and 3 for Cycle in this table.
    int numIntensities;
};

// Apart from typeName, each alias row repeats every expected field of its current kind, so these
// checks cannot tell an alias-built modulator from one built under the current name.
static const KindRow kindTable[] = {
    { "GainVelocity",           "GainVelocity",           "Gain",      "Gain Modifier",                    ModulationType::Velocity, -1.0, Modulator::IntensityType::Direct,  1 },
    { "AccentModulator",        "AccentModulator",        "Accent",    "Accent Modifier",                  ModulationType::Velocity, -1.0, Modulator::IntensityType::Direct,  1 },
    { "TransformationVelocity", "TransformationVelocity", "Transform", "Velocity Transformation Modifier", ModulationType::Velocity, -1.0, Modulator::IntensityType::Direct,  1 },
    { "HumanizeVelocity",       "HumanizeVelocity",       "Humanize",  "Velocity Humanize Modifier",       ModulationType::Velocity,  0.0, Modulator::IntensityType::Direct,  1 },
    { "ShiftModulator",         "ShiftModulator",         "Shift",     "Shift Modifier",                   ModulationType::Timing,   -1.0, Modulator::IntensityType::Direct,  1 },
    { "SwingModulator",         "SwingModulator",         "Swing",     "Swing Modifier",                   ModulationType::Timing,   -1.0, Modulator::IntensityType::Direct,  1 },
    { "TransformationTiming",   "TransformationTiming",   "Transform", "Timing Transformation Modifier",   ModulationType::Timing,   -1.0, Modulator::IntensityType::Direct,  1 },
    { "HumanizeTiming",         "HumanizeTiming",         "Humanize",  "Timing Humanize Modifier",         ModulationType::Timing,    0.0, Modulator::IntensityType::Direct,  1 },
    { "Strum",                  "Strum",                  "Strum",     "Strumming Modifier",               ModulationType::Generic,  -1.0, Modulator::IntensityType::Derived, 2 },
    { "Cycle",                  "Cycle",                  "Cycle",     "Cycle Modifier",                   ModulationType::Generic,   0.0, Modulator::IntensityType::Derived, 3 },
    { "Gate",                   "Gate",                   "Gate",      "Gate Modifier",                    ModulationType::Generic,   0.0, Modulator::IntensityType::Direct,  1 },
    // Older names still read, and the kind then writes its current name.
    { "VolumeVelocity",           "GainVelocity",           "Gain",      "Gain Modifier",                    ModulationType::Velocity, -1.0, Modulator::IntensityType::Direct,  1 },
    { "LargeFluctuationVelocity", "TransformationVelocity", "Transform", "Velocity Transformation Modifier", ModulationType::Velocity, -1.0, Modulator::IntensityType::Direct,  1 },
    { "LargeFluctuationTiming",   "TransformationTiming",   "Transform", "Timing Transformation Modifier",   ModulationType::Timing,   -1.0, Modulator::IntensityType::Direct,  1 },
    { "Strumming",                "Strum",                  "Strum",     "Strumming Modifier",               ModulationType::Generic,  -1.0, Modulator::IntensityType::Derived, 2 },
    { "Arbitral",                 "Cycle",                  "Cycle",     "Cycle Modifier",                   ModulationType::Generic,   0.0, Modulator::IntensityType::Derived, 3 },
};

// Every kind must start unbypassed with zero intensities, default 0, maximum 1 and step 0.01, and
// its exported XML must carry its current id and its type as an integer.
TEST (ModulatorFactory, BuildsEveryKindAndAliasWithItsNamesTypeAndRange)
{
    for (const auto& row : kindTable)
    {
        SCOPED_TRACE (row.typeName);
        // No element is passed, so each modulator is built with its defaults rather than read from
        // a document.
        auto m = create (row.typeName);
        ASSERT_NE (m, nullptr);

        EXPECT_EQ (m->getModulatorID(), row.id);
        EXPECT_EQ (m->getShortName(), row.shortName);
        EXPECT_EQ (m->getLongName(), row.longName);
        EXPECT_EQ (m->getType(), row.type);
        EXPECT_EQ (m->intensityMin, row.intensityMin);
        EXPECT_EQ (m->intensityMax, 1.0);
        EXPECT_EQ (m->intensityStep, 0.01);
        EXPECT_EQ (m->intensityDefault, 0.0);
        EXPECT_EQ (m->intensityType, row.intensityType);
        EXPECT_EQ (m->numIntensities, row.numIntensities);
        EXPECT_FALSE (m->bypassed.load());
        EXPECT_EQ (m->getIntensities(), (AtomicIntensities::Values { 0.0, 0.0, 0.0 }));

        std::unique_ptr<juce::XmlElement> xml (m->exportToXml());
        ASSERT_NE (xml, nullptr);
        // The name attribute is compared with id, not typeName, so an alias such as Arbitral must
        // export as Cycle.
        EXPECT_EQ (xml->getStringAttribute ("name"), row.id);
        EXPECT_EQ (xml->getIntAttribute ("type"), (int) row.type);
    }
}

// Aliases and current names must reach the same concrete class: VolumeVelocity builds a
// GainVelocity, and the current name TransformationVelocity builds a LargeFluctuationVelocity.
TEST (ModulatorFactory, BuildsTheConcreteClassForEachName)
{
    EXPECT_NE (dynamic_cast<GainVelocity*> (create ("VolumeVelocity").get()), nullptr);
    EXPECT_NE (dynamic_cast<LargeFluctuationTiming*> (create ("LargeFluctuationTiming").get()), nullptr);
    EXPECT_NE (dynamic_cast<LargeFluctuationVelocity*> (create ("TransformationVelocity").get()), nullptr);
    EXPECT_NE (dynamic_cast<StrummingTiming*> (create ("Strumming").get()), nullptr);
    EXPECT_NE (dynamic_cast<ArbitralDrawModulator*> (create ("Arbitral").get()), nullptr);
    EXPECT_NE (dynamic_cast<ProbabilityGate*> (create ("Gate").get()), nullptr);

    auto strum = create ("Strumming");
    // With no element to read, direction starts at 2, which the strum tests treat as a downward
    // strum.
    EXPECT_EQ (static_cast<StrummingTiming*> (strum.get())->direction.load(), 2);   // a new one, not a read one
}

TEST (ModulatorFactory, UnknownNamesThrowInvalidModulatorDetected)
{
    // Matching is exact and case-sensitive: short names, lower-case forms, a leading space, an
    // empty name and the class name ProbabilityGate all count as unknown.
    for (auto name : { "strum", "", "Gain", "gate", "Shift", " Cycle", "ProbabilityGate" })
    {
        SCOPED_TRACE (name);

        try
        {
            // The result is deleted in case a modulator comes back, so a missing throw fails the
            // case without leaking; the factory throws a plain C string, and any other exception
            // type would escape this catch.
            delete ModulatorFactory::createModulator (name, nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const char* message)
        {
            EXPECT_STREQ (message, "Invalid modulator detected");
        }
    }
}

// The kind comes only from the name argument: an element naming Gate with a type attribute still
// yields a SwingModulator of type Timing.
TEST (ModulatorFactory, TheTypeAttributePlaysNoPartInTheChoice)
{
    auto xml = parse ("<Modulator name=\"Gate\" type=\"1\"/>");
    auto m = create ("SwingModulator", xml.get());
    EXPECT_EQ (m->getModulatorID(), "SwingModulator");
    EXPECT_EQ (m->getType(), ModulationType::Timing);
}

// Two modulators of the same kind built one after another must get distinct, non-empty uuids.
TEST (ModulatorFactory, EachNewModulatorHasItsOwnUuid)
{
    auto a = create ("Gate");
    auto b = create ("Gate");
    EXPECT_TRUE (a->uuid.isNotEmpty());
    EXPECT_NE (a->uuid, b->uuid);
}

//==============================================================================
TEST (ModulatorIntensityRange, SetIntensityStoresOnlyValuesInsideTheKindsRange)
{
    // expected is the full triple after one setIntensity on a fresh modulator, whose triple starts
    // as zeros.
    struct Row { const char* kind; double value; AtomicIntensities::Values expected; };

    // Both ends of the range are accepted, as the -1.0 and 1.0 rows show; values outside it leave
    // the zeros, such as 1.5 for Shift, -0.5 for HumanizeTiming whose minimum is 0, and 1.01 for
    // Gate whose maximum is 1.
    const Row rows[] = {
        { "ShiftModulator", 0.3,  { 0.3, 0.0, 0.0 } },
        { "ShiftModulator", -0.5, { -0.5, 0.0, 0.0 } },
        { "ShiftModulator", 1.5,  { 0.0, 0.0, 0.0 } },
        { "ShiftModulator", -1.0, { -1.0, 0.0, 0.0 } },
        { "ShiftModulator", 1.0,  { 1.0, 0.0, 0.0 } },
        { "HumanizeTiming", -0.5, { 0.0, 0.0, 0.0 } },
        { "HumanizeTiming", 0.0,  { 0.0, 0.0, 0.0 } },
        { "Gate",           1.01, { 0.0, 0.0, 0.0 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.kind) + " " + juce::String (row.value));
        auto m = create (row.kind);
        m->setIntensity (row.value);
        EXPECT_EQ (m->getIntensities(), row.expected);
    }
}

// A rejected value must neither clear nor clamp what is stored: after 0.4 then 1.5 the first value
// stays 0.4.
TEST (ModulatorIntensityRange, RejectedValueKeepsThePreviousIntensities)
{
    auto m = create ("ShiftModulator");
    m->setIntensity (0.4);
    m->setIntensity (1.5);
    EXPECT_EQ (m->getIntensities()[0], 0.4);

    auto strum = create ("Strum");
    strum->setIntensities ({ 0.5, 0.5, 0.0 });
    strum->setIntensity (0.25);   // writes the other two as 0
    EXPECT_EQ (strum->getIntensities(), (AtomicIntensities::Values { 0.25, 0.0, 0.0 }));
}

// setIntensities checks every value against the kind's range, and if any fails or the count is not
// three, the previous triple stays as it was.
TEST (ModulatorIntensityRange, SetIntensitiesStoresAllThreeOrNothing)
{
    auto strum = create ("Strum");
    strum->setIntensities ({ 0.2, -0.4, 0.0 });
    EXPECT_EQ (strum->getIntensities(), (AtomicIntensities::Values { 0.2, -0.4, 0.0 }));

    strum->setIntensities ({ 0.2, 1.4, 0.0 });
    // 1.4 in the second slot is over the maximum, so the valid 0.2 beside it is not stored either.
    EXPECT_EQ (strum->getIntensities(), (AtomicIntensities::Values { 0.2, -0.4, 0.0 }));

    auto cycle = create ("Cycle");
    cycle->setIntensities ({ 0.5, -0.1, 0.0 });   // below the cycle's minimum of 0
    // Cycle had no earlier store, so the rejected triple leaves its initial zeros.
    EXPECT_EQ (cycle->getIntensities(), (AtomicIntensities::Values { 0.0, 0.0, 0.0 }));

    strum->setIntensities ({ 0.1, 0.1 });   // not three values
    EXPECT_EQ (strum->getIntensities(), (AtomicIntensities::Values { 0.2, -0.4, 0.0 }));
}

//==============================================================================
namespace
{
    // Records the modulator that abandoned it and appends itself to a shared list, so a test can
    // check who was told and in what order; with removeSelf set it erases itself from the
    // modulator's listener vector inside the callback.
    struct RecordingListener : public ModulatorChangeStateListener
    {
        void modulatorStateChanged (const Modulator*, ModulationType, ModulationStateChangeType) override {}

        void modulatorAbandoned (const Modulator* m) override
        {
            abandoned = m;
            order.push_back (this);

            if (removeSelf)
            {
                // The callback receives a const pointer, so const_cast is needed to edit the
                // listeners vector of the modulator being destroyed.
                auto& list = const_cast<Modulator*> (m)->listeners;
                list.erase (std::remove (list.begin(), list.end(), this), list.end());
            }
        }

        const Modulator* abandoned = nullptr;
        bool removeSelf = false;
        // order is static so all three listeners share one record; it persists between tests, so
        // each test must clear it first.
        static std::vector<RecordingListener*> order;
    };

    std::vector<RecordingListener*> RecordingListener::order;
}

// Destroying the modulator at the end of the inner scope must call modulatorAbandoned on each
// listener in vector order; the second erases itself mid-notification, and the three-entry order
// list proves the third is still told exactly once.
TEST (ModulatorListeners, DestructionTellsEveryListenerInOrderEvenWhenOneRemovesItself)
{
    RecordingListener first, second, third;
    second.removeSelf = true;
    RecordingListener::order.clear();

    const Modulator* address = nullptr;
    {
        auto m = create ("Gate");
        // The address is kept only to compare pointers after destruction; it is never
        // dereferenced.
        address = m.get();
        m->listeners = { &first, &second, &third };
    }

    EXPECT_EQ (first.abandoned, address);
    EXPECT_EQ (second.abandoned, address);
    EXPECT_EQ (third.abandoned, address);
    EXPECT_EQ (RecordingListener::order, (std::vector<RecordingListener*> { &first, &second, &third }));
}

//==============================================================================
TEST (ModulatorRandomTable, SeedZeroGivesTheFrameworkGeneratorsSequence)
{
    // A HumanizeTiming built with its default seed of 0 already has a filled table, without any
    // call to regenerateRandomTable.
    HumanizeTiming h;
    EXPECT_FLOAT_EQ (h.randomTable[0], (float) seed0Entry0);
    EXPECT_FLOAT_EQ (h.randomTable[60], (float) seed0Entry60);
    EXPECT_FLOAT_EQ (h.randomTable[64], (float) seed0Entry64);
    EXPECT_FLOAT_EQ (h.randomTable[128], (float) seed0Entry128);
    // 4095 is the last entry of the table, so this pins the end of the sequence as well as its
    // start.
    EXPECT_FLOAT_EQ (h.randomTable[4095], 0.08351979404687881f);

    // The whole table against the documented generator: a 48-bit linear congruential
    // sequence whose upper 32 bits give each float, after 100 skipped draws.
    juce::uint64 state = 0;
    // Reproduces the generator independently: each draw multiplies state by the constant and adds
    // 11, the mask keeps 48 bits, and the top 32 of those bits are returned.
    auto next = [&state]
    {
        state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        return (juce::uint32) (state >> 16);
    };

    // The first 100 draws are discarded before the table starts, matching how the helper constants
    // were taken.
    for (int i = 0; i < 100; ++i)
        next();

    for (size_t i = 0; i < (size_t) RandomTable::size; ++i)
    {
        // Dividing the 32-bit draw by 2^32 maps it into 0 to 1; ASSERT_EQ demands bit-exact
        // floats, stricter than the FLOAT_EQ checks above, and stops at the first mismatch.
        const auto expected = (float) next() / 4294967296.0f;
        ASSERT_EQ (h.randomTable[i], expected) << "entry " << i;
        ASSERT_GE (h.randomTable[i], 0.0f);
        ASSERT_LT (h.randomTable[i], 1.0f);
    }
}

// HumanizeVelocity and ProbabilityGate must build the same seed-0 table at construction, checked
// here at entries 67 and 256.
TEST (ModulatorRandomTable, EveryKindWithATableStartsFromSeedZero)
{
    HumanizeVelocity v;
    ProbabilityGate g;
    EXPECT_FLOAT_EQ (v.randomTable[67], (float) seed0Entry67);
    EXPECT_FLOAT_EQ (g.randomTable[256], (float) seed0Entry256);
}

// Changing seed alone leaves the table as it was; regenerateRandomTable must be called to rebuild
// it from the new seed.
TEST (ModulatorRandomTable, ANewSeedRebuildsTheTable)
{
    ProbabilityGate g;
    g.seed = 5;
    g.regenerateRandomTable();
    EXPECT_FLOAT_EQ (g.randomTable[0], 0.7089014053344727f);
    EXPECT_FLOAT_EQ (g.randomTable[1], 0.1547337919473648f);
}

// Every row fits (step * 128 + seed + note) wrapped into 0 to 4095 with a non-negative result:
// step 33 and seed 7 give 4231, less 4096 is 135, and seed -4097 wraps to 4095.
TEST (ModulatorRandomTable, IndexWrapsModulo4096IncludingNegativeSums)
{
    struct Row { int step; int seed; int note; size_t expected; };

    const Row rows[] = {
        { 0, 0, 0, 0 },
        { 1, 0, 60, 188 },
        { 31, 0, 0, 3968 },
        { 32, 0, 0, 0 },            // 32 steps of 128 fill the table once
        { 33, 7, 0, 135 },
        { 0, -1, 0, 4095 },         // a negative seed from a file still lands inside
        { 0, -4097, 0, 4095 },
        { 0, 100000000, 0, 100000000 % 4096 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (RandomTable::indexFor (row.step, row.seed, row.note), row.expected)
            << row.step << " " << row.seed << " " << row.note;
}
