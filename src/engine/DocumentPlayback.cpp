// The document's side of playback.
//
// schedule, processBlock, detachPendingEventsOfDepartedTracks and
// acknowledgeFlush run on the real-time thread (the standalone's pusher thread,
// or the host's audio thread through the plug-in processor) and hold trackLock
// for the whole block; they allocate nothing once the caller's output wrappers
// have grown to the size of a busy block, log nothing and do no I/O.
// monitorInput runs on the system's MIDI input thread and takes trackLock.
// prepareToPlay runs on the caller's thread; handleAsyncUpdate on the message
// thread.

#include "model/TempelloDocument.h"

#include "engine/MidiOutputSeam.h"
#include "engine/Scheduling.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Tempello.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>

namespace
{
    // Standalone output: the messages of one device gather in one wrapper, in
    // the order they are emitted. Wrappers left in the vector by the previous
    // block are reused with their storage, so a caller that keeps its vector
    // across blocks makes the block allocation-free once the buffers have grown.
    class WrapperWriter
    {
    public:
        explicit WrapperWriter (std::vector<MidiBufferWrapper>& outputsIn) : outputs (outputsIn)
        {
            for (auto& wrapper : outputs)
            {
                wrapper.buffer.clear();
                wrapper.device = nullptr;
            }
        }

        void add (juce::MidiOutput* device, const juce::MidiMessage& message, int sampleOffset)
        {
            if (device == nullptr)
                return;

            for (size_t i = 0; i < used; ++i)
            {
                if (outputs[i].device == device)
                {
                    outputs[i].buffer.addEvent (message, sampleOffset);
                    return;
                }
            }

            if (used == outputs.size())
            {
                // Room for a busy block from the start, so a slot that later
                // serves another device rarely has to grow.
                outputs.emplace_back();
                outputs.back().buffer.ensureSize (initialBufferBytes);
            }

            auto& wrapper = outputs[used++];
            wrapper.device = device;
            wrapper.buffer.addEvent (message, sampleOffset);
        }

    private:
        static constexpr size_t initialBufferBytes = 8192;

        std::vector<MidiBufferWrapper>& outputs;
        size_t used = 0;
    };

    const juce::String& noSelectedPattern()
    {
        static const juce::String empty;
        return empty;
    }
}

//==============================================================================
void TempelloDocument::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

//==============================================================================
void TempelloDocument::detachPendingEventsOfDepartedTracks() noexcept
{
    const auto departures = trackDepartures.load();

    if (departures == departuresChecked)
        return;

    departuresChecked = departures;

    if (reservedEvents.empty())
        return;

    // Only addresses are compared here: a track that left the document may have
    // been freed already and must not be read.
    reservedEvents.detachTracksNotIn ([this] (auto&& visit)
    {
        auto visitPattern = [&visit] (const Pattern* pattern)
        {
            if (pattern != nullptr)
                for (const auto& track : pattern->tracks)
                    visit (track.get());
        };

        for (const auto& pattern : patterns)
            visitPattern (pattern.get());

        // Song entries name the document's patterns; an entry read from a file may
        // still hold one the list does not. Naming a track twice changes nothing,
        // and is cheaper than searching the list for every entry's pattern.
        if (song != nullptr)
            for (const auto& entry : song->entries)
                visitPattern (entry.pattern.get());
    });
}

//==============================================================================
double TempelloDocument::settledExpectedPosition (const Pattern& pattern) const noexcept
{
    const auto& following = pattern.contextFollowing;
    const auto stored = pattern.schedulingContext.expectedPosition;

    if (following.run == 0)
        return stored;

    auto blocks = patternBlocks;
    auto end = patternBlocksEnd;

    if (! (followingList && following.run == followRun))
    {
        // The pattern left the list when that run ended.
        const auto& runEnd = runEnds[(size_t) (following.run % runEnds.size())];

        if (runEnd.run != following.run)
            return stored;

        blocks = runEnd.blocks;
        end = runEnd.end;
    }

    if (blocks > following.fromBlock && following.length > 0)
        return foldIntoLoop (end, (double) following.length);

    return stored;
}

void TempelloDocument::settlePatternContext (Pattern& pattern, juce::int32 newLength) noexcept
{
    // A pattern no block has followed (one being built, say) keeps what it has,
    // and reads nothing the real-time side writes.
    if (pattern.contextFollowing.run == 0)
        return;

    pattern.schedulingContext.expectedPosition = settledExpectedPosition (pattern);

    if (followingList && pattern.contextFollowing.run == followRun)
        pattern.contextFollowing = { followRun, patternBlocks, newLength };
    else
        pattern.contextFollowing = {};
}

