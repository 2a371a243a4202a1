// The MIDI a busy document plays, block after block, in pattern and in song
// mode, reduced to one hash. The expected values were taken from the engine as
// it played before the note grid, the pending-event list and the per-block
// work were rebuilt for size; any change in what is played, when, or in which
// order changes the hash.

#include "engine/EngineTestSupport.h"

#include "common/MidiOutputHash.h"

#include "engine/Modulator.h"

#include <cstdint>
#include <map>
#include <stdexcept>

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::DrivenMessage;
using testsupport::fakeOutput;

namespace
{
    // Returns the first modulator in the track's chain whose dynamic type is Kind or derives from
    // it. A chain without that kind throws std::runtime_error, so the test fails outright instead
    // of hashing a document whose settings were silently skipped.
    template <typename Kind>
    Kind& kind (Track& track)
    {
        for (auto& m : track.modulators)
            if (auto* k = dynamic_cast<Kind*> (m.get()))
                return *k;

        throw std::runtime_error ("modulator kind missing from the chain");
    }

    // Every modulator of the chain at work, with settings that differ from track
    // to track. Like the benchmarks' heavy document, but kept apart from it on
    // purpose: the hashes below hold only while this document stays as it is,
    // and the benchmarks' document is free to change.
    void activateModulators (Track& track, juce::Random& random)
    {
        // Draws a value in [low, high), rounds it to two decimals and keeps it at 0.01 or more.
        // For example, low 0.05, high 0.15 and a draw of 0.04 give 0.054, which rounds to 0.05.
        // Each call takes one draw from random, so adding, removing or reordering any call below
        // shifts every later value and changes the hashes.
        auto amount = [&random] (double low, double high)
        {
            return std::max (0.01, std::round ((low + (high - low) * random.nextDouble()) * 100.0) / 100.0);
        };

        // The calls below run in a fixed order, and each one consumes draws from the shared
        // random. That order is part of what the expected hashes hold.
        kind<GainVelocity> (track).setIntensity (amount (0.1, 0.3));
        kind<AccentModulator> (track).setIntensity (amount (0.3, 0.6));
        kind<LargeFluctuationVelocity> (track).setIntensity (amount (0.2, 0.5));

        auto& humanizeVelocity = kind<HumanizeVelocity> (track);
        // The seed is stored before the table is regenerated. The same store-then-regenerate order
        // is used for each seeded modulator here.
        humanizeVelocity.seed.store (random.nextInt (100000000));
        humanizeVelocity.regenerateRandomTable();
        humanizeVelocity.setIntensity (amount (0.2, 0.4));

        kind<ShiftModulator> (track).setIntensity (amount (0.05, 0.15));
        kind<SwingModulator> (track).setIntensity (amount (0.2, 0.4));
        kind<LargeFluctuationTiming> (track).setIntensity (amount (0.1, 0.3));

        auto& humanizeTiming = kind<HumanizeTiming> (track);
        humanizeTiming.seed.store (random.nextInt (100000000));
        humanizeTiming.regenerateRandomTable();
        humanizeTiming.setIntensity (amount (0.3, 0.6));

        auto& strum = kind<StrummingTiming> (track);
        strum.timingSlope.store (amount (0.2, 0.4));
        strum.velocitySlope.store (-amount (0.1, 0.3));
        // Gives a direction from 1 to 4.
        strum.direction.store (1 + random.nextInt (4));
        // Called after both slopes and the direction are stored.
        strum.updateIntensities();

        auto& cycle = kind<ArbitralDrawModulator> (track);
        // These are fixed patterns and take no random draws. Velocity repeats -0.3, 0.0, 0.3;
        // timing repeats 0.0, 0.2; duration repeats 0.0, 0.1, 0.2, 0.3.
        for (size_t i = 0; i < cycle.velocityCycle.size(); ++i)
        {
            cycle.velocityCycle[i] = (double) (i % 3) * 0.3 - 0.3;
            cycle.timingCycle[i] = (double) (i % 2) * 0.2;
            cycle.durationCycle[i] = (double) (i % 4) * 0.1;
        }
        // Called once, after every cycle entry is written.
        cycle.updateIntensity();

        auto& gate = kind<ProbabilityGate> (track);
        gate.seed.store (random.nextInt (100000000));
        gate.regenerateRandomTable();
        gate.setIntensity (amount (0.05, 0.15));

        // Clears the bypass on every modulator in the chain, including any kind not set above.
        for (auto& m : track.modulators)
            m->bypassed.store (false);
    }

