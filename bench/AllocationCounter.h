#pragma once

// Counts heap allocations made by the current thread while counting is switched
// on. The benchmark binary that links AllocationCounter.cpp replaces the global
// operator new/delete and the C allocation functions, so every allocation goes
// through here, the framework's own (which use malloc directly) included.

#include <cstddef>
#include <cstdint>

#ifndef PULSEWRIGHT_BENCH_COUNT_ALLOCATIONS
 #define PULSEWRIGHT_BENCH_COUNT_ALLOCATIONS 1
#endif

namespace alloccount
{
    // False in a build that leaves the allocator alone (under a sanitizer):
    // nothing is counted then.
    constexpr bool isCounting = PULSEWRIGHT_BENCH_COUNT_ALLOCATIONS != 0;

    struct Counts
    {
        std::uint64_t allocations = 0;   // operator new and malloc/calloc/realloc calls
        std::uint64_t bytes = 0;
    };

    // Only the calling thread's allocations are counted, and only while on.
    void setCounting (bool on) noexcept;

    Counts get() noexcept;
    void reset() noexcept;

    // Call stacks of the first few counted allocations (raw frames), for finding
    // where a real-time allocation comes from. Printing symbolises them.
    int numTraces() noexcept;
    void printTraces (int fileDescriptor) noexcept;

    // Loads what taking a call stack needs, so the first trace does not allocate
    // inside the counted region.
    void prepare() noexcept;

    class ScopedCounting
    {
    public:
        ScopedCounting() noexcept  { setCounting (true); }
        ~ScopedCounting() noexcept { setCounting (false); }
    };
}
