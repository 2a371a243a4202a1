#pragma once

// Hands the pages that a large, short-lived structure left free back to the
// system. Reading a document builds its whole text and markup tree next to the
// patterns made from them; once they are gone the allocator would otherwise keep
// their pages, and an open document would look several times its size to the
// system (and to a host holding several instances). Message thread; never on
// the real-time side: it takes the allocator's locks.
void returnFreedMemoryToSystem() noexcept;

// Hands back the whole pages between `begin` and `end`, inside a block that stays
// allocated but whose bytes there are never read again (they would read as
// zeros): a large text read front to back then shrinks behind its reader instead
// of staying whole until it is freed. Message thread, as above.
void returnUnreadPagesToSystem (const void* begin, const void* end) noexcept;

// Returns the freed memory when it goes out of scope, after everything declared
// after it in the same scope is gone.
struct ScopedFreedMemoryReturn
{
    ScopedFreedMemoryReturn() = default;
    ~ScopedFreedMemoryReturn() { returnFreedMemoryToSystem(); }

    ScopedFreedMemoryReturn (const ScopedFreedMemoryReturn&) = delete;
    ScopedFreedMemoryReturn& operator= (const ScopedFreedMemoryReturn&) = delete;
};
