// Full rendering of a busy track through the whole modulator chain: the cost of every note
// edit in the editors. Goal: well under 1 ms for 64 beats at 4 steps per beat holding 1,000
// notes with all eleven modulators active.

#include <benchmark/benchmark.h>

#include "BusyModulators.h"
#include "model/Action.h"
#include "model/Track.h"

namespace
{
    class BenchDocument : public TrackDocument
    {
    public:
        void touch() override {}
        void pushUndoAction (Action* action) override                       { delete action; }
        bool isBypassAllModulation() const override                          { return false; }
        bool isPluginMode() const override                                   { return true; }
        juce::MidiOutput* openMidiOutput (const juce::String&) override      { return nullptr; }
        juce::String getPatternUuid (const Pattern*) const override          { return {}; }
        int getNextTrackNumbering (const Pattern*) const override            { return 0; }
        Track* findTrack (const juce::String&, const juce::String&) override { return nullptr; }
    };

    // 1,000 notes spread over 256 steps, several per step so Strum has chords to work on;
    // some sub-divided, as users write them.
    void fillNotes (Track& track)
    {
        juce::Random random (1234);
        int written = 0;

        while (written < 1000)
        {
            const int step = random.nextInt (track.getNumSteps());
            const int note = 36 + random.nextInt (48);

            if (track.grid[(size_t) step][(size_t) note].exists)
                continue;

            CoreNoteEvent event;
            event.velocity = 0.4f + 0.5f * random.nextFloat();
            event.durationTick = 60 + random.nextInt (400);
            event.substepDiv = random.nextInt (8) == 0 ? 3 : 1;
            event.ssDivMethod = random.nextBool();
            event.probability = 1.0f;
            track.setNoteWOApplyModulation (step, note, event);
            ++written;
        }
    }

    void TrackFullRender (benchmark::State& state)
    {
        BenchDocument document;
        Track track (document, nullptr, 64, 4, 1, "Bench", 0);
        busymodulators::makeEveryModulatorActive (track);
        fillNotes (track);
        track.applyAllModulation (true);

        for (auto _ : state)
        {
            track.applyAllModulation (true);
            benchmark::DoNotOptimize (track.finalNoteEvents.size());
        }

        state.counters["notes"] = 1000;
        state.counters["events"] = (double) track.finalNoteEvents.size();
    }

    void TrackRefreshRender (benchmark::State& state)
    {
        BenchDocument document;
        Track track (document, nullptr, 64, 4, 1, "Bench", 0);
        busymodulators::makeEveryModulatorActive (track);
        fillNotes (track);
        track.applyAllModulation (true);

        for (auto _ : state)
            track.applyAllModulation (false);
    }
}

BENCHMARK (TrackFullRender)->Unit (benchmark::kMicrosecond);
BENCHMARK (TrackRefreshRender)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
