// A random table's entries are worked out when read instead of stored: they must be
// exactly the floats the framework's generator draws. A new seed while the real-time
// side reads the table: a reader must see one whole table or the next, never a mixture.

#include <gtest/gtest.h>

#include "engine/ModulatorBase.h"

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace
{
    // The table a seed gives, drawn the documented way.
    std::vector<float> expectedTable (int seed)
    {
        juce::Random r;
        r.setSeed (seed);
        for (int i = 0; i < 100; ++i)
            r.nextInt();

        std::vector<float> values ((size_t) RandomTable::size);
        for (auto& v : values)
            v = r.nextFloat();
        return values;
    }

    ::testing::AssertionResult holdsTable (const RandomTable& table, int seed)
    {
        const auto expected = expectedTable (seed);
        for (size_t i = 0; i < expected.size(); ++i)
            if (table[i] != expected[i])
                return ::testing::AssertionFailure() << "entry " << i << " differs from seed " << seed;
        return ::testing::AssertionSuccess();
    }
}

TEST (RandomTable, EntriesAreTheGeneratorsDrawsAfterSeedingAndDiscardingAHundred)
{
    for (int seed : { 0, 1, -1, 12345, 99999999, INT_MAX, INT_MIN })
    {
        juce::Random reference;
        reference.setSeed (seed);

        for (int i = 0; i < 100; ++i)
            reference.nextInt();

        RandomTable table;
        juce::Random generator { 77 };
        table.regenerate (generator, seed);

        for (size_t i = 0; i < (size_t) RandomTable::size; ++i)
            ASSERT_EQ (table[i], reference.nextFloat()) << "seed " << seed << ", entry " << i;

        // The generator is left where drawing the entries leaves it.
        EXPECT_EQ (generator.nextInt(), reference.nextInt()) << "seed " << seed;
    }
}

TEST (RandomTable, ReadsZeroUntilSeededThenTheSeedsTable)
{
    RandomTable table;
    EXPECT_EQ (table[0], 0.0f);
    EXPECT_EQ (table[4095], 0.0f);

    juce::Random random;
    table.regenerate (random, 7);
    EXPECT_TRUE (holdsTable (table, 7));

    // Reseeding back and forth keeps giving each seed's own table.
    table.regenerate (random, 8);
    EXPECT_TRUE (holdsTable (table, 8));
    table.regenerate (random, 7);
    EXPECT_TRUE (holdsTable (table, 7));
}

TEST (RandomTable, AReaderNeverGoesBackToAnOlderTableWhileSeedsChange)
{
    constexpr int numSeeds = 60;

    // tables[k] is what seed k + 1 gives.
    std::vector<std::vector<float>> tables;
    for (int seed = 1; seed <= numSeeds; ++seed)
        tables.push_back (expectedTable (seed));

    // Which seed's table holds this value at this entry: 0 for the unseeded zeros,
    // -1 for a value no whole table holds there, -2 when two seeds share it (no clue).
    const auto ownerOf = [&] (size_t index, float value)
    {
        if (value == 0.0f)
            return 0;

        int owner = -1;
        for (int k = 0; k < numSeeds; ++k)
            if (tables[(size_t) k][index] == value)
                owner = owner == -1 ? k + 1 : -2;
        return owner;
    };

    RandomTable table;
    juce::Random writerRandom;
    std::atomic<bool> done { false };
    std::atomic<long> reads { 0 };
    int backwards = 0, strangers = 0;

    std::thread reader ([&]
    {
        juce::Random pick (99);
        int newest = 0;

        while (! done.load())
        {
            const auto index = (size_t) pick.nextInt (RandomTable::size);
            const auto owner = ownerOf (index, table[index]);
            reads.fetch_add (1);

            if (owner == -1)
                ++strangers;
            else if (owner >= 0 && owner < newest)
                ++backwards;
            else if (owner >= 0)
                newest = owner;
        }
    });

    for (int seed = 1; seed <= numSeeds; ++seed)
    {
        table.regenerate (writerRandom, seed);
        std::this_thread::yield();
    }

    // Let the reader see the last table too.
    const auto readsBefore = reads.load();
    while (reads.load() < readsBefore + 1000)
        std::this_thread::yield();

    done = true;
    reader.join();

    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (strangers, 0);
}
