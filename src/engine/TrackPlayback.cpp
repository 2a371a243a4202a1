// A track's part in playback.
//
// Track::processBlock runs on the real-time thread (the host's audio thread or
// the standalone's pusher thread) with trackLock held; it takes the track's
// renderLock while it walks the rendered notes and allocates nothing: pending
// events go into storage reserved in advance and finished recordings into a
// fixed queue. monitorOut, resetMonitorOut, commitRecordedNotes and exportMIDI
// run on the message thread.

#include "model/Track.h"

#include "engine/MidiOutputSeam.h"
#include "engine/Scheduling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

namespace
{
    constexpr float auditionVelocity = 0.7f;
    constexpr int standaloneAuditionVelocityByte = 89;
    constexpr double standaloneAuditionLeadMs = 10.0;
    constexpr double standaloneOutputDelayMs = 200.0;

    bool isAudible (const Track& track) noexcept
    {
        return track.solo == 1 || (track.soloActive != 1 && track.mute == 0);
    }

    double samplesToBeats (double samples, double bpm, double sampleRate) noexcept
    {
        return samples / sampleRate * bpm / 60.0;
    }

    // Equal as stored, so a remembered result is only reused for the very same
    // input (0.0 and -0.0 fold differently).
    bool sameBits (double a, double b) noexcept
    {
        std::uint64_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    }

    juce::MidiMessage auditionNoteOn (int channel, int note)
    {
        return juce::MidiMessage (0x90 + (juce::jlimit (1, 16, channel) - 1), note & 0x7f,
                                  standaloneAuditionVelocityByte);
    }

    // Keys may lie up to one loop length outside the loop, so each stretch of
    // loop positions [from, to) is looked up three times, one loop apart, as
    // keys in [lo, hi). A lookup is left out when the map's keys, from first to
    // last, cannot fall in it.
    struct ShiftedStretch
    {
        ShiftedStretch (double from, double to, double offset, double loopLength, int k) noexcept
            : shift ((double) k * loopLength), lo (from - offset + shift), hi (to - offset + shift)
        {
        }

        bool missesKeys (double firstKey, double lastKey) const noexcept
        {
            return hi <= firstKey || lo > lastKey;
        }

        const double shift, lo, hi;
    };

    // Visits the stretches of loop positions a block of the given kind covers,
    // in the order they are played. The scheduler is a TrackScheduler or a
    // KeyRangeProbe.
    template <typename Scheduler>
    void visitStretches (Scheduler& scheduler, BlockCallType callType, double ws, double we, double expected,
                         double loopLength)
    {
        const bool wraps = ! (we > ws);

        auto scheduleWholeWindow = [&]
        {
            if (! wraps)
            {
                scheduler.scheduleStretch (ws, we, -ws);
            }
            else
            {
                scheduler.scheduleStretch (ws, loopLength, -ws);
                scheduler.scheduleStretch (0.0, we, loopLength - ws);
            }
        };

        switch (callType)
        {
            case BlockCallType::Exact:
            case BlockCallType::Jump:
                scheduleWholeWindow();
                break;

            case BlockCallType::Behind:
                // The previous block already scheduled up to the expected position.
                if (! wraps)
                {
                    if (ws <= expected && expected < we)
                        scheduler.scheduleStretch (expected, we, -ws);
                }
                else if (ws <= expected && expected < loopLength)
                {
                    scheduler.scheduleStretch (expected, loopLength, -ws);
                    scheduler.scheduleStretch (0.0, we, loopLength - ws);
                }
                else if (0.0 <= expected && expected < we)
                {
                    scheduler.scheduleStretch (expected, we, loopLength - ws);
                }
                break;

            case BlockCallType::Ahead:
                if (expected <= ws)
                {
                    scheduler.catchUp (expected, ws, ws - expected);
                }
                else
                {
                    const auto gap = loopLength - expected + ws;
                    scheduler.catchUp (expected, loopLength, gap);
                    scheduler.catchUp (0.0, ws, gap);
                }

                scheduleWholeWindow();
                break;
        }
    }