    // Writes 0 to 3 notes on each step at pitches 30 to 89. Velocities run from 0.3 to 0.9 and
    // durations from 30 to 929 ticks. About one note in five gets 2 to 7 sub-steps, about one in
    // four a probability from 0.2 to 0.8, and about one in twelve is muted. Modulation is applied
    // later, by applyAllModulation in fill.
    void writeNotes (Track& track, juce::Random& random)
    {
        for (int step = 0; step < track.getNumSteps(); ++step)
        {
            const int notesHere = random.nextInt (4);

            for (int i = 0; i < notesHere; ++i)
            {
                CoreNoteEvent event;
                event.velocity = 0.3f + 0.6f * random.nextFloat();
                event.durationTick = 30 + random.nextInt (900);

                if (random.nextInt (5) == 0)
                {
                    event.substepDiv = 2 + random.nextInt (6);
                    event.ssDivMethod = random.nextBool();

                    for (int s = 0; s < event.substepDiv; ++s)
                        event.deltaVelRelAdditive[(size_t) s] = 0.1f - 0.05f * (float) s;
                }

                event.probability = random.nextInt (4) == 0 ? 0.2f + 0.6f * random.nextFloat() : 1.0f;
                event.muted = random.nextInt (12) == 0;
                track.setNoteWOApplyModulation (step, 30 + random.nextInt (60), event);
            }
        }
    }

    // Three patterns of different lengths (one track with a narrow note range,
    // one muted, half of them on a second output), and a song that plays them in
    // an uneven order.
    std::vector<std::shared_ptr<Pattern>> fill (TempelloDocument& doc)
    {
        // A fixed seed makes every run build the same document, which the expected hashes depend
        // on.
        juce::Random random (987654321);
        const int beats[] = { 4, 6, 3 };
        std::vector<std::shared_ptr<Pattern>> patterns;

        for (int p = 0; p < 3; ++p)
        {
            auto pattern = std::make_shared<Pattern> (doc, "P" + juce::String (p));
            pattern->numBeats = beats[p];

            for (int t = 0; t < 4; ++t)
            {
                // Each track's length in beats matches its pattern. The fifth argument cycles
                // through 1 to 3 across tracks and patterns.
                auto track = std::make_shared<Track> (doc, pattern.get(), beats[p], 4, 1 + (t + p) % 3,
                                                      "T" + juce::String (t), t);
                // Alternates tracks between two fake outputs.
                track->outputDevice = fakeOutput ((t + p) % 2);
                // Gives each of the twelve tracks its own seed, 1000 + 17·p + t. For example, p =
                // 2 and t = 1 give 1035.
                track->random.setSeed (1000 + 17 * p + t);
                activateModulators (*track, random);
                writeNotes (*track, random);

                if (p == 0 && t == 3)
                    track->setNoteRange ({ 40, 70 });

                if (p == 2 && t == 1)
                    track->mute = 1;

                // Runs after notes, note range and mute are all set, so modulation sees the
                // finished track.
                track->applyAllModulation (true);
                pattern->tracks.push_back (std::move (track));
            }

            patterns.push_back (std::move (pattern));
        }

        // The document's patterns, selection and song are replaced under trackLock.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.bpm.store (120.0);
        doc.patterns = patterns;
        doc.selectedPattern = patterns.front();
        doc.song->entries.clear();

        // The song plays patterns 0, 1, 1, 2, 0, 2. reconstruct lays the entries end to end: 4 + 6
        // + 6 + 3 + 4 + 3 = 26 beats per loop.
        for (int i : { 0, 1, 1, 2, 0, 2 })
            doc.song->entries.push_back ({ patterns[(size_t) i], "e" + juce::String (i), false, 0.0 });

        doc.song->loop.store (true);
        doc.song->reconstruct();
        return patterns;
    }

