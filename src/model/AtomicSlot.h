#pragma once

#include <atomic>
#include <thread>
#include <type_traits>

// A value of any trivially copyable type that is loaded, stored and exchanged whole,
// with the interface of std::atomic. Values too large for the processor's atomic
// instructions are guarded by a spin flag held only for the copy itself, so neither side
// can be kept waiting longer than one copy (the real-time side never blocks on a
// sleeping owner for long). Used for the audition slots that cross between the editors
// and the real-time side.
template <typename T>
class AtomicSlot
{
    static_assert (std::is_trivially_copyable<T>::value, "AtomicSlot needs a trivially copyable type");

public:
    AtomicSlot() noexcept = default;
    explicit AtomicSlot (const T& initial) noexcept : value (initial) {}

    AtomicSlot (const AtomicSlot&) = delete;
    AtomicSlot& operator= (const AtomicSlot&) = delete;

    T load() const noexcept
    {
        Guard guard (flag);
        return value;
    }

    void store (const T& newValue) noexcept
    {
        Guard guard (flag);
        value = newValue;
    }

    T exchange (const T& newValue) noexcept
    {
        Guard guard (flag);
        T old = value;
        value = newValue;
        return old;
    }

private:
    struct Guard
    {
        explicit Guard (std::atomic_flag& flagToHold) noexcept : f (flagToHold)
        {
            for (int spins = 0; f.test_and_set (std::memory_order_acquire); ++spins)
                if (spins > 64)
                    std::this_thread::yield();
        }

        ~Guard() { f.clear (std::memory_order_release); }

        std::atomic_flag& f;
    };

    mutable std::atomic_flag flag = ATOMIC_FLAG_INIT;
    T value {};
};