void TempelloDocument::followPatternList() noexcept
{
    const auto numPatterns = patterns.size();
    bool same = followingList && numPatterns == followedPatterns.size();

    for (size_t i = 0; same && i < numPatterns; ++i)
        same = patterns[i].get() == followedPatterns[i];

    if (same)
        return;

    // Every pattern of the new list starts this run where the blocks so far left it.
    for (const auto& pattern : patterns)
        pattern->schedulingContext.expectedPosition = settledExpectedPosition (*pattern);

    if (followingList)
        runEnds[(size_t) (followRun % runEnds.size())] = { followRun, patternBlocks, patternBlocksEnd };

    ++followRun;
    selectedPatternsKnown = false;
    followedPatterns.clear();
    followingList = numPatterns <= followedPatterns.capacity();

    for (const auto& pattern : patterns)
    {
        pattern->contextFollowing = followingList ? Pattern::ContextFollowing { followRun, patternBlocks, pattern->numBeats }
                                                  : Pattern::ContextFollowing {};

        if (followingList)
            followedPatterns.push_back (pattern.get());
    }
}

bool TempelloDocument::findSelectedPatterns (const juce::String& selectedPatternUuid) noexcept
{
    if (! followingList)
        return false;

    const auto uuidChanges = patternUuidChanges.load();
    const auto* text = selectedPatternUuid.getCharPointer().getAddress();
    const auto length = std::strlen (text);

    if (length >= selectedPatternsUuid.size())
        return false;

    if (selectedPatternsKnown && selectedPatternsRun == followRun && selectedPatternsUuidChanges == uuidChanges
        && std::memcmp (selectedPatternsUuid.data(), text, length + 1) == 0)
        return true;

    numSelectedPatterns = 0;
    selectedPatternsKnown = false;

    for (const auto& pattern : patterns)
    {
        if (! (pattern->uuid.getCharPointer() == selectedPatternUuid.getCharPointer() || pattern->uuid == selectedPatternUuid))
            continue;

        if (numSelectedPatterns == selectedPatterns.size())
            return false;

        selectedPatterns[numSelectedPatterns++] = pattern.get();
    }

    std::memcpy (selectedPatternsUuid.data(), text, length + 1);
    selectedPatternsRun = followRun;
    selectedPatternsUuidChanges = uuidChanges;
    selectedPatternsKnown = true;
    return true;
}

void TempelloDocument::acknowledgeFlush (juce::uint16 requestWordAtBlockStart) noexcept
{
    // Only the word this block read is acknowledged: a request stored while the
    // block ran makes the exchange fail and stands for the next block.
    auto expected = requestWordAtBlockStart;
    const auto acknowledged = (juce::uint16) (0x100 | (requestWordAtBlockStart & 0xff));
    flushHandshake.compare_exchange_strong (expected, acknowledged);
}

