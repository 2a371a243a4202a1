// Runs on the host's audio thread: the plug-in's block entry into the engine.
// Nothing here allocates once the output buffer has grown to a busy block's
// size, logs or does I/O; the only lock taken is trackLock (and, inside the
// scheduler, each track's renderLock).
//
// Every length of this block (scheduling window, rendering bound, ageing of
// pending events, own-clock advance) is the sample count of the block at hand:
// hosts may send fewer samples than they announced, and only the actual count
// keeps consecutive windows adjacent and every offset inside the host's buffer.

#include "engine/PluginProcessor.h"

#include "engine/Scheduling.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace
{
    // Takes a requested restart; true when there was one.
    bool applyRestart (PlayHead& head) noexcept
    {
        if (! head.restartRequested.exchange (false))
            return false;

        head.ppqPosition = head.startPpq;
        head.ppqCompensation = 0.0;
        head.samplePosition = 0;
        return true;
    }

    int limitChannel (int channel) noexcept
    {
        return juce::jlimit (1, 16, channel);
    }

    bool sameNotes (const Track::MonitorEntry& a, const Track::MonitorEntry& b) noexcept
    {
        if (a.count != b.count)
            return false;

        for (int i = 0; i < a.count; ++i)
            if (a.notes[i] != b.notes[i])
                return false;

        return true;
    }

    int validCount (const Track::MonitorEntry& entry) noexcept
    {
        return juce::jlimit (0, (int) std::size (entry.notes), entry.count);
    }
}

//==============================================================================
void TempelloPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // No sound: every output channel that is not also an input stays silent.
    for (auto channel = getTotalNumInputChannels(),
              end = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
         channel < end; ++channel)
        buffer.clear (channel, 0, numSamples);

    // A block without samples has no place for an event and moves no time.
    if (numSamples <= 0)
    {
        midi.clear();
        return;
    }

    const auto sampleRate = document.sampleRate;

    // ---- the host's position ----------------------------------------------
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostInfo;

    if (auto* hostHead = getPlayHead())
        hostInfo = hostHead->getPosition();

    const auto host = hostPosition.follow (hostInfo, document.transportState.load() == 2, sampleRate, numSamples);
    const bool hostPlaying = host.playing;

    // ---- transport, before any lock ---------------------------------------
    bool ownClock = false;
    const auto stateBefore = document.transportState.load();

    if (hostPlaying)
    {
        followHost (host.bpm, host.ppq, host.samples);
    }
    else if (stateBefore == 2)
    {
        if (applyRestart (document))
            document.displayPpq.store (document.startPpq);

        // A play or stop pressed in the editor meanwhile stands.
        auto following = 2;
        document.transportState.compare_exchange_strong (following, 0);
        document.recording.exchange (false);
        document.transportChangePending.exchange (true);
        document.triggerAsyncUpdate();
    }
    else if (stateBefore == 0)
    {
        if (applyRestart (document))
            document.displayPpq.store (document.startPpq);

        // The state is 0 already; storing it again could only undo a play
        // pressed in the editor since it was read.
        document.recording.exchange (false);
    }
    else if (stateBefore == 1)
    {
        applyRestart (document);
        document.addToPosition (document.pendingPpqJump.exchange (0.0));
        document.displayPpq.store (document.ppqPosition + document.ppqCompensation);
        ownClock = true;
    }

    // ---- the block frame ----------------------------------------------------
    document.realtimeStarted.exchange (true);

    double tempo = 60.0;

    {
        const std::lock_guard<RecursivePriorityMutex> lock (trackLock);

        const auto handshake = document.flushHandshake.load();
        const bool flush = (handshake & 1) != 0;
        const bool playing = document.transportState.load() != 0;
        tempo = document.bpm.load();
        const bool recording = document.recording.load();
        const bool on = document.on.load();
        const bool patternMode = document.patternMode;
        const bool songLoop = document.song != nullptr && document.song->loop.load();
        const auto selectedUuid = document.selectedPattern != nullptr ? document.selectedPattern->uuid
                                                                       : juce::String();

        outputMidi.clear();

        addThruCopies (midi, numSamples);

        auto purge = [this] (const ReservedEvent& event, int)
        {
            if (! event.isNoteOn)
                addNoteOff (event.channel, event.note, 0);
        };

        document.schedule (patternMode, on, playing, recording, tempo, songLoop, flush, midi,
                           selectedUuid, EmitCallback (purge), numSamples);

        auto render = [this] (const ReservedEvent& event, int sampleOffset)
        {
            if (event.isNoteOn)
                addNoteOn (event.channel, event.note, event.velocity, sampleOffset);
            else
                addNoteOff (event.channel, event.note, sampleOffset);
        };

        renderToMidiBuffer (document.reservedEvents, sampleRate, numSamples, patternMode, on, playing,
                            tempo, flush, selectedUuid, EmitCallback (render));

        addAuditionNotes();

        // The host's MIDI is consumed; the block's output takes its place.
        midi.swapWith (outputMidi);

        document.acknowledgeFlush (handshake);
    }

    // ---- own clock, after the lock ------------------------------------------
    if (ownClock)
    {
        document.addToPosition (tempo / 60.0 * (double) numSamples / sampleRate);
        document.samplePosition += numSamples;
        document.displayPpq.store (document.ppqPosition + document.ppqCompensation);
    }
}

