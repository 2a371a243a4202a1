#include "model/FreedMemory.h"

#include <cstdlib>     // defines __GLIBC__ where it applies

#if defined (__GLIBC__)
 #include <malloc.h>
#endif

void returnFreedMemoryToSystem() noexcept
{
   #if defined (__GLIBC__)
    // Releases every whole free page of every arena, not only the top of the heap.
    malloc_trim (0);
   #endif
}
