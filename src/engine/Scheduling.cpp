// Runs on the real-time thread (the host's audio thread or the standalone's
// pusher thread) while it holds trackLock, except the list's constructor and
// setCapacity. Nothing here allocates, locks, logs or does I/O.

#include "engine/Scheduling.h"

#include "model/AtomicSlot.h"
#include "model/Pattern.h"
#include "model/Track.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

static bool goesBefore (const ReservedEvent& a, int offsetA, const ReservedEvent& b, int offsetB) noexcept;

//==============================================================================
ReservedEventList::ReservedEventList (size_t capacityToReserve)
{
    setCapacity (capacityToReserve);
}

void ReservedEventList::setCapacity (size_t newCapacity)
{
    maximumSize = std::max<size_t> (newCapacity, 2);
    events.reserve (maximumSize);
    pendingTracks.reserve (maximumSize);
    stillInDocument.reserve (maximumSize);

    if (events.size() > maximumSize)
        events.resize (maximumSize);
}

bool ReservedEventList::insert (const_iterator position, const ReservedEvent& event) noexcept
{
    if (events.size() >= maximumSize)
        return false;

    events.insert (position, event);
    return true;
}

bool ReservedEventList::push_back (const ReservedEvent& event) noexcept
{
    if (events.size() >= maximumSize)
        return false;

    events.push_back (event);
    return true;
}

void ReservedEventList::sort (double bpm, double sampleRate) noexcept
{
    // Stable insertion sort: an element moves left only past elements that go
    // strictly after it.
    if (events.empty())
        return;

    // The offset of events[i - 1]: an element that stays where it is becomes the
    // next one's left neighbour, and one that moves left leaves the same
    // neighbour behind at i.
    auto previousOffset = beatsToSampleOffset (events[0].time, bpm, sampleRate);

    for (size_t i = 1; i < events.size(); ++i)
    {
        const auto offset = beatsToSampleOffset (events[i].time, bpm, sampleRate);

        if (! goesBefore (events[i], offset, events[i - 1], previousOffset))
        {
            previousOffset = offset;
            continue;
        }

        const auto moving = events[i];
        size_t j = i;

        while (j > 0 && goesBefore (moving, offset, events[j - 1], beatsToSampleOffset (events[j - 1].time, bpm, sampleRate)))
        {
            events[j] = events[j - 1];
            --j;
        }

        events[j] = moving;
    }
}

