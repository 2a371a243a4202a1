#pragma once

#include <JuceHeader.h>

#include <functional>

// Folds a burst of continuous edits (a knob being turned, wheel steps) into one
// begin and one end, so the owner takes one undo snapshot when the burst begins
// and pushes one undo step when it ends. A burst ends at the first 100 ms tick
// that finds more than 500 ms passed since the last touch. The ticks run from
// construction, on the ticks every such timer shares (SharedTimerTicks).
class ManipulationTimeouter : public juce::Timer
{
public:
    ManipulationTimeouter();
    ~ManipulationTimeouter() override;

    static constexpr int tickIntervalMs = 100;

    // No more ticks: a burst still open never ends.
    void stopTicking() noexcept;

    // Marks one edit of a burst; call it before applying the change, so that
    // onBegin still sees the state from before the burst.
    void touch();

    void timerCallback() override;

    bool isInBurst() const noexcept     { return lastTouchTime > 0; }

    std::function<void()> onBegin;
    std::function<void()> onEnd;

protected:
    // The clock the bursts are measured with, in milliseconds.
    virtual juce::int64 currentTimeMillis() const;

private:
    juce::int64 lastTouchTime = 0;
    juce::int64 timeout = 500;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManipulationTimeouter)
};
