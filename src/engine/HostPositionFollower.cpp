// Runs on the host's audio thread, before the block takes any lock.

#include "engine/HostPositionFollower.h"

#include <cmath>

namespace
{
    double samplesToBeats (juce::int64 samples, double bpm, double sampleRate) noexcept
    {
        return sampleRate > 0.0 ? (double) samples / sampleRate * bpm / 60.0 : 0.0;
    }
}

HostPositionFollower::Block HostPositionFollower::follow (const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostInfo,
                                                          bool stillFollowing, double sampleRate, int numSamples) noexcept
{
    Block block;

    if (! hostInfo.hasValue())
    {
        if (! (following && stillFollowing))
        {
            following = false;
            return block;
        }

        block.playing = true;
        block.bpm = anchorBpm;
        block.ppq = continuation (sampleRate);
        block.samples = nextHostSamples;
        advance (block, true, numSamples);
        return block;
    }

    const auto hostPpq = hostInfo->getPpqPosition();
    const auto hostSamples = hostInfo->getTimeInSamples();

    block.playing = hostInfo->getIsPlaying();
    block.bpm = hostInfo->getBpm().orFallback (60.0);
    block.samples = hostSamples.orFallback ((juce::int64) 0);

    if (! block.playing)
    {
        block.ppq = hostPpq.orFallback (0.0);
        following = false;
        return block;
    }

    // Whether this block joins the previous one on the host's sample clock (a
    // host that never reports samples can only be judged by its position).
    const bool sampleClockRunsOn = hostSamples.hasValue() ? (hostGaveSamples && *hostSamples == nextHostSamples)
                                                          : ! hostGaveSamples;
    const bool continues = following && sampleClockRunsOn;
    const auto expected = continuation (sampleRate);
    bool continuesExactly = false;

    if (hostPpq.hasValue())
    {
        continuesExactly = continues && std::abs (*hostPpq - expected) <= roundingTolerance;
        block.ppq = continuesExactly ? expected : *hostPpq;
    }
    else if (continues)
    {
        continuesExactly = true;
        block.ppq = expected;
    }
    else
    {
        // A start or a relocation without a musical position: counted from the
        // host's samples at its tempo (0 when it gives neither).
        block.ppq = samplesToBeats (block.samples, block.bpm, sampleRate);
    }

    hostGaveSamples = hostSamples.hasValue();
    advance (block, continuesExactly, numSamples);
    return block;
}

double HostPositionFollower::continuation (double sampleRate) const noexcept
{
    return anchorPpq + samplesToBeats (samplesSinceAnchor, anchorBpm, sampleRate);
}

void HostPositionFollower::advance (const Block& block, bool continuesExactly, int numSamples) noexcept
{
    // A new anchor wherever the position was taken from the host or the tempo
    // changed; the continuation from the old one holds up to this block.
    if (! continuesExactly || block.bpm != anchorBpm)
    {
        anchorPpq = block.ppq;
        anchorBpm = block.bpm;
        samplesSinceAnchor = 0;
    }

    samplesSinceAnchor += numSamples;
    nextHostSamples = block.samples + numSamples;
    following = true;
}
