/*
 * Lets playback tests run tracks and documents without real MIDI devices. StubTrackDocument
 * answers a track's document queries with fixed results and counts touch() calls, while
 * RecordingSeam registers itself with MidiOutputSeam for its lifetime and keeps every send under a
 * mutex. setRendered and makeCoreNote build note events directly, bypassing the track's own
 * rebuild. DocumentFixture sets up a standalone document at 120 BPM whose first track sends to
 * testsupport::fakeOutput (0) with an empty render. A test adds tracks with addTrack, fills them
 * with setRendered, runs playback and inspects RecordingSeam::sent.
 */
#pragma once

// Small fixtures shared by the playback tests: a document stand-in for tracks
// tested on their own, a recorder in place of the MIDI output devices, and
// helpers to put rendered notes straight into a track.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/BlockDriver.h"
#include "engine/MidiOutputSeam.h"
#include "engine/Scheduling.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <memory>
#include <mutex>
#include <vector>

namespace enginetest
{
    // Every query gets a fixed answer (no output device, no track found, empty uuid, numbering 0),
    // and only pluginMode comes from the caller.
    class StubTrackDocument : public TrackDocument
    {
    public:
        explicit StubTrackDocument (bool pluginMode) : plugin (pluginMode) {}

        // touches lets a test count how often a track reported a change to its document.
        void touch() override                                          { ++touches; }
        void pushUndoAction (Action*) override                         {}
        bool isBypassAllModulation() const override                    { return true; }
        bool isPluginMode() const override                             { return plugin; }
        juce::MidiOutput* openMidiOutput (const juce::String&) override { return nullptr; }
        juce::String getPatternUuid (const Pattern*) const override    { return {}; }
        int getNextTrackNumbering (const Pattern*) const override      { return 0; }
        Track* findTrack (const juce::String&, const juce::String&) override { return nullptr; }

        bool plugin;
        int touches = 0;
    };

    // Records what would have gone straight to the devices.
    class RecordingSeam : public MidiOutputSeam
    {
    public:
        struct Sent
        {
            juce::MidiOutput* device = nullptr;
            std::vector<juce::MidiMessage> messages;
            double startMs = 0.0;
            bool immediate = false;
        };

        // Only one RecordingSeam should be alive at a time: destroying any instance sets the
        // replacement back to nullptr, whatever was registered then.
        RecordingSeam()  { MidiOutputSeam::setReplacement (this); }
        ~RecordingSeam() override { MidiOutputSeam::setReplacement (nullptr); }

        void sendMessageNow (juce::MidiOutput& device, const juce::MidiMessage& message) override
        {
            std::lock_guard<std::mutex> lock (mutex);
            // An immediate send is stored as a one-message entry with startMs 0 and immediate
            // true, so tests can tell it apart from block sends.
            sent.push_back ({ &device, { message }, 0.0, true });
        }

        // The trailing double parameter is not recorded.
        void sendBlockOfMessages (juce::MidiOutput& device, const juce::MidiBuffer& buffer, double startMs, double) override
        {
            Sent s { &device, {}, startMs, false };

            // Messages are copied out of the buffer before the lock is taken, so the lock covers
            // only the push_back.
            for (const auto metadata : buffer)
                s.messages.push_back (metadata.getMessage());

            std::lock_guard<std::mutex> lock (mutex);
            sent.push_back (s);
        }

        // Tests that read sent while playback may still be sending should take mutex as well.
        std::mutex mutex;
        std::vector<Sent> sent;
    };

    // Defaults describe one first note, 60 at velocity 0.8 lasting 0.25, that always plays; key
    // becomes its key in the rendered map.
    struct Rendered
    {
        double key = 0.0;
        int note = 60;
        double duration = 0.25;
        float probability = 1.0f;
        bool first = true;
        int id = 0;
        float velocity = 0.8f;
    };

    // Replaces a track's rendered notes, as a rebuild would.
    inline void setRendered (Track& track, const std::vector<Rendered>& notes)
    {
        // The map is built without the lock. Because lock is declared after map, the lock is
        // released before map, now holding the old events, is destroyed.
        FinalNoteEventMap map;

        for (const auto& n : notes)
        {
            FinalNoteEvent e;
            e.note = n.note;
            e.velocity = n.velocity;
            e.duration = n.duration;
            e.probability = n.probability;
            e.first = n.first;
            e.id = n.id;
            map.emplace (n.key, e);
        }

        std::lock_guard<RecursivePriorityMutex> lock (track.renderLock);
        track.finalNoteEvents.swap (map);
        // Called while still under renderLock, right after the swap, so the published range comes
        // from the new events.
        track.publishRenderedKeyRange();
    }

    inline CoreNoteEvent makeCoreNote (float velocity, int ticks, int substepDiv = 1, float probability = 1.0f)
    {
        CoreNoteEvent e;
        e.velocity = velocity;
        e.durationTick = ticks;
        e.substepDiv = substepDiv;
        e.probability = probability;
        return e;
    }

    // isNoteOn (false) rejects velocity-zero note-ons and isNoteOff (true) accepts them, so each
    // message counts as at most one of the two.
    inline bool isNoteOn (const juce::MidiMessage& m)  { return m.isNoteOn (false) && m.getVelocity() > 0; }
    inline bool isNoteOff (const juce::MidiMessage& m) { return m.isNoteOff (true); }

    // A standalone document whose first track plays on a fake output, at the
    // given tempo, with nothing in its track but what a test puts there.
    class DocumentFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The exchange sets the atomic tempo to 120 BPM.
            doc = std::make_unique<TempelloDocument> (false);
            doc->bpm.exchange (120.0);
            pattern = doc->patterns.front();
            track = pattern->tracks.front();
            track->outputDevice = testsupport::fakeOutput (0);
            // Clears whatever the new document rendered, so only the notes a test puts in will
            // play.
            setRendered (*track, {});
        }

        // Releases the shared track and pattern before the document that holds them.
        void TearDown() override
        {
            track.reset();
            pattern.reset();
            doc.reset();
        }

        std::shared_ptr<Track> addTrack (Pattern& p, juce::MidiOutput* output, int channel = 1)
        {
            // addTrack returns a pair whose first member is the new track's uuid, which is then
            // used to look the track up.
            const auto uuid = p.addTrack ({}).first;
            auto t = p.getTrackByUuid (uuid);
            t->outputDevice = output;
            t->midiOutChannel = channel;
            setRendered (*t, {});
            return t;
        }

        std::unique_ptr<TempelloDocument> doc;
        std::shared_ptr<Pattern> pattern;
        std::shared_ptr<Track> track;
    };
}
