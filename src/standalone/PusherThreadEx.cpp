// run, runPass, takeIncomingMessages and sendBlock run on the clock thread
// "PusherThread"; handleIncomingMidiMessage on the system's MIDI input thread;
// ContinuousMillisecondCounter on both. The clock thread takes incomingLock only
// to move the queued input into a block, and trackLock around the block and its
// sending, never both at once.

#include "standalone/PusherThreadEx.h"

#include "engine/MidiOutputSeam.h"
#include "model/TrackLock.h"

#include <cmath>
#include <mutex>

namespace
{
    // The output devices' own threads drop a message that is more than 200 ms
    // late when they get to it. A late block's note-offs are handed over 100 ms
    // in the past instead, which leaves those threads time to send them.
    constexpr double outputDropAgeMs = 200.0;
    constexpr double lateMessageAgeMs = 100.0;
}

//==============================================================================
ContinuousMillisecondCounter::ContinuousMillisecondCounter (RawCounter rawCounter)
    : raw (rawCounter != nullptr ? std::move (rawCounter) : RawCounter ([] { return juce::Time::getMillisecondCounter(); })),
      latest ((juce::int64) raw())
{
}

juce::int64 ContinuousMillisecondCounter::now() noexcept
{
    const auto value = raw();
    auto seen = latest.load();

    for (;;)
    {
        // The raw counter's step since the latest reading, modulo 2^32. A reading
        // a little older than one another thread stored gives a small negative step.
        const auto step = (juce::int32) (value - (juce::uint32) seen);
        const auto result = seen + step;

        if (step <= 0 || latest.compare_exchange_weak (seen, result))
            return result;
    }
}

double ContinuousMillisecondCounter::toRawCounter (double milliseconds) noexcept
{
    return std::fmod (milliseconds, 4294967296.0);
}

//==============================================================================
PusherThreadEx::PusherThreadEx (const juce::String& name, PlayHead* head, MidiProcessor* blockProcessor,
                                ContinuousMillisecondCounter::RawCounter millisecondCounter)
    : juce::Thread (name),
      playHead (head),
      processor (blockProcessor),
      audioBuffer (0, 0),
      clock (std::move (millisecondCounter))
{
    outputBuffers.reserve (10);
    incomingMessages.reserve (1024);
    inputBuffer.ensureSize (8192);
    retimed.ensureSize (64);
}

PusherThreadEx::~PusherThreadEx() = default;

void PusherThreadEx::run()
{
    while (! threadShouldExit())
    {
        runPass();
        wait (pauseBetweenPassesMs);
    }
}

void PusherThreadEx::runPass()
{
    auto& head = *playHead;
    const auto bpm = head.bpm.load();
    const bool advancing = head.transportState.load() != 0;
    const auto now = clock.now();

    if (head.restartRequested.exchange (false))
    {
        const auto start = head.startPpq.load();
        head.startTimeMs = now;
        head.samplePosition = 0;
        head.ppqPosition = start;
        head.ppqCompensation = 0.0;
        head.displayPpq.store (start);
    }

    // Samples of the clock since the restart. Counted from whole milliseconds,
    // 48 samples each, so the arithmetic is exact.
    const auto target = (now - head.startTimeMs) * (juce::int64) (clockRate / 1000.0);

    if (head.samplePosition > target)
        return;

    // One tempo for every block of the pass.
    const auto increment = bpm * ((double) blockLength / clockRate) / 60.0;
    const auto beatsPerMs = bpm / 60.0 / 1000.0;

    // Every block whose start has come, back to back; the exit request is
    // honoured between blocks, so a long catch-up never holds up shut-down.
    while (head.samplePosition <= target && ! threadShouldExit())
    {
        const auto blockStartMs = (double) head.startTimeMs + (double) head.samplePosition / (clockRate / 1000.0);
        const auto sendTimeMs = blockStartMs + sendDelayMs;

        takeIncomingMessages (blockStartMs);

        for (auto& wrapper : outputBuffers)
        {
            wrapper.device = nullptr;
            wrapper.buffer.clear();
        }

        {
            // The block's messages go out before the lock is let go: an output
            // device is withdrawn from the tracks under this lock before it is
            // deleted, so none in outputBuffers can go while it is in use.
            const std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            processor->processBlock (audioBuffer, inputBuffer, outputBuffers);
            sendBlock (sendTimeMs, (double) now);
        }

        if (advancing)
        {
            head.addToPosition (increment);
            head.addToPosition (head.pendingPpqJump.exchange (0.0));

            // What is heard now was rendered 200 ms ago; the shown position never
            // goes back between restarts.
            const auto shown = head.ppqPosition + head.ppqCompensation - beatsPerMs * sendDelayMs;

            if (shown > head.displayPpq.load())
                head.displayPpq.store (shown);
        }

        head.samplePosition += blockLength;
    }
}

void PusherThreadEx::takeIncomingMessages (double blockStartMs)
{
    inputBuffer.clear();

    const std::lock_guard<RecursivePriorityMutex> lock (incomingLock);

    for (const auto& incoming : incomingMessages)
    {
        // Each message lands one block length after its arrival on the block's
        // time line, held inside the block.
        const auto age = std::trunc ((blockStartMs - incoming.arrivalMs) * (clockRate / 1000.0));
        const auto offset = age > (double) blockLength ? 0
                                                       : (int) std::min ((double) blockLength - age, (double) (blockLength - 1));
        inputBuffer.addEvent (incoming.message, offset);
    }

    incomingMessages.clear();
}

void PusherThreadEx::sendBlock (double sendTimeMs, double nowMs)
{
    auto& seam = MidiOutputSeam::get();
    const auto retimeBefore = nowMs - lateMessageAgeMs;
    const auto droppedBefore = nowMs - outputDropAgeMs;
    const auto msPerSample = 1000.0 / clockRate;

    for (auto& wrapper : outputBuffers)
    {
        if (wrapper.device == nullptr || wrapper.buffer.isEmpty())
            continue;

        if (sendTimeMs >= retimeBefore)
        {
            seam.sendBlockOfMessages (*wrapper.device, wrapper.buffer,
                                      ContinuousMillisecondCounter::toRawCounter (sendTimeMs), clockRate);
            continue;
        }

        // A late block: a note-off the output would drop goes out at once, so no
        // note is left hanging. The other late messages fare as the output would
        // treat them, and keep their order behind those note-offs.
        for (const auto metadata : wrapper.buffer)
        {
            auto at = sendTimeMs + metadata.samplePosition * msPerSample;

            if (at < retimeBefore)
            {
                if (at < droppedBefore && ! metadata.getMessage().isNoteOff())
                    continue;

                at = retimeBefore;
            }

            retimed.clear();
            retimed.addEvent (metadata.data, metadata.numBytes, 0);
            seam.sendBlockOfMessages (*wrapper.device, retimed, ContinuousMillisecondCounter::toRawCounter (at), clockRate);
        }
    }
}

void PusherThreadEx::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto arrival = (double) clock.now();

    // MIDI thru first; the document takes its own lock, never together with ours.
    processor->monitorInput (message);

    const std::lock_guard<RecursivePriorityMutex> lock (incomingLock);
    incomingMessages.push_back ({ arrival, message });
}
