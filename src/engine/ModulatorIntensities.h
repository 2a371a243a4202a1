#pragma once

// Read on any thread, the real-time one included (a recording track renders there);
// written on the message thread or on the thread a host restores a saved state from.

#include <array>
#include <atomic>
#include <cstddef>

/**
    The three intensities of a modulator, stored and loaded as one unit.

    A std::atomic of three doubles is not lock-free (the library guards it with a
    hidden lock), so the real-time side could block behind an editor. Instead the
    values live in a small ring of slots, each guarded by a sequence counter, and an
    index names the slot that holds the newest complete triple. A writer fills a slot
    nobody reads as current and then publishes it; a reader copies the published slot
    and checks its counter. A reader therefore never waits for a writer that is half
    way through a store: it only retries when a newer triple was published meanwhile.
*/
class AtomicIntensities
{
public:
    using Values = std::array<double, 3>;

    AtomicIntensities() noexcept;
    explicit AtomicIntensities (const Values& initial) noexcept;

    AtomicIntensities (const AtomicIntensities&) = delete;
    AtomicIntensities& operator= (const AtomicIntensities&) = delete;

    /** Returns all three values as one consistent snapshot. Never allocates or blocks. */
    Values load() const noexcept;

    /** Replaces all three values at once. Never allocates. */
    void store (const Values& newValues) noexcept;

    double operator[] (std::size_t index) const noexcept   { return load()[index]; }

private:
    static constexpr unsigned numSlots = 8;

    struct Slot
    {
        std::atomic<unsigned> sequence { 0 };    // odd while a writer fills the slot
        std::atomic<double> values[3];
    };

    Slot slots[numSlots];
    std::atomic<unsigned> published { 0 };
    std::atomic<unsigned> nextTicket { 0 };

    static_assert (std::atomic<double>::is_always_lock_free, "intensities need lock-free doubles");
    static_assert (std::atomic<unsigned>::is_always_lock_free, "intensities need lock-free counters");
};