    using Hasher = testsupport::MidiOutputHash;

    // Plays the document for a stretch with everything that changes how blocks
    // follow each other: tempo changes, pattern switches, small drifts either
    // way (continued, not jumped) and real jumps.
    Hasher play (TempelloDocument& doc, const std::vector<std::shared_ptr<Pattern>>& patterns, int blockSize, int numBlocks)
    {
        Hasher hasher;
        BlockDriver driver (doc, blockSize);
        // Messages are not stored. Each one is folded into the hasher as it arrives.
        driver.keepMessages = false;
        driver.onMessage = [&hasher] (const DrivenMessage& m) { hasher.add (m); };
        driver.play();

        for (int b = 0; b < numBlocks; ++b)
        {
            // This schedule repeats every 997 blocks: three passes in 3000 blocks, about twelve in
            // 12000. Changes land at fixed block numbers, so they hit the same musical positions
            // on every run.
            switch (b % 997)
            {
                case 150: doc.bpm.exchange (97.0); break;
                case 300: doc.addToPosition (0.00004); break;
                case 420: doc.addToPosition (-0.00007); break;
                case 555: doc.bpm.exchange (143.5); break;
                case 700: doc.addToPosition (1.37); break;
                case 850: doc.bpm.exchange (120.0); break;
                default: break;
            }

            // Fires at blocks 400, 1013, 1626 and so on. The index is (b / 613 + 1) mod 3, so b =
            // 400 selects pattern 1, 1013 selects pattern 2, and 1626 selects pattern 0.
            if (b % 613 == 400)
            {
                std::lock_guard<RecursivePriorityMutex> lock (trackLock);
                doc.selectedPattern = patterns[(size_t) ((b / 613 + 1) % (int) patterns.size())];
            }

            driver.runBlock();
        }

        return hasher;
    }
}

namespace
{
    // expected is the hash and expectedMessages the message count for one block size and run
    // length.
    struct Case { int blockSize; int numBlocks; std::uint64_t expected; int expectedMessages; };

    void expectSameMidi (bool patternMode, const Case& c)
    {
        TempelloDocument doc (false);
        auto patterns = fill (doc);
        // The mode is set after fill, so both modes play the same document.
        doc.patternMode = patternMode;

        const auto result = play (doc, patterns, c.blockSize, c.numBlocks);
        // The count is checked apart from the hash, so a failure shows whether messages were added
        // or lost rather than only altered. The hex print gives the value actually produced.
        EXPECT_EQ (result.count, c.expectedMessages) << "block " << c.blockSize;
        EXPECT_EQ (result.hash, c.expected) << "block " << c.blockSize << std::hex << ": 0x" << result.hash;
    }
}

TEST (PlaybackOutput, PatternModePlaysTheSameMidiBlockAfterBlock)
{
    // The two cases run 480 × 3000 = 1,440,000 and 64 × 12000 = 768,000 samples, so their counts
    // differ.
    const Case cases[] = {
        { 480, 3000, 0xdf07e77069fe75a0ull, 3194 },
        { 64, 12000, 0xe0147fe4fddf251eull, 1526 },
    };

    for (const auto& c : cases)
        expectSameMidi (true, c);
}

TEST (PlaybackOutput, SongModePlaysTheSameMidiBlockAfterBlock)
{
    const Case cases[] = {
        { 480, 3000, 0x7fb63ad3098cebabull, 3384 },
        { 64, 12000, 0x67b9de735f976444ull, 1695 },
    };

    for (const auto& c : cases)
        expectSameMidi (false, c);
}