    // Answers, from a track's published key range alone, whether a block could
    // find any of its rendered notes: the same lookups as TrackScheduler, without
    // the map. A block of a song visits every track of every entry, and most of
    // them lie far from the play position.
    class KeyRangeProbe
    {
    public:
        KeyRangeProbe (double offsetIn, double loopLengthIn, double firstKeyIn, double lastKeyIn) noexcept
            : offset (offsetIn), loopLength (loopLengthIn), firstKey (firstKeyIn), lastKey (lastKeyIn)
        {
        }

        void scheduleStretch (double from, double to, double) noexcept  { look (from, to); }
        void catchUp (double from, double to, double) noexcept          { look (from, to); }

        bool mayFindNotes = false;

    private:
        void look (double from, double to) noexcept
        {
            if (! (to > from) || mayFindNotes)
                return;

            for (int k = -1; k <= 1; ++k)
                if (! ShiftedStretch (from, to, offset, loopLength, k).missesKeys (firstKey, lastKey))
                    mayFindNotes = true;
        }

        const double offset, loopLength, firstKey, lastKey;
    };

    // The per-block work of one track on its rendered notes: the window search,
    // the catch-up of an Ahead block and the probability draw.
    class TrackScheduler
    {
    public:
        TrackScheduler (Track& t, ReservedEventList& list, double bpmIn, double sampleRateIn,
                        double offsetIn, double loopLengthIn, double windowStartIn, double windowEndIn)
            : track (t), events (list), bpm (bpmIn), sampleRate (sampleRateIn), offset (offsetIn),
              loopLength (loopLengthIn), windowStart (windowStartIn), windowEnd (windowEndIn)
        {
            // Writers of the map hold renderLock, as the caller does, so the
            // version stands still while this scheduler runs.
            version = track.renderedKeyRangeVersion.load();
            auto& map = track.finalNoteEvents;
            hasEvents = ! map.empty();
            if (hasEvents)
            {
                firstKey = map.begin()->first;
                lastKey = map.rbegin()->first;
            }
        }

        // Schedules the events whose loop positions lie in [from, to); relShift
        // turns a loop position into beats from the block start.
        void scheduleStretch (double from, double to, double relShift)
        {
            forEachInStretch (from, to, [this, relShift] (double loopPosition, const FinalNoteEvent& e)
            {
                const auto rel = loopPosition + relShift;
                const auto sampleOffset = beatsToSampleOffset (rel, bpm, sampleRate);

                if (sampleOffset < 0)
                {
                    reportNegativeSchedule ({ sampleOffset, rel, windowStart, windowEnd, e.note });
                    return;
                }

                if (draw (e))
                    addNote (rel, rel + e.duration, e);
            });
        }

        // An Ahead block: the events between the previous block's end and this
        // block's start start at once, and end as if they had started on time.
        void catchUp (double from, double to, double gap)
        {
            forEachInStretch (from, to, [this, gap] (double, const FinalNoteEvent& e)
            {
                if (draw (e))
                    addNote (0.0, e.duration - gap, e);
            });
        }

    private:
        template <typename Function>
        void forEachInStretch (double from, double to, Function&& function)
        {
            if (! (to > from) || ! hasEvents)
                return;

            const auto& map = track.finalNoteEvents;
            auto& cursor = track.scheduleCursor;

            for (int k = -1; k <= 1; ++k)
            {
                const ShiftedStretch stretch (from, to, offset, loopLength, k);

                if (stretch.missesKeys (firstKey, lastKey))
                    continue;

                // The stretch usually starts where the last one ended: the lookup
                // is then already done. No key changed since, or the version moved.
                auto it = cursor.valid && cursor.endVersion == version && sameBits (cursor.endKey, stretch.lo)
                              ? cursor.end
                              : map.lower_bound (stretch.lo);

                // lo < hi here, so the stretch's notes run from it to the first key
                // at or after hi.
                for (; it != map.end() && it->first < stretch.hi; ++it)
                    function (it->first + offset - stretch.shift, it->second);

                cursor.end = it;
                cursor.endKey = stretch.hi;
                cursor.endVersion = version;
                cursor.valid = true;
            }
        }

