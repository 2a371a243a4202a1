/*
 * When PULSEWRIGHT_COUNTS_ALLOCATIONS is set, replaces the C allocation functions and every form
 * of operator new and delete so that tests can measure memory use. Each replacement records what
 * it sees, then forwards to glibc's __libc_ entry points. The operators call the replaced malloc,
 * aligned_alloc and free, so each block is counted in one place. There are two kinds of state:
 * per-test counts, kept only while the calling thread's flag is set and reset by startCounting,
 * and a heap total with its peak, updated from every thread for the whole run. Call startCounting
 * before the code under test, stopCounting after it, then read the counts.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>
#include <new>

namespace
{
    // Thread-local, so only threads that called startCounting add to the counts, while allocations
    // on other threads still reach the heap totals.
    thread_local bool countThisThread = false;
    std::atomic<long> allocationCount { 0 };
    std::atomic<long> releaseCount { 0 };
    std::atomic<long long> bytesCount { 0 };
    std::atomic<long long> largestCount { 0 };

    // Records the size that was asked for, not what the allocator rounds it up to, and counts the
    // attempt even when the allocation then fails.
    [[maybe_unused]] inline void noteAllocation (size_t size = 0) noexcept
    {
        if (countThisThread)
        {
            allocationCount.fetch_add (1, std::memory_order_relaxed);
            bytesCount.fetch_add ((long long) size, std::memory_order_relaxed);

            if ((long long) size > largestCount.load (std::memory_order_relaxed))
                largestCount.store ((long long) size, std::memory_order_relaxed);
        }
    }

    // Null is skipped because freeing null releases nothing.
    [[maybe_unused]] inline void noteRelease (void* block) noexcept
    {
        if (countThisThread && block != nullptr)
            releaseCount.fetch_add (1, std::memory_order_relaxed);
    }

    // Every thread's blocks, from the start of the program.
    std::atomic<long long> heapBytes { 0 };
    std::atomic<long long> heapMost { 0 };

    // What a block takes of the heap: what the allocator made of the size asked
    // for, and its record in front of the block.
    [[maybe_unused]] inline long long heapOf (void* block) noexcept
    {
        // For example, if the usable size is 24 and size_t is 8 bytes, 32 is counted.
        return block != nullptr ? (long long) (malloc_usable_size (block) + sizeof (size_t)) : 0;
    }

    [[maybe_unused]] inline void heapGrew (long long bytes) noexcept
    {
        // fetch_add returns the old total, so adding bytes gives the new one; on failure,
        // compare_exchange_weak reloads most, and the loop retries only while this total still
        // beats the peak another thread may have raised.
        const auto now = heapBytes.fetch_add (bytes, std::memory_order_relaxed) + bytes;
        auto most = heapMost.load (std::memory_order_relaxed);

        while (now > most && ! heapMost.compare_exchange_weak (most, now, std::memory_order_relaxed))
        {
        }
    }

    [[maybe_unused]] inline void heapShrank (long long bytes) noexcept
    {
        heapBytes.fetch_sub (bytes, std::memory_order_relaxed);
    }
}

namespace alloctest
{
    void startCounting() noexcept
    {
        // Only the per-test counts are reset; the heap totals keep running. The counters are
        // shared, so a start on one thread also zeroes the counts seen by another.
        allocationCount = 0;
        releaseCount = 0;
        bytesCount = 0;
        largestCount = 0;
        countThisThread = true;
    }

    void stopCounting() noexcept    { countThisThread = false; }
    long allocations() noexcept     { return allocationCount.load(); }
    long releases() noexcept        { return releaseCount.load(); }
    long long bytesAllocated() noexcept     { return bytesCount.load(); }
    long long largestAllocation() noexcept  { return largestCount.load(); }

    long long heapInUse() noexcept          { return heapBytes.load(); }
    long long heapPeak() noexcept           { return heapMost.load(); }
    // Later heapPeak calls report the high point since this call.
    void resetHeapPeak() noexcept           { heapMost = heapBytes.load(); }
}

#if PULSEWRIGHT_COUNTS_ALLOCATIONS
extern "C"
{
    // glibc's own entry points, so the replacements below can allocate without calling themselves.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        noteAllocation (size);
        auto* block = __libc_malloc (size);
        // heapOf gives 0 for null, so a failed allocation leaves the heap totals unchanged.
        heapGrew (heapOf (block));
        return block;
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation (count * size);
        auto* block = __libc_calloc (count, size);
        heapGrew (heapOf (block));
        return block;
    }

    void* realloc (void* block, size_t size) noexcept
    {
        noteAllocation (size);
        // Measured before the call, because the old block may be freed inside it.
        const auto before = heapOf (block);
        auto* moved = __libc_realloc (block, size);

        if (moved == nullptr)
        {
            // Freed when asked for nothing; left as it was when the heap is out.
            if (size == 0)
                heapShrank (before);
        }
        else if (moved != block)
        {
            // Counted as both held at once, as they are while the contents are copied.
            heapGrew (heapOf (moved));
            heapShrank (before);
        }
        else
        {
            // The block was resized in place: its old size is swapped for the new one, so growing
            // from 32 to 48 raises the total by 16.
            heapShrank (before);
            heapGrew (heapOf (moved));
        }

        return moved;
    }

    void free (void* block) noexcept
    {
        noteRelease (block);
        // Measured before __libc_free, because the block cannot be queried afterwards.
        heapShrank (heapOf (block));
        __libc_free (block);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation (size);
        auto* block = __libc_memalign (alignment, size);
        heapGrew (heapOf (block));
        return block;
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation (size);
        // Forwards to __libc_memalign like memalign, so both are counted the same way.
        auto* block = __libc_memalign (alignment, size);
        heapGrew (heapOf (block));
        return block;
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        // Rejects an alignment that is not a power of two or is smaller than a pointer before
        // anything is counted; for 24, 24 & 23 is 16, so EINVAL is returned.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation (size);
        auto* block = __libc_memalign (alignment, size);

        if (block == nullptr)
            return ENOMEM;

        heapGrew (heapOf (block));
        *result = block;
        return 0;
    }
}

namespace
{
    void* allocateOrThrow (std::size_t size)
    {
        // A zero-size request asks for one byte, so that new still returns a distinct non-null
        // pointer.
        if (auto* block = malloc (size == 0 ? 1 : size))
            return block;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        if (auto* block = aligned_alloc ((std::size_t) alignment, size == 0 ? 1 : size))
            return block;

        throw std::bad_alloc();
    }
}

// The operators go through the counting functions above, so each block is
// counted once whichever way it was made.
void* operator new (std::size_t size)                                        { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                      { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a)                    { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                  { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept        { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept      { return malloc (size == 0 ? 1 : size); }

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return aligned_alloc ((std::size_t) a, size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return aligned_alloc ((std::size_t) a, size == 0 ? 1 : size);
}

// Every delete form calls free; the size and alignment arguments are ignored because heapOf reads
// the size from the block itself.
void operator delete (void* p) noexcept                                      { free (p); }
void operator delete[] (void* p) noexcept                                    { free (p); }
void operator delete (void* p, std::size_t) noexcept                         { free (p); }
void operator delete[] (void* p, std::size_t) noexcept                       { free (p); }
void operator delete (void* p, std::align_val_t) noexcept                    { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                  { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept       { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept     { free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept               { free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept             { free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { free (p); }
#endif