//==============================================================================
double roundHalfToEven (double value) noexcept
{
    if (! std::isfinite (value))
        return value;

    const auto lower = std::floor (value);
    const auto fraction = value - lower;

    if (fraction < 0.5)
        return lower;

    if (fraction > 0.5)
        return lower + 1.0;

    return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int beatsToSampleOffset (double beats, double bpm, double sampleRate) noexcept
{
    // Offsets far outside any block are clamped, so a stalled tempo (0 bpm) or a
    // broken value can never turn into undefined integer conversion.
    constexpr double limit = 1.0e9;

    const auto samples = beats / (bpm / 60.0) * sampleRate;

    if (std::isnan (samples))
        return 0;

    return (int) juce::jlimit (-limit, limit, roundHalfToEven (samples));
}

double foldIntoLoop (double x, double length) noexcept
{
    if (! (length > 0.0))
        return 0.0;

    auto r = std::fmod (x, length);

    if (r < 0.0)
        r += length;

    // x slightly below a multiple of length can come out as length itself.
    if (r >= length)
        r = 0.0;

    return r;
}

double foldedDifference (double loopPosition, double expected, double length) noexcept
{
    auto diff = loopPosition - expected;

    if (loopPosition > expected && loopPosition - expected > length / 2.0)
        diff -= length;
    else if (loopPosition < expected && expected - loopPosition > length / 2.0)
        diff += length;

    return diff;
}

BlockCallType blockCallTypeFor (double diff) noexcept
{
    if (diff == 0.0)
        return BlockCallType::Exact;

    if (diff > 0.0 && diff <= blockDriftTolerance)
        return BlockCallType::Ahead;

    if (diff < 0.0 && diff >= -blockDriftTolerance)
        return BlockCallType::Behind;

    return BlockCallType::Jump;
}

//==============================================================================
juce::uint8 velocityToByte (float velocity) noexcept
{
    const float scaled = velocity * 127.0f;

    if (std::isnan (scaled))
        return 0;

    const auto rounded = roundHalfToEven ((double) scaled);
    return (juce::uint8) juce::jlimit (0.0, 127.0, rounded);
}

static int channelInRange (int channel) noexcept
{
    return juce::jlimit (1, 16, channel);
}

juce::MidiMessage makeNoteOnMessage (int channel, int note, float velocity) noexcept
{
    return juce::MidiMessage ((int) (0x90 + (channelInRange (channel) - 1)),
                              note & 0x7f,
                              (int) velocityToByte (velocity));
}

juce::MidiMessage makeNoteOffMessage (int channel, int note) noexcept
{
    return juce::MidiMessage ((int) (0x80 + (channelInRange (channel) - 1)), note & 0x7f, 0);
}

juce::MidiMessage makeNoteMessage (const ReservedEvent& event) noexcept
{
    return event.isNoteOn ? makeNoteOnMessage (event.channel, event.note, event.velocity)
                          : makeNoteOffMessage (event.channel, event.note);
}

//==============================================================================
// reservedEventComp with the two sample offsets already worked out: the list's
// searches and its sort keep one side's offset across many comparisons.
static bool goesBefore (const ReservedEvent& a, int offsetA, const ReservedEvent& b, int offsetB) noexcept
{
    if (offsetA != offsetB)
        return offsetA < offsetB;

    // Any fixed total order of the outputs will do; addresses are one.
    if (a.output != b.output)
        return std::less<const juce::MidiOutput*>() (a.output, b.output);

    if (a.isNoteOn != b.isNoteOn)
        return ! a.isNoteOn;

    if (a.channel != b.channel)
        return a.channel < b.channel;

    return a.note < b.note;
}

bool reservedEventComp (double bpm, double sampleRate, const ReservedEvent& a, const ReservedEvent& b) noexcept
{
    return goesBefore (a, beatsToSampleOffset (a.time, bpm, sampleRate), b, beatsToSampleOffset (b.time, bpm, sampleRate));
}

bool insertToRservedEventList (ReservedEventList& events, const ReservedEvent& event, double bpm, double sampleRate) noexcept
{
    return insertToRservedEventList (events, event, bpm, sampleRate, nullptr);
}

bool insertToRservedEventList (ReservedEventList& events, const ReservedEvent& event, double bpm, double sampleRate,
                               double* storedTime) noexcept
{
    if (storedTime != nullptr)
        *storedTime = event.time;

    if (! events.hasRoomFor (1))
        return false;

    // Where the event goes among the pending ones: its own offset is worked out
    // once for the whole search.
    auto positionFor = [&events, bpm, sampleRate] (const ReservedEvent& e, int offsetOfE)
    {
        return std::upper_bound (events.begin(), events.end(), e,
                                 [offsetOfE, bpm, sampleRate] (const ReservedEvent& a, const ReservedEvent& b)
                                 {
                                     return goesBefore (a, offsetOfE, b, beatsToSampleOffset (b.time, bpm, sampleRate));
                                 });
    };

    const auto offset = beatsToSampleOffset (event.time, bpm, sampleRate);
    auto position = positionFor (event, offset);

    if (event.isNoteOn)
    {

        for (auto it = position; it != events.end(); ++it)
        {
            const auto otherOffset = beatsToSampleOffset (it->time, bpm, sampleRate);

            if (otherOffset > offset + 1)
                break;

            if (otherOffset == offset + 1 && ! it->isNoteOn
                && it->channel == event.channel && it->note == event.note && it->output == event.output)
            {
                auto moved = event;
                moved.time = it->time;
                auto movedPosition = positionFor (moved, otherOffset);

                if (storedTime != nullptr)
                    *storedTime = moved.time;

                return events.insert (movedPosition, moved);
            }
        }
    }

    return events.insert (position, event);
}

//==============================================================================
bool isReservedEventAlive (const ReservedEvent& event, bool patternMode, const juce::String& selectedPatternUuid) noexcept
{
    const auto* track = event.track;

    if (track == nullptr)
        return false;

    const bool audible = track->solo == 1 || (track->soloActive != 1 && track->mute == 0);

    if (! audible)
        return false;

    // The selected pattern's own uuid is usually the very string asked about.
    if (patternMode)
        return track->pattern != nullptr
               && (track->pattern->uuid.getCharPointer() == selectedPatternUuid.getCharPointer()
                   || track->pattern->uuid == selectedPatternUuid);

    return true;
}

void renderToMidiBuffer (ReservedEventList& events, double sampleRate, int blockSize, bool patternMode,
                         bool on, bool playing, double bpm, bool flush,
                         const juce::String& selectedPatternUuid, EmitCallback emit)
{
    if (events.empty())
        return;

    if (! on || flush)
    {
        // The purge of this block has already sent every pending note-off.
        events.clear();
        return;
    }

    const auto blockBeats = (double) blockSize / sampleRate * bpm / 60.0;
    const bool tempoRuns = blockBeats > 0.0 && std::isfinite (blockBeats);

    // Where the walk has got to in this block: the offset of the last event it
    // emitted. The list is in offset order, so it only ever moves forward.
    int walkOffset = 0;

    events.retainIf ([&] (ReservedEvent& event)
    {
        const auto offset = beatsToSampleOffset (event.time, bpm, sampleRate);

        if (! playing || ! isReservedEventAlive (event, patternMode, selectedPatternUuid))
        {
            // Mute and solo are switched without trackLock, so a track can fall
            // silent after this block's purge, even between two of its own events
            // here. Its note-ons go silently; a note-off is still sent, where the
            // walk is, so that it follows a note-on this walk may have emitted.
            if (! event.isNoteOn)
                emit (event, walkOffset);

            return false;
        }

        if (offset >= blockSize)
        {
            // With the tempo at a standstill nothing becomes due and nothing ages.
            if (tempoRuns)
                event.time -= blockBeats;

            return true;
        }

        walkOffset = std::max (offset, 0);
        emit (event, walkOffset);
        return false;
    });
}

//==============================================================================
namespace
{
    AtomicSlot<NegativeScheduleReport> lastNegativeSchedule;
    std::atomic<bool> negativeSchedulePending { false };
}

void reportNegativeSchedule (const NegativeScheduleReport& report) noexcept
{
    lastNegativeSchedule.store (report);
    negativeSchedulePending.store (true);
}

bool hasNegativeScheduleReport() noexcept
{
    return negativeSchedulePending.load();
}

bool takeNegativeScheduleReport (NegativeScheduleReport& report) noexcept
{
    if (! negativeSchedulePending.exchange (false))
        return false;

    report = lastNegativeSchedule.load();
    return true;
}