        bool draw (const FinalNoteEvent& e) noexcept
        {
            const auto id = (size_t) (e.id & (Track::numRenderIds - 1));

            if (e.first)
                track.probabilityDraws[id] = e.probability > track.random.nextFloat();

            return track.probabilityDraws[id];
        }

        void addNote (double onTime, double offTime, const FinalNoteEvent& e) noexcept
        {
            // A full list refuses the note whole: never a note-on without room
            // for its note-off.
            if (! events.hasRoomFor (2))
                return;

            ReservedEvent noteOn;
            noteOn.isNoteOn = true;
            noteOn.channel = track.midiOutChannel;
            noteOn.note = e.note;
            noteOn.velocity = e.velocity;
            noteOn.time = onTime;
            noteOn.track = &track;
            noteOn.output = track.outputDevice;

            ReservedEvent noteOff = noteOn;
            noteOff.isNoteOn = false;
            noteOff.velocity = 0.0f;
            noteOff.time = offTime;

            // The one-sample rule may move the note-on; its own note-off has to
            // follow it wherever it ends up.
            double insertedOnTime = onTime;
            insertToRservedEventList (events, noteOn, bpm, sampleRate, &insertedOnTime);
            const auto onOffset = beatsToSampleOffset (insertedOnTime, bpm, sampleRate);

            // A note-off at or before its own note-on would be sent first (note-offs
            // lead at one offset) and leave the note hanging: a note too short for
            // one sample ends one sample after it starts.
            if (beatsToSampleOffset (offTime, bpm, sampleRate) <= onOffset)
                noteOff.time = samplesToBeats ((double) onOffset + 1.0, bpm, sampleRate);

            insertToRservedEventList (events, noteOff, bpm, sampleRate);
        }

        Track& track;
        ReservedEventList& events;
        const double bpm, sampleRate, offset, loopLength, windowStart, windowEnd;
        bool hasEvents = false;
        double firstKey = 0.0, lastKey = 0.0;
        uint32_t version = 0;
    };
}