//==============================================================================
void TempelloDocument::schedule (bool isPatternMode, bool isOn, bool playing, bool isRecording, double tempo,
                                 bool songLoop, bool flush, const juce::MidiBuffer& input,
                                 const juce::String& selectedPatternUuid, EmitCallback emit, int numSamples)
{
    const auto samples = numSamples >= 0 ? numSamples : (int) blockSize;
    const auto rate = sampleRate;
    const auto blockBeats = (double) samples / rate * tempo / 60.0;
    const auto pos = ppqPosition + ppqCompensation;

    detachPendingEventsOfDepartedTracks();

    auto dropEvent = [&emit] (const ReservedEvent& event)
    {
        // A dropped note-on goes silently; its note-off is always sent.
        if (! event.isNoteOn)
            emit (event, 0);
    };

    // 1. Purge what can no longer play.
    reservedEvents.retainIf ([&] (const ReservedEvent& event)
    {
        const bool keep = isOn && playing && ! flush
                          && isReservedEventAlive (event, isPatternMode, selectedPatternUuid);

        if (! keep)
            dropEvent (event);

        return keep;
    });

    auto advanceContext = [&] (SchedulingContext& context, double loopLength)
    {
        context.expectedPosition = foldIntoLoop (pos + blockBeats, loopLength);
    };

    if (isPatternMode)
    {
        followPatternList();

        // Every pattern's context moves to the end of this block, so switching
        // patterns while playing is not taken for a jump. The patterns that do not
        // play follow the blocks without being written (followPatternList); when
        // the list can not be followed, or the selected patterns are not known,
        // each is written here, and patterns of one length share one folded position.
        const auto blockEnd = pos + blockBeats;
        double foldedLength = std::numeric_limits<double>::quiet_NaN();
        double foldedEnd = 0.0;

        auto settle = [this] (Pattern& pattern)
        {
            pattern.schedulingContext.expectedPosition = settledExpectedPosition (pattern);
            pattern.contextFollowing = followingList ? Pattern::ContextFollowing { followRun, patternBlocks, pattern.numBeats }
                                                     : Pattern::ContextFollowing {};
        };

        auto advancePattern = [&] (Pattern& pattern, double loopLength)
        {
            if (! (loopLength == foldedLength))
            {
                foldedLength = loopLength;
                foldedEnd = foldIntoLoop (blockEnd, loopLength);
            }

            pattern.schedulingContext.expectedPosition = foldedEnd;
            pattern.contextFollowing = followingList ? Pattern::ContextFollowing { followRun, patternBlocks + 1, pattern.numBeats }
                                                     : Pattern::ContextFollowing {};
        };

        auto isSelected = [&selectedPatternUuid] (const Pattern& pattern)
        {
            return pattern.uuid.getCharPointer() == selectedPatternUuid.getCharPointer()
                   || pattern.uuid == selectedPatternUuid;
        };

        // 2.1 Drift within the tolerance moves the pattern's pending events; a
        // larger one drops them. After the purge only the tracks of the selected
        // patterns have pending events.
        auto correctDrift = [&] (const Pattern& pattern, double loopLength)
        {
            const auto diff = foldedDifference (foldIntoLoop (pos, loopLength),
                                                pattern.schedulingContext.expectedPosition, loopLength);
            const auto* owner = &pattern;

            if (std::abs (diff) > blockDriftTolerance)
            {
                reservedEvents.retainIf ([&] (const ReservedEvent& event)
                {
                    if (event.track == nullptr || event.track->pattern != owner)
                        return true;

                    dropEvent (event);
                    return false;
                });
            }
            else if (diff != 0.0)
            {
                for (auto& event : reservedEvents)
                    if (event.track != nullptr && event.track->pattern == owner)
                        event.time -= diff;
            }
        };

        // 2.3 The tracks of the other patterns neither play nor record, so they are
        // not visited: a document of many patterns costs what the selected one does.
        auto playPattern = [&] (Pattern& pattern)
        {
            const auto loopLength = (double) pattern.numBeats;
            const auto diff = foldedDifference (foldIntoLoop (pos, loopLength),
                                                pattern.schedulingContext.expectedPosition, loopLength);
            const auto callType = blockCallTypeFor (diff);

            for (const auto& track : pattern.tracks)
            {
                const auto trackLoop = track->subdiv > 0 ? (double) track->getNumSteps() / (double) track->subdiv : 0.0;

                track->processBlock (callType, isOn, true, true, playing, rate, pos, tempo, 0.0, trackLoop,
                                     isRecording, samples, input, flush, pattern.schedulingContext, reservedEvents);
            }

            advancePattern (pattern, loopLength);
        };

        if (findSelectedPatterns (selectedPatternUuid))
        {
            for (size_t i = 0; i < numSelectedPatterns; ++i)
            {
                auto& pattern = *selectedPatterns[i];

                if (pattern.numBeats > 0)
                {
                    settle (pattern);
                    correctDrift (pattern, (double) pattern.numBeats);
                }
            }

            // 2.2
            reservedEvents.sort (tempo, rate);

            for (size_t i = 0; i < numSelectedPatterns; ++i)
                if (selectedPatterns[i]->numBeats > 0)
                    playPattern (*selectedPatterns[i]);
        }
        else
        {
            // The list is too long to follow, or the selected patterns are too
            // many to remember: every pattern is written, and the selected ones
            // play in the document's order.
            for (const auto& pattern : patterns)
            {
                settle (*pattern);

                const auto loopLength = (double) pattern->numBeats;

                if (! (loopLength > 0.0))
                    continue;

                // Nothing reads another pattern's context before the next block.
                if (isSelected (*pattern))
                    correctDrift (*pattern, loopLength);
                else
                    advancePattern (*pattern, loopLength);
            }

            // 2.2
            reservedEvents.sort (tempo, rate);

            for (const auto& pattern : patterns)
                if (pattern->numBeats > 0 && isSelected (*pattern))
                    playPattern (*pattern);
        }

        ++patternBlocks;
        patternBlocksEnd = blockEnd;
    }
    else if (song != nullptr)
    {
        // 3.0 The arrangement changed under the play position (an entry or its
        // pattern removed, entries moved): the notes sounding from it end now.
        const auto layoutChanges = song->layoutChanges.load();

        if (layoutChanges != song->layoutChangesSeen)
        {
            song->layoutChangesSeen = layoutChanges;

            reservedEvents.retainIf ([&] (const ReservedEvent& event)
            {
                dropEvent (event);
                return false;
            });
        }

        // The message side moved playback to where that music now is: until the
        // own clock takes that restart nothing is scheduled from the old place.
        bool awaitingRelocation = false;

        if (song->relocationPending.load())
        {
            awaitingRelocation = restartRequested.load() && transportState.load() == 1;

            if (! awaitingRelocation)
                song->relocationPending.store (false);
        }

        // 3.1 A looping song of no length plays nothing; a song that does not
        // loop plays once.
        const auto loopLength = songLoop ? song->totalLength : 240000.0;

        if (loopLength > 0.0)
        {
            // 3.2 All pending events belong to the song and move together.
            const auto diff = foldedDifference (foldIntoLoop (pos, loopLength),
                                                song->schedulingContext.expectedPosition, loopLength);
            auto callType = BlockCallType::Jump;

            if (std::abs (diff) > blockDriftTolerance)
            {
                reservedEvents.retainIf ([&] (const ReservedEvent& event)
                {
                    dropEvent (event);
                    return false;
                });
            }
            else
            {
                callType = blockCallTypeFor (diff);

                if (diff != 0.0)
                    for (auto& event : reservedEvents)
                        event.time -= diff;
            }

            // 3.3
            double start = 0.0;

            for (auto& entry : song->entries)
            {
                if (awaitingRelocation)
                    break;

                if (entry.pattern == nullptr)
                    continue;

                for (const auto& track : entry.pattern->tracks)
                    track->processBlock (callType, isOn, true, entry.selected, playing, rate, pos, tempo, start,
                                         loopLength, isRecording, samples, input, flush, song->schedulingContext,
                                         reservedEvents);

                start += (double) entry.pattern->numBeats;
            }

            // 3.4
            advanceContext (song->schedulingContext, loopLength);
        }
    }

    if (hasNegativeScheduleReport())
        triggerAsyncUpdate();
}

