#pragma once

#include <JuceHeader.h>

// Turns what a host's play head reports for each block into the musical
// position the plug-in follows. Hosts differ in what they give:
//
// - Some give no musical position at all while playing, only their sample
//   position and tempo (an LV2 host whose position carries the bar and the beat
//   within the bar, which the framework's LV2 wrapper does not pass on). The
//   position is then counted from the host's samples, never taken as beat 0.
// - Some round the musical position (to a tick of 1/960 or 1/1920 beat), so
//   consecutive blocks do not quite join. While the host's sample clock runs on
//   without a gap and its position stays within such rounding of where the
//   previous block ended, the exact continuation is followed, so every note
//   keeps its exact sample.
// - LV2 hosts may report the position only when it changes: a block without
//   any report continues from the previous one.
//
// Used on the host's audio thread only; allocates nothing.
class HostPositionFollower
{
public:
    // What one block follows.
    struct Block
    {
        bool playing = false;
        double bpm = 60.0;
        double ppq = 0.0;           // quarter notes, before the document's beat shift
        juce::int64 samples = 0;    // the host's time in samples
    };

    // How far a host's position may lie from the exact continuation and still
    // be that continuation, rounded: a tick at 960 per beat. Half the
    // scheduler's drift tolerance, so a host whose position slowly walks away
    // from the continuation (a tempo ramp) is taken up as drift long before
    // the difference could count as a relocation.
    static constexpr double roundingTolerance = 1.0 / 960.0;

    // The block of numSamples samples that the host reports as hostInfo (none
    // when its play head had no answer). stillFollowing says whether the
    // document still follows the host; only then does a block without any
    // report continue the previous one.
    Block follow (const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostInfo, bool stillFollowing,
                  double sampleRate, int numSamples) noexcept;

private:
    double continuation (double sampleRate) const noexcept;
    void advance (const Block& block, bool continuesExactly, int numSamples) noexcept;

    bool following = false;             // the previous block followed a playing host

    // The position and tempo of the last anchor, and the samples played since
    // at that tempo: the continuation is counted from there, not summed block
    // by block, so it stays exact over any length of play.
    double anchorPpq = 0.0;
    double anchorBpm = 60.0;
    juce::int64 samplesSinceAnchor = 0;

    bool hostGaveSamples = false;       // whether the last report held a sample position
    juce::int64 nextHostSamples = 0;    // where the host's sample clock continues
};