//==============================================================================
void Track::processBlock (BlockCallType callType, bool on, bool scheduled, bool recordTarget, bool playing,
                          double sampleRate, double position, double bpm, double offset, double loopLength,
                          bool recording, int blockSize, const juce::MidiBuffer& input, bool flush,
                          const SchedulingContext& context, ReservedEventList& reservedEvents)
{
    // ---- recording (also while a flush request stands) ----------------------
    auto* recordingState = rec.state();

    if (on && playing && recordTarget && recording && rec == 1 && recordingState != nullptr
        && ! input.isEmpty() && sampleRate > 0.0)
    {
        // The standalone places an incoming message one block after its arrival
        // and sends a block's output 200 ms after the block's start; the note is
        // recorded where the player heard it.
        const auto latency = document.isPluginMode()
                                 ? 0.0
                                 : (bpm / 60.0) / 1000.0 * ((double) blockSize / sampleRate * 1000.0 + standaloneOutputDelayMs);

        const auto numSteps = getNumSteps();
        bool recordedAny = false;

        for (const auto metadata : input)
        {
            if (metadata.numBytes < 3)
                continue;

            const auto status = (int) metadata.data[0];

            if (status < 0x80 || status > 0x9f)
                continue;

            const auto note = (int) (metadata.data[1] & 0x7f);
            const auto velocityByte = (int) (metadata.data[2] & 0x7f);
            const auto t = (double) metadata.samplePosition / sampleRate * bpm / 60.0 - latency;
            auto& pending = recordingState->held[(size_t) note];

            if (status >= 0x90 && velocityByte > 0)
            {
                pending.start = position + t;
                pending.velocity = (float) velocityByte * (1.0f / 127.0f);
                continue;
            }

            if (! (pending.velocity > 0.0f))
                continue;

            const auto lengthTicks = roundHalfToEven ((position + t - pending.start) * ticksPerBeat);
            const auto step = std::round ((foldIntoLoop (pending.start, loopLength) - offset) * subdiv);

            if (step >= 0.0 && step < (double) numSteps)
            {
                RecordedNote finished;
                finished.step = (int) step;
                finished.note = note;
                finished.velocity = pending.velocity;
                finished.durationTick = (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                                            (double) std::numeric_limits<int>::max(),
                                                            lengthTicks);

                if (recordingState->finished.push (finished))
                    recordedAny = true;
            }

            pending.velocity = 0.0f;
        }

        if (recordedAny)
        {
            recorded.exchange (true);
            triggerAsyncUpdate();
        }
    }

    // ---- scheduling ----------------------------------------------------------
    if (! on || ! playing || ! isAudible (*this) || ! scheduled || flush)
        return;

    auto& window = context.foldedWindow;

    if (! (window.valid && window.blockSize == blockSize && sameBits (window.position, position)
           && sameBits (window.bpm, bpm) && sameBits (window.sampleRate, sampleRate)
           && sameBits (window.loopLength, loopLength)))
    {
        window.valid = true;
        window.position = position;
        window.bpm = bpm;
        window.sampleRate = sampleRate;
        window.loopLength = loopLength;
        window.blockSize = blockSize;
        window.blockBeats = samplesToBeats ((double) blockSize, bpm, sampleRate);
        window.start = foldIntoLoop (position, loopLength);
        window.end = foldIntoLoop (position + window.blockBeats, loopLength);
    }

    const auto blockBeats = window.blockBeats;

    if (! (loopLength > 0.0) || ! (blockBeats > 0.0) || ! std::isfinite (loopLength) || ! std::isfinite (blockBeats))
        return;

    const auto ws = window.start;
    const auto we = window.end;
    const auto expected = context.expectedPosition;

    // A track with nothing near the play position costs no lock. The published
    // range is the map's as of its last change, so leaving the track here is the
    // same as having looked at the map just before any change still under way.
    double firstKey = 0.0, lastKey = 0.0;

    if (loadRenderedKeyRange (firstKey, lastKey))
    {
        KeyRangeProbe probe (offset, loopLength, firstKey, lastKey);
        visitStretches (probe, callType, ws, we, expected, loopLength);

        if (! probe.mayFindNotes)
            return;
    }

    std::lock_guard<RecursivePriorityMutex> lock (renderLock);

    TrackScheduler scheduler (*this, reservedEvents, bpm, sampleRate, offset, loopLength, ws, we);
    visitStretches (scheduler, callType, ws, we, expected, loopLength);
}

//==============================================================================
void Track::publishRenderedKeyRange() noexcept
{
    const auto& map = finalNoteEvents;
    const auto first = map.empty() ? std::numeric_limits<double>::infinity() : map.begin()->first;
    const auto last = map.empty() ? -std::numeric_limits<double>::infinity() : map.rbegin()->first;

    // Only writers holding renderLock come here, so the version is theirs alone.
    const auto version = renderedKeyRangeVersion.load();
    renderedKeyRangeVersion.store (version + 1);
    renderedFirstKey.store (first);
    renderedLastKey.store (last);
    renderedKeyRangeVersion.store (version + 2);
}

bool Track::loadRenderedKeyRange (double& first, double& last) const noexcept
{
    const auto version = renderedKeyRangeVersion.load();

    if ((version & 1u) != 0)
        return false;

    first = renderedFirstKey.load();
    last = renderedLastKey.load();
    return renderedKeyRangeVersion.load() == version;
}

//==============================================================================
int Track::commitRecordedNotes()
{
    int written = 0;
    RecordedNote finished;
    auto* recordingState = rec.state();

    while (recordingState != nullptr && recordingState->finished.pop (finished))
    {
        // The track may have become shorter since the note was recorded.
        if (finished.step < 0 || finished.step >= getNumSteps() || finished.note < 0 || finished.note >= numNoteNumbers)
            continue;

        CoreNoteEvent event;
        event.velocity = finished.velocity;
        event.durationTick = finished.durationTick;
        event.selected = false;
        event.substepDiv = 1;
        event.ssDivMethod = false;
        event.muted = false;
        event.deltaVelRelAdditive.fill (0.0f);
        event.probability = 1.0f;

        setNote (finished.step, finished.note, event, false);
        ++written;
    }

    // Listeners hear of these notes even when the real-time side's flag was
    // already taken by an earlier update.
    if (written > 0)
        recorded.store (true);

    return written;
}