//==============================================================================
void TempelloDocument::processBlock (juce::AudioBuffer<float>&, const juce::MidiBuffer& input,
                                     std::vector<MidiBufferWrapper>& outputs)
{
    realtimeStarted.exchange (true);

    std::lock_guard<RecursivePriorityMutex> lock (trackLock);

    const auto handshake = flushHandshake.load();
    const bool flush = (handshake & 1) != 0;
    const bool playing = transportState.load() != 0;
    const auto tempo = bpm.load();
    const bool isRecording = recording.load();
    const bool isOn = on.load();
    const bool isPatternMode = patternMode;
    const bool songLoop = song != nullptr && song->loop.load();
    const auto& uuid = selectedPattern != nullptr ? selectedPattern->uuid : noSelectedPattern();

    WrapperWriter writer (outputs);

    auto purged = [&writer] (const ReservedEvent& event, int)
    {
        if (! event.isNoteOn)
            writer.add (event.output, makeNoteOffMessage (event.channel, event.note), 0);
    };

    auto rendered = [&writer] (const ReservedEvent& event, int sampleOffset)
    {
        writer.add (event.output, makeNoteMessage (event), sampleOffset);
    };

    schedule (isPatternMode, isOn, playing, isRecording, tempo, songLoop, flush, input, uuid, purged);
    renderToMidiBuffer (reservedEvents, sampleRate, blockSize, isPatternMode, isOn, playing, tempo, flush, uuid,
                        rendered);

    acknowledgeFlush (handshake);
}

//==============================================================================
void TempelloDocument::monitorInput (const juce::MidiMessage& message)
{
    std::lock_guard<RecursivePriorityMutex> lock (trackLock);

    if (selectedPattern == nullptr)
        return;

    thruTargets.clear();

    for (const auto& track : selectedPattern->tracks)
    {
        auto* device = track->outputDevice.load();

        if (track->rec != 1 || device == nullptr)
            continue;

        const auto channel = juce::jlimit (1, 16, track->midiOutChannel.load());
        const auto target = std::make_pair (device, channel);

        if (std::find (thruTargets.begin(), thruTargets.end(), target) != thruTargets.end())
            continue;

        auto copy = message;

        if (copy.getRawDataSize() > 0 && copy.getRawData()[0] < 0xf0)
            copy.setChannel (channel);

        MidiOutputSeam::get().sendMessageNow (*device, copy);
        thruTargets.push_back (target);
    }
}

//==============================================================================
void TempelloDocument::handleAsyncUpdate()
{
    NegativeScheduleReport report;

    if (takeNegativeScheduleReport (report))
    {
        const auto text = juce::String ("Invalid schedling negative : Scheduled at offset ") + juce::String (report.offset)
                          + "/" + juce::String (report.rel) + "/" + juce::String (report.windowStart)
                          + "/" + juce::String (report.windowEnd) + "/" + "note : " + getNoteString (report.note, nullptr);
        std::cerr << text << std::endl;
        juce::Logger::writeToLog (text);
    }

    if (transportChangePending.exchange (false))
        notifyListeners (DocInfoUpdateListener::TransportChanged);
}
