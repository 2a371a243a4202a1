/*
 * Test support for the track tests. It provides a fake TrackDocument that counts touches and
 * collects pushed undo actions, a listener that records notification flags, a note factory, and a
 * gtest fixture that builds tracks on the fake document at 4 steps per beat.
 */
#pragma once

#include <gtest/gtest.h>

#include "model/Action.h"
#include "model/Track.h"

#include <map>
#include <memory>
#include <vector>

// A document that only records what a track asks of it.
class FakeTrackDocument : public TrackDocument
{
public:
    void touch() override                               { ++touches; }
    // Takes ownership of the action, so tests can inspect it and run undo and redo on it through
    // actions.
    void pushUndoAction (Action* action) override       { actions.emplace_back (action); }
    bool isBypassAllModulation() const override         { return bypassAll; }
    bool isPluginMode() const override                  { return plugin; }

    // Records the requested identifier and opens nothing, returning nullptr.
    juce::MidiOutput* openMidiOutput (const juce::String& identifier) override
    {
        openedOutputs.push_back (identifier);
        return nullptr;
    }

    juce::String getPatternUuid (const Pattern*) const override  { return patternUuid; }
    int getNextTrackNumbering (const Pattern*) const override    { return nextNumbering; }

    // Resolves a track only when the pattern uuid matches, searching only the tracks a test has
    // registered by hand.
    Track* findTrack (const juce::String& pattern, const juce::String& trackUuid) override
    {
        if (pattern != patternUuid)
            return nullptr;

        for (auto* t : tracks)
            if (t->uuid == trackUuid)
                return t;

        return nullptr;
    }

    int touches = 0;
    bool bypassAll = false;
    bool plugin = true;
    juce::String patternUuid { "pattern-uuid" };
    int nextNumbering = 0;
    std::vector<Track*> tracks;
    std::vector<std::unique_ptr<Action>> actions;
    std::vector<juce::String> openedOutputs;
};

// Records the flags a track sends.
class FlagRecorder : public TrackInfoUpdateListener
{
public:
    void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
    std::vector<int> flags;
};

// Defaults to one division and probability 1, so a note renders exactly one event unless a test
// changes these.
inline CoreNoteEvent makeNote (float velocity = 0.8f, int ticks = 120, bool selected = false)
{
    CoreNoteEvent e;
    e.velocity = velocity;
    e.durationTick = ticks;
    e.selected = selected;
    e.substepDiv = 1;
    e.probability = 1.0f;
    return e;
}

// A track of a given length in beats, 4 steps per beat, on a fake document.
class TrackTest : public ::testing::Test
{
protected:
    std::unique_ptr<Track> makeTrack (int numBeats = 4, int numbering = 0)
    {
        // The numbering argument feeds the track's colour, as the colour test checks.
        return std::make_unique<Track> (doc, nullptr, numBeats, 4, 1, "Track1", numbering);
    }

    // Renders counted through the generation a rebuild advances.
    static uint32_t renders (const Track& t)    { return t.renderGeneration; }

    static std::vector<std::pair<double, FinalNoteEvent>> events (const Track& t)
    {
        return { t.finalNoteEvents.begin(), t.finalNoteEvents.end() };
    }

    // Returns the first modulator of the requested type, or nullptr if the chain has none.
    template <typename Kind>
    static Kind* findModulator (Track& t)
    {
        for (auto& m : t.modulators)
            if (auto* k = dynamic_cast<Kind*> (m.get()))
                return k;

        return nullptr;
    }

    FakeTrackDocument doc;
};
