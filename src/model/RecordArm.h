#pragma once

#include "engine/Scheduling.h"

#include <array>
#include <atomic>
#include <memory>

// A track's record switch, and the working state of recording that goes with it.
// Most tracks are never armed, and recording's state (the notes held down and
// the finished notes on their way to the message thread) is several kilobytes:
// it is made the first time the track is armed and kept until the track goes,
// so the real-time side, which reads it only while the switch is on, always
// finds it there and never sees it go.
class RecordArm
{
public:
    struct HeldNote
    {
        double start = 0.0;
        float velocity = 0.0f;
    };

    struct State
    {
        std::array<HeldNote, 128> held {};
        RecordedNoteQueue finished;
    };

    RecordArm() = default;
    ~RecordArm() { delete recordingState.load(); }

    RecordArm (const RecordArm&) = delete;
    RecordArm& operator= (const RecordArm&) = delete;

    // Not from the real-time side: arming may allocate the state.
    RecordArm& operator= (int newValue)
    {
        store (newValue);
        return *this;
    }

    void store (int newValue)
    {
        if (newValue != 0 && recordingState.load (std::memory_order_acquire) == nullptr)
        {
            auto made = std::make_unique<State>();
            State* expected = nullptr;

            if (recordingState.compare_exchange_strong (expected, made.get(), std::memory_order_acq_rel))
                made.release();
        }

        // Published after the state, so whoever sees the switch on sees the state.
        value.store (newValue, std::memory_order_release);
    }

    int load() const noexcept               { return value.load (std::memory_order_acquire); }
    operator int() const noexcept           { return load(); }

    // Null until the track is first armed; any thread.
    State* state() const noexcept           { return recordingState.load (std::memory_order_acquire); }

private:
    std::atomic<int> value { 0 };
    std::atomic<State*> recordingState { nullptr };
};
