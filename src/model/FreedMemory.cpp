#include "model/FreedMemory.h"

#include <cstdint>
#include <cstdlib>     // defines __GLIBC__ where it applies

#if defined (__GLIBC__)
 #include <malloc.h>
#endif

#if defined (__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

void returnFreedMemoryToSystem() noexcept
{
   #if defined (__GLIBC__)
    // Releases every whole free page of every arena, not only the top of the heap.
    malloc_trim (0);
   #endif
}

void returnUnreadPagesToSystem (const void* begin, const void* end) noexcept
{
   #if defined (__linux__)
    static const auto pageSize = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);

    // Only pages wholly inside the range: the allocator keeps its own records
    // just in front of a block and just behind it.
    const auto first = ((std::uintptr_t) begin + pageSize - 1) / pageSize * pageSize;
    const auto last = (std::uintptr_t) end / pageSize * pageSize;

    if (first < last)
        ::madvise ((void*) first, (size_t) (last - first), MADV_DONTNEED);
   #else
    (void) begin;
    (void) end;
   #endif
}