namespace
{
    // Many patterns of which few hold notes: lengths that differ (one of none),
    // two patterns that share a uuid, mostly empty tracks, and a song over a
    // handful of them. Blocks have to leave the silent part of the document
    // behind without changing a note of what plays.
    std::vector<std::shared_ptr<Pattern>> fillScaled (TempelloDocument& doc)
    {
        // This uses a seed of its own, apart from fill's.
        juce::Random random (192837465);
        const int beats[] = { 4, 3, 6, 5, 2 };
        std::vector<std::shared_ptr<Pattern>> patterns;

        // Builds 160 patterns whose lengths cycle through 4, 3, 6, 5, 2 beats, with three tracks
        // each.
        for (int p = 0; p < 160; ++p)
        {
            auto pattern = std::make_shared<Pattern> (doc, "S" + juce::String (p));
            pattern->numBeats = beats[p % 5];

            for (int t = 0; t < 3; ++t)
            {
                auto track = std::make_shared<Track> (doc, pattern.get(), pattern->numBeats, 4, 1 + (t + p) % 4,
                                                      "T" + juce::String (t), t);
                track->outputDevice = fakeOutput ((t + p) % 2);
                track->random.setSeed (5000 + 7 * p + t);

                // Only patterns 0, 9, …, 153 (18 of them) get notes, and only on tracks 0 and 2.
                // Every other track stays empty.
                if (p % 9 == 0 && t != 1)
                {
                    activateModulators (*track, random);
                    writeNotes (*track, random);
                    track->applyAllModulation (true);
                }

                pattern->tracks.push_back (std::move (track));
            }

            patterns.push_back (std::move (pattern));
        }

        // Pattern 77 holds no notes, and now it also has no length.
        patterns[77]->numBeats = 0;
        // Pattern 117 holds notes, as does 36, and both appear in the song and in playScaled's
        // selection list. Both now carry the same uuid.
        patterns[117]->uuid = patterns[36]->uuid;

        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.bpm.store (120.0);
        doc.patterns = patterns;
        doc.selectedPattern = patterns.front();
        doc.song->entries.clear();

        // Of these entries, 5 and 3 are silent. The rest hold notes. The lengths add up to 4 + 4 +
        // 5 + 6 + 6 + 5 + 3 + 4 + 2 = 39 beats.
        for (int i : { 0, 5, 18, 117, 27, 3, 36, 90, 144 })
            doc.song->entries.push_back ({ patterns[(size_t) i], "e" + juce::String (i), false, 0.0 });

        doc.song->loop.store (true);
        doc.song->reconstruct();
        return patterns;
    }