//==============================================================================
void Track::monitorOut (const std::vector<int>& notes)
{
    const auto old = currentAudition.load();

    if (notes.empty())
        return;

    if ((int) notes.size() == old.count && std::equal (notes.begin(), notes.end(), old.notes))
        return;

    MonitorEntry entry;
    entry.count = (int) std::min<size_t> (notes.size(), 128);
    entry.velocity = auditionVelocity;
    // The bits a MIDI message keeps of a note number.
    std::transform (notes.begin(), notes.begin() + entry.count, entry.notes,
                    [] (int note) { return (std::uint8_t) (note & 0x7f); });

    if (document.isPluginMode())
    {
        // The slot changes before the old set's note-offs are queued, so the
        // block that takes those note-offs has already taken, or will never
        // see, the note-ons they end.
        pendingAudition.exchange (entry);

        if (old.count > 0)
            auditionOffQueue.enqueue (old);
    }
    else
    {
        juce::MidiBuffer buffer;

        for (int i = 0; i < old.count; ++i)
            buffer.addEvent (makeNoteOffMessage (midiOutChannel, old.notes[i]), 0);

        for (int i = 0; i < entry.count; ++i)
            buffer.addEvent (auditionNoteOn (midiOutChannel, entry.notes[i]), 0);

        if (auto* device = outputDevice.load())
            MidiOutputSeam::get().sendBlockOfMessages (*device, buffer,
                                                       juce::Time::getMillisecondCounterHiRes() + standaloneAuditionLeadMs,
                                                       48000.0);
    }

    currentAudition.store (entry);
}

void Track::resetMonitorOut()
{
    const auto current = currentAudition.load();

    if (document.isPluginMode())
    {
        // Note-ons the real-time side has not taken yet are taken back before
        // the note-offs are queued, so no block can send a note-on after the
        // note-off that ends it, whichever of the two it takes first.
        pendingAudition.exchange (MonitorEntry {});

        if (current.count > 0)
            auditionOffQueue.enqueue (current);

        currentAudition.store (MonitorEntry {});
        return;
    }

    if (current.count <= 0)
        return;

    juce::MidiBuffer buffer;

    for (int i = 0; i < current.count; ++i)
        buffer.addEvent (makeNoteOffMessage (midiOutChannel, current.notes[i]), 0);

    if (auto* device = outputDevice.load())
        MidiOutputSeam::get().sendBlockOfMessages (*device, buffer,
                                                   juce::Time::getMillisecondCounterHiRes() + standaloneAuditionLeadMs,
                                                   48000.0);

    currentAudition.store (MonitorEntry {});
}

//==============================================================================
void Track::exportNotes (std::vector<ExportedNote>& notes, double offset)
{
    std::lock_guard<RecursivePriorityMutex> lock (renderLock);
    const auto channel = juce::jlimit (1, 16, midiOutChannel.load());

    for (const auto& [key, e] : finalNoteEvents)
        notes.push_back ({ (key + offset) * ticksPerBeat, (key + e.duration + offset) * ticksPerBeat,
                           channel, e.note & 0x7f, (int) velocityToByte (e.velocity) });
}

void Track::exportMIDI (juce::MidiMessageSequence& sequence, double offset)
{
    std::vector<ExportedNote> notes;
    exportNotes (notes, offset);

    for (const auto& n : notes)
    {
        auto noteOn = juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) n.velocity);
        noteOn.setTimeStamp (n.onTick);
        sequence.addEvent (noteOn);

        auto noteOff = makeNoteOffMessage (n.channel, n.note);
        noteOff.setTimeStamp (n.offTick);
        sequence.addEvent (noteOff);
    }
}
