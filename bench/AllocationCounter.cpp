// Replaces the process's allocation entry points with counting versions. Only
// the benchmark binary that measures the real-time path links this file.
//
// The C functions forward to glibc's own allocator (__libc_malloc and friends);
// operator new forwards to the same, so nothing is counted twice and every
// block, whoever allocated it, can be released by any of the matching calls.

#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <new>
#include <unistd.h>

// The replacement functions below call glibc's internal entry points instead of malloc and
// friends. Calling malloc from inside the replacement malloc would enter the replacement again.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Only the first four counted allocations after a reset get a call stack, each up to 24 frames
    // deep. Later allocations are still counted, but get no stack.
    constexpr int maxTraces = 4;
    constexpr int maxFrames = 24;

    // Both flags are per thread, so only the thread that switched counting on is counted. inHook
    // stops re-entry: an allocation made while a stack is being taken calls note again, which then
    // returns at once, so it is neither counted nor traced.
    thread_local bool counting = false;
    thread_local bool inHook = false;

    // Shared by every thread that counts. The relaxed order is enough because only the totals are
    // read.
    std::atomic<std::uint64_t> allocations { 0 };
    std::atomic<std::uint64_t> bytes { 0 };

    void* traceFrames[maxTraces][maxFrames];
    int traceDepths[maxTraces];
    std::atomic<int> tracesTaken { 0 };

    // Marked maybe_unused because a build with counting off never calls it.
    [[maybe_unused]] inline void note (size_t size) noexcept
    {
        if (! counting || inHook)
            return;

        inHook = true;
        allocations.fetch_add (1, std::memory_order_relaxed);
        bytes.fetch_add (size, std::memory_order_relaxed);

        // The slot is the number of traces taken so far, and the count is raised only after the
        // slot is filled. After a reset, the first counted allocation fills slot 0 and sets the
        // count to 1. The fifth finds 4 and takes no stack.
        const auto index = tracesTaken.load (std::memory_order_relaxed);

        if (index < maxTraces)
        {
            traceDepths[index] = ::backtrace (traceFrames[index], maxFrames);
            tracesTaken.store (index + 1, std::memory_order_relaxed);
        }

        inHook = false;
    }

   #if PULSEWRIGHT_BENCH_COUNT_ALLOCATIONS
    // A request for 0 bytes becomes 1 byte, so each operator new returns a distinct non-null
    // block. A null from the allocator becomes bad_alloc instead of being returned.
    void* allocateOrThrow (size_t size)
    {
        note (size);

        if (auto* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
    {
        note (size);

        // The align_val_t value is passed straight through as memalign's alignment in bytes.
        if (auto* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
   #endif
}

namespace alloccount
{
    void setCounting (bool on) noexcept { counting = on; }

    Counts get() noexcept
    {
        // The two totals are loaded one after the other.
        return { allocations.load(), bytes.load() };
    }

    // Only the count of traces goes back to zero; the old frames stay. printTraces reads no
    // further than that count, so the next counted allocations refill the slots from 0.
    void reset() noexcept
    {
        allocations.store (0);
        bytes.store (0);
        tracesTaken.store (0);
    }

    int numTraces() noexcept { return tracesTaken.load(); }

    // Each trace is a header line followed by its symbolised frames, written straight to the
    // descriptor with write and backtrace_symbols_fd. The result of write is ignored.
    void printTraces (int fd) noexcept
    {
        for (int i = 0; i < tracesTaken.load(); ++i)
        {
            static const char header[] = "---- allocation on the real-time path:\n";
            [[maybe_unused]] auto written = ::write (fd, header, sizeof (header) - 1);
            ::backtrace_symbols_fd (traceFrames[i], traceDepths[i], fd);
        }
    }

    // The first backtrace call in a process may allocate while it loads what it needs. Calling it
    // once here, before counting is on, keeps that allocation out of the counted region.
    void prepare() noexcept
    {
        void* frames[4];
        ::backtrace (frames, 4);
    }
}

//==============================================================================
#if PULSEWRIGHT_BENCH_COUNT_ALLOCATIONS
extern "C"
{
    void* malloc (size_t size)
    {
        note (size);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        // The byte total records the product of the two arguments, while __libc_calloc gets both
        // factors.
        note (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        // Each realloc counts as one allocation of the full new size, even when it shrinks the
        // block or resizes it in place.
        note (size);
        return __libc_realloc (p, size);
    }

    // Releasing memory is never counted; only the allocation calls are.
    void free (void* p)
    {
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note (size);
        return __libc_memalign (alignment, size);
    }

    // The checks come before note, so a rejected request is not counted. Alignment 16 passes; 12
    // fails because 12 & 11 = 8; 4 fails on a 64-bit build because it is below sizeof(void*).
    // Errors are returned rather than set in errno, and *result is left untouched.
    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        note (size);
        auto* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

//==============================================================================
void* operator new (size_t size)                                         { return allocateOrThrow (size); }
void* operator new[] (size_t size)                                       { return allocateOrThrow (size); }
void* operator new (size_t size, std::align_val_t a)                     { return allocateAlignedOrThrow (size, a); }
void* operator new[] (size_t size, std::align_val_t a)                   { return allocateAlignedOrThrow (size, a); }

// The nothrow forms count the same way as the throwing ones, but hand back null on failure instead
// of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    note (size);
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    note (size);
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    note (size);
    return __libc_memalign ((size_t) a, size == 0 ? 1 : size);
}

void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    note (size);
    return __libc_memalign ((size_t) a, size == 0 ? 1 : size);
}

// Every delete form ignores the size and alignment and hands the block to __libc_free. Every new
// form obtained its block from glibc's malloc or memalign.
void operator delete (void* p) noexcept                                  { __libc_free (p); }
void operator delete[] (void* p) noexcept                                { __libc_free (p); }
void operator delete (void* p, size_t) noexcept                          { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept                        { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept                { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept              { __libc_free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept        { __libc_free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept      { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept           { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept         { __libc_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }
#endif
