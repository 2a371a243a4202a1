/*
 * Fills a document with a large, fixed workload for the benchmarks. fill builds each pattern's
 * tracks in turn: it switches on every modulator with slightly varied settings, writes one to
 * three notes on every step and applies modulation once per track. It then installs the patterns
 * and a looping song under trackLock. A fixed random seed makes the document the same on every
 * run. The other functions read the result, picking the track with the most rendered notes and
 * counting notes, or connect each track to one of two placeholder outputs.
 */
#include "HeavyDocument.h"

#include "BusyModulators.h"

#include "engine/Modulator.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace heavydoc
{
    namespace
    {
        using busymodulators::kind;

        // Settings vary a little from track to track, as they would in a real song.
        void activateEveryModulator (Track& track, juce::Random& random)
        {
            // Draws a value in [low, high] and rounds it to hundredths: low 0.1, high 0.3 and a
            // draw of 0.537 give 0.2074, which rounds to 0.21.
            auto amount = [&random] (double low, double high)
            {
                // On the controls' 0.01 grid, never 0.
                return std::max (0.01, std::round ((low + (high - low) * random.nextDouble()) * 100.0) / 100.0);
            };

            kind<GainVelocity> (track).setIntensity (amount (0.1, 0.3));
            kind<AccentModulator> (track).setIntensity (amount (0.3, 0.6));
            kind<LargeFluctuationVelocity> (track).setIntensity (amount (0.2, 0.5));

            auto& humanizeVelocity = kind<HumanizeVelocity> (track);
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
            // The direction is a whole number from 1 to 4.
            strum.direction.store (1 + random.nextInt (4));
            strum.updateIntensities();

            auto& cycle = kind<ArbitralDrawModulator> (track);
            // Repeating patterns: velocity -0.3, 0, 0.3; timing 0, 0.2; duration 0, 0.1, 0.2, 0.3.
            for (size_t i = 0; i < cycle.velocityCycle.size(); ++i)
            {
                cycle.velocityCycle[i] = (double) (i % 3) * 0.3 - 0.3;
                cycle.timingCycle[i] = (double) (i % 2) * 0.2;
                cycle.durationCycle[i] = (double) (i % 4) * 0.1;
            }
            cycle.updateIntensity();

            auto& gate = kind<ProbabilityGate> (track);
            gate.seed.store (random.nextInt (100000000));
            gate.regenerateRandomTable();
            gate.setIntensity (amount (0.05, 0.15));

            // After the settings, every modulator on the track is set to not bypassed.
            for (auto& m : track.modulators)
                m->bypassed.store (false);
        }

        void writeNotes (Track& track, juce::Random& random)
        {
            for (int step = 0; step < track.getNumSteps(); ++step)
            {
                // Each step gets one to three distinct pitches from 36 to 83. A pitch already
                // present is drawn again; with at most 3 of 48 pitches taken, the loop ends
                // quickly.
                const int notesHere = 1 + random.nextInt (3);
                int written = 0;

                while (written < notesHere)
                {
                    const int note = 36 + random.nextInt (48);

                    if (track.grid[(size_t) step][(size_t) note].exists)
                        continue;

                    CoreNoteEvent event;
                    event.velocity = 0.4f + 0.5f * random.nextFloat();
                    event.durationTick = 60 + random.nextInt (420);

                    // About one note in eight is split into 2 to 4 substeps, each 0.1 quieter than
                    // the last: 0, -0.1, -0.2, ...
                    if (random.nextInt (8) == 0)
                    {
                        event.substepDiv = 2 + random.nextInt (3);
                        event.ssDivMethod = random.nextBool();

                        for (int i = 0; i < event.substepDiv; ++i)
                            event.deltaVelRelAdditive[(size_t) i] = -0.1f * (float) i;
                    }

                    // About one note in ten gets a probability between 0.5 and 0.9; the rest
                    // always play.
                    event.probability = random.nextInt (10) == 0 ? 0.5f + 0.4f * random.nextFloat() : 1.0f;
                    // Writes without applying modulation; fill applies all modulation once per
                    // track after every note is in.
                    track.setNoteWOApplyModulation (step, note, event);
                    ++written;
                }
            }
        }
    }

    void fill (TempelloDocument& document)
    {
        fill (document, numPatterns, tracksPerPattern, beatsPerPattern, numSongEntries);
    }

    void fill (TempelloDocument& document, int patternCount, int trackCount, int beats, int songEntries)
    {
        // Draws come in a fixed order from this seed, so adding or reordering any draw changes
        // every track built after it.
        juce::Random random (20240611);

        std::vector<std::shared_ptr<Pattern>> patterns;

        for (int p = 0; p < patternCount; ++p)
        {
            auto pattern = std::make_shared<Pattern> (document, "Heavy " + juce::String (p + 1));
            pattern->numBeats = beats;

            for (int t = 0; t < trackCount; ++t)
            {
                // Output channels cycle from 1 to 16 with the track index.
                auto track = std::make_shared<Track> (document, pattern.get(), beats, stepsPerBeat,
                                                      t % 16 + 1, "Track" + juce::String (t + 1), t);
                activateEveryModulator (*track, random);
                writeNotes (*track, random);
                track->applyAllModulation (true);
                pattern->tracks.push_back (std::move (track));
            }

            if (! pattern->tracks.empty())
                pattern->lastSelectedTrack = pattern->tracks.front()->uuid;

            patterns.push_back (std::move (pattern));
        }

        // Takes the document's old patterns out under the lock. They are destroyed when this
        // function returns, after the lock is released.
        std::vector<std::shared_ptr<Pattern>> previous;

        {
            const std::lock_guard<RecursivePriorityMutex> lock (trackLock);

            document.bpm.store (tempo);
            document.patternMode = true;
            previous.swap (document.patterns);
            document.patterns = patterns;
            // patternCount must be at least 1; this call and the modulo below both depend on it.
            document.selectedPattern = document.patterns.front();

            document.song->entries.clear();

            for (int i = 0; i < songEntries; ++i)
            {
                PatternEntryInSong entry;
                // Entries cycle through the patterns: with 3 patterns, 5 entries use patterns 1,
                // 2, 3, 1, 2. Only the first entry is selected.
                entry.pattern = patterns[(size_t) (i % patternCount)];
                entry.instanceUuid = juce::Uuid().toString();
                entry.selected = i == 0;
                document.song->entries.push_back (entry);
            }

            document.song->loop.store (true);
            document.song->reconstruct();
        }
    }

    // Picks the track with the most rendered note events; on a tie the earlier one is kept.
    // Returns nullptr when there are no tracks.
    Track* findDensestTrack (TempelloDocument& document)
    {
        Track* densest = nullptr;

        for (auto& pattern : document.patterns)
            for (auto& track : pattern->tracks)
                if (densest == nullptr || track->finalNoteEvents.size() > densest->finalNoteEvents.size())
                    densest = track.get();

        return densest;
    }

    // Sums the sizes of every track's per-step note sets.
    int countNotes (const TempelloDocument& document)
    {
        int notes = 0;

        for (auto& pattern : document.patterns)
            for (auto& track : pattern->tracks)
                for (auto& set : track->stepNoteSets)
                    notes += (int) set.size();

        return notes;
    }

    // Gives one of two fixed, distinct addresses, chosen by the low bit of index.
    juce::MidiOutput* fakeOutput (int index)
    {
        alignas (std::max_align_t) static char storage[2][64];
        return reinterpret_cast<juce::MidiOutput*> (storage[index & 1]);
    }

    void connectFakeOutputs (TempelloDocument& document)
    {
        const std::lock_guard<RecursivePriorityMutex> lock (trackLock);

        for (auto& pattern : document.patterns)
            for (auto& track : pattern->tracks)
                track->outputDevice = fakeOutput (track->numbering % 2);
    }
}