//==============================================================================
void TempelloPluginAudioProcessor::followHost (double hostBpm, double hostPpq, juce::int64 hostSamples)
{
    document.bpm.exchange (hostBpm);
    document.ppqPosition = hostPpq + document.shiftPpq.load();
    document.ppqCompensation = 0.0;
    document.displayPpq.store (document.ppqPosition);
    document.samplePosition = hostSamples;
    document.transportState.exchange (2);

    // Posted in every block, so the editors can follow the host's position;
    // the notification coalesces on the message thread.
    document.transportChangePending.exchange (true);
    document.triggerAsyncUpdate();
}

void TempelloPluginAudioProcessor::addThruCopies (const juce::MidiBuffer& input, int numSamples)
{
    if (input.isEmpty() || document.selectedPattern == nullptr)
        return;

    bool thruChannels[17] = {};
    bool any = false;

    for (const auto& track : document.selectedPattern->tracks)
    {
        if (track != nullptr && track->rec == 1)
        {
            thruChannels[limitChannel (track->midiOutChannel)] = true;
            any = true;
        }
    }

    if (! any)
        return;

    for (const auto metadata : input)
    {
        const auto* data = metadata.data;
        const auto size = metadata.numBytes;

        if (size <= 0)
            continue;

        // A host event stamped outside the block still leaves inside it: the
        // host takes nothing back at or beyond the block's length.
        const auto samplePosition = juce::jlimit (0, numSamples - 1, metadata.samplePosition);

        for (int channel = 1; channel <= 16; ++channel)
        {
            if (! thruChannels[channel])
                continue;

            if (data[0] < 0xf0 && size <= 3)
            {
                juce::uint8 copy[3] = {};
                std::copy (data, data + size, copy);
                copy[0] = (juce::uint8) ((data[0] & 0xf0) + (channel - 1));
                outputMidi.addEvent (copy, size, samplePosition);
            }
            else
            {
                outputMidi.addEvent (data, size, samplePosition);
            }
        }
    }
}

// The editors' audition notes, all at the start of the block. Note-offs of the
// sets the editors ended go out before the note-ons of the set that sounds now,
// as the standalone sends them, so a note common to the old and the new set
// sounds on. The editors take a set back out of the slot before they queue its
// end, so the last ended set equals the set just taken only when the editors
// ended it while this block was between the two: then it is switched on and at
// once off, so it cannot hang.
void TempelloPluginAudioProcessor::addAuditionNotes()
{
    for (const auto& pattern : document.patterns)
    {
        if (pattern == nullptr)
            continue;

        for (const auto& track : pattern->tracks)
        {
            if (track == nullptr)
                continue;

            const int channel = track->midiOutChannel;
            const auto started = track->pendingAudition.exchange (Track::MonitorEntry {});

            Track::MonitorEntry ended;
            Track::MonitorEntry held;
            bool holding = false;

            while (track->auditionOffQueue.try_dequeue (ended))
            {
                if (holding)
                    for (int i = 0, n = validCount (held); i < n; ++i)
                        addNoteOff (channel, held.notes[i], 0);

                held = ended;
                holding = true;
            }

            const bool startedThenEnded = holding && started.count > 0 && sameNotes (held, started);

            if (holding && ! startedThenEnded)
                for (int i = 0, n = validCount (held); i < n; ++i)
                    addNoteOff (channel, held.notes[i], 0);

            for (int i = 0, n = validCount (started); i < n; ++i)
                addNoteOn (channel, started.notes[i], started.velocity, 0);

            if (startedThenEnded)
                for (int i = 0, n = validCount (held); i < n; ++i)
                    addNoteOff (channel, held.notes[i], 0);
        }
    }
}

void TempelloPluginAudioProcessor::addNoteOn (int channel, int note, float velocity, int sampleOffset)
{
    const juce::uint8 bytes[3] { (juce::uint8) (0x90 + limitChannel (channel) - 1),
                                 (juce::uint8) (note & 0x7f),
                                 velocityToByte (velocity) };
    outputMidi.addEvent (bytes, 3, sampleOffset);
}

void TempelloPluginAudioProcessor::addNoteOff (int channel, int note, int sampleOffset)
{
    const juce::uint8 bytes[3] { (juce::uint8) (0x80 + limitChannel (channel) - 1),
                                 (juce::uint8) (note & 0x7f),
                                 0 };
    outputMidi.addEvent (bytes, 3, sampleOffset);
}
