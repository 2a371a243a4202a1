// load() runs on any thread, the real-time one included; store() on the message
// thread or a host's state thread. Neither allocates nor blocks.

#include "engine/ModulatorIntensities.h"

AtomicIntensities::AtomicIntensities() noexcept
    : AtomicIntensities (Values { 0.0, 0.0, 0.0 })
{
}

AtomicIntensities::AtomicIntensities (const Values& initial) noexcept
{
    for (auto& slot : slots)
        for (std::size_t i = 0; i < 3; ++i)
            slot.values[i].store (initial[i], std::memory_order_relaxed);

    published.store (0, std::memory_order_release);
}

AtomicIntensities::Values AtomicIntensities::load() const noexcept
{
    for (;;)
    {
        const auto& slot = slots[published.load (std::memory_order_acquire) % numSlots];
        const auto before = slot.sequence.load (std::memory_order_acquire);

        // Odd only when writers lapped the whole ring since this slot was published;
        // the published index has moved on by then, so simply look again.
        if ((before & 1u) != 0)
            continue;

        // Acquire loads keep the second look at the counter after the values; a value
        // taken from a writer that had already turned the counter odd makes that look
        // see the change.
        Values result;

        for (std::size_t i = 0; i < 3; ++i)
            result[i] = slot.values[i].load (std::memory_order_acquire);

        if (slot.sequence.load (std::memory_order_relaxed) == before)
            return result;
    }
}

void AtomicIntensities::store (const Values& newValues) noexcept
{
    unsigned ticket = 0;
    Slot* slot = nullptr;

    // Claim a slot that is neither being filled by another writer nor the one readers
    // are told to use. Turning its counter odd gives this writer sole use of it.
    for (;;)
    {
        ticket = nextTicket.fetch_add (1, std::memory_order_relaxed) + 1;
        auto& candidate = slots[ticket % numSlots];

        if (ticket % numSlots == published.load (std::memory_order_relaxed) % numSlots)
            continue;

        auto sequence = candidate.sequence.load (std::memory_order_relaxed);

        if ((sequence & 1u) == 0
            && candidate.sequence.compare_exchange_strong (sequence, sequence + 1,
                                                           std::memory_order_relaxed))
        {
            slot = &candidate;
            break;
        }
    }

    // Release stores order the odd counter before each value they publish.
    for (std::size_t i = 0; i < 3; ++i)
        slot->values[i].store (newValues[i], std::memory_order_release);

    slot->sequence.fetch_add (1, std::memory_order_release);

    // Publish unless a writer that started later already did; the later store wins.
    auto current = published.load (std::memory_order_relaxed);

    while ((int) (ticket - current) > 0
           && ! published.compare_exchange_weak (current, ticket,
                                                 std::memory_order_release,
                                                 std::memory_order_relaxed))
    {
    }
}
