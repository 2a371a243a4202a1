#pragma once

// Counts the heap traffic of the calling thread, and the heap the whole process
// holds. CountingAllocator.cpp replaces this program's C allocation functions
// (malloc, calloc, realloc, the aligned forms and free) and the C++ allocation
// operators with counting ones that forward to the C library's own allocator, so
// every allocation and release is seen: the framework's containers (MidiBuffer
// among them) call malloc and realloc directly, the standard containers go
// through operator new.
//
// A sanitizer build owns the allocation functions itself; nothing is replaced
// or counted there and the tests that count say so by skipping.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define PULSEWRIGHT_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define PULSEWRIGHT_COUNTS_ALLOCATIONS 0
 #endif
#endif

#ifndef PULSEWRIGHT_COUNTS_ALLOCATIONS
 #define PULSEWRIGHT_COUNTS_ALLOCATIONS 1
#endif

#define PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING()                                   \
    if (! PULSEWRIGHT_COUNTS_ALLOCATIONS)                                                \
        GTEST_SKIP() << "the sanitizer owns the allocation functions in this build"

namespace alloctest
{
    void startCounting() noexcept;
    void stopCounting() noexcept;
    long allocations() noexcept;     // malloc, calloc, realloc, aligned forms, operator new
    long releases() noexcept;        // free and operator delete of a block
    long long bytesAllocated() noexcept;     // asked for by the allocations (a realloc counts its new size)
    long long largestAllocation() noexcept;

    // The heap every thread holds, each block at what the allocator gives it with
    // its own record in front (the heap in use, as mallinfo2 counts it), and the
    // most it held since the last resetHeapPeak: a peak inside a call, which no
    // look before and after it would see.
    long long heapInUse() noexcept;
    long long heapPeak() noexcept;
    void resetHeapPeak() noexcept;

    // Counts the calling thread's allocations and releases for its lifetime.
    class CountingScope
    {
    public:
        CountingScope() noexcept  { startCounting(); }
        ~CountingScope() noexcept { stopCounting(); }

        long allocations() const noexcept   { return alloctest::allocations(); }
        long releases() const noexcept      { return alloctest::releases(); }
        long long bytesAllocated() const noexcept      { return alloctest::bytesAllocated(); }
        long long largestAllocation() const noexcept   { return alloctest::largestAllocation(); }

        CountingScope (const CountingScope&) = delete;
        CountingScope& operator= (const CountingScope&) = delete;
    };
}