    // Switches among patterns far apart in the list, lengthens a pattern that is
    // not playing, and adds and removes patterns while the blocks run.
    Hasher playScaled (TempelloDocument& doc, const std::vector<std::shared_ptr<Pattern>>& patterns, int blockSize,
                       int numBlocks)
    {
        Hasher hasher;
        BlockDriver driver (doc, blockSize);
        driver.keepMessages = false;
        driver.onMessage = [&hasher] (const DrivenMessage& m) { hasher.add (m); };
        driver.play();

        // At blocks where b mod 389 is 200, entry (b / 389) mod 8 is selected. So block 200
        // selects pattern 0, and block 589 selects pattern 36.
        const size_t playing[] = { 0, 36, 117, 144, 9, 90, 153, 18 };
        // This pattern is not in doc.patterns until the insert at numBlocks / 2. Its notes come
        // from its own seed, 24680, so fillScaled's draws are untouched.
        auto added = std::make_shared<Pattern> (doc, "Added");
        added->numBeats = 4;

        {
            juce::Random random (24680);
            auto track = std::make_shared<Track> (doc, added.get(), 4, 4, 2, "A", 0);
            track->outputDevice = fakeOutput (1);
            track->random.setSeed (4242);
            activateModulators (*track, random);
            writeNotes (*track, random);
            track->applyAllModulation (true);
            added->tracks.push_back (std::move (track));
        }

        for (int b = 0; b < numBlocks; ++b)
        {
            switch (b % 997)
            {
                case 150: doc.bpm.exchange (97.0); break;
                case 300: doc.addToPosition (0.00004); break;
                case 420: doc.addToPosition (-0.00007); break;
                case 555: doc.bpm.exchange (143.5); break;
                case 700: doc.addToPosition (1.37); break;
                case 850: doc.bpm.exchange (120.0); break;
                default: break;
            }

            {
                std::lock_guard<RecursivePriorityMutex> lock (trackLock);

                // The selection still refers to the test's own vector, which the insert and erase
                // below do not shift.
                if (b % 389 == 200)
                    doc.selectedPattern = patterns[playing[(size_t) (b / 389) % std::size (playing)]];

                if (b == numBlocks / 3)
                    patterns[90]->numBeats = 7;

                // Inserting at index 50 moves every later entry of doc.patterns one place along.
                // The test's patterns vector keeps its indices.
                if (b == numBlocks / 2)
                    doc.patterns.insert (doc.patterns.begin() + 50, added);

                // With 3000 blocks this is block 1800, after the insert at 1500. The added pattern
                // stays selected until the next scheduled switch.
                if (b == numBlocks / 2 + 300)
                    doc.selectedPattern = added;

                // This comes after the insert, so index 20 is still the original, silent pattern
                // 20. The test's vector keeps that pattern alive.
                if (b == (numBlocks * 2) / 3)
                {
                    doc.patterns.erase (doc.patterns.begin() + 20);
                    doc.selectedPattern = patterns[36];
                }
            }

            driver.runBlock();
        }

        return hasher;
    }

    // The same cases are expected with and without long uuids: the MIDI must not depend on whether
    // the blocks can remember the selection.
    void expectSameScaledMidi (bool patternMode, const Case& c, bool longUuids = false)
    {
        TempelloDocument doc (false);
        auto patterns = fillScaled (doc);
        doc.patternMode = patternMode;

        // A uuid too long for the blocks to remember makes them write every
        // pattern's context each block instead of following the list.
        if (longUuids)
        {
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);

            // Appends 40 characters to each uuid. Patterns 36 and 117 stay duplicates because both
            // get the same suffix. The added pattern, built in playScaled, keeps a short uuid.
            for (auto& pattern : patterns)
                pattern->uuid += juce::String::repeatedString ("-long", 8);
        }

        const auto result = playScaled (doc, patterns, c.blockSize, c.numBlocks);
        EXPECT_EQ (result.count, c.expectedMessages) << "block " << c.blockSize;
        EXPECT_EQ (result.hash, c.expected) << "block " << c.blockSize << std::hex << ": 0x" << result.hash;
    }

    // Shared by the two pattern-mode tests.
    const Case scaledPatternModeCases[] = {
        { 480, 3000, 0x16418e9d9b416c3dull, 11180 },
        { 64, 12000, 0x54a045e1fea2ae26ull, 17887 },
    };
}

TEST (PlaybackOutput, ManyPatternsFewPlayingPlayTheSameMidiInPatternMode)
{
    for (const auto& c : scaledPatternModeCases)
        expectSameScaledMidi (true, c);
}

TEST (PlaybackOutput, ManyPatternsPlayTheSameMidiWhenTheSelectedPatternCanNotBeRemembered)
{
    for (const auto& c : scaledPatternModeCases)
        expectSameScaledMidi (true, c, true);
}

TEST (PlaybackOutput, ManyPatternsFewPlayingPlayTheSameMidiInSongMode)
{
    // Song-mode values for fillScaled's document.
    const Case cases[] = {
        { 480, 3000, 0x5afdbc626334a402ull, 1434 },
        { 64, 12000, 0x7a1da6a2986bf850ull, 787 },
    };

    for (const auto& c : cases)
        expectSameScaledMidi (false, c);
}
