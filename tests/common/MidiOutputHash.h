#pragma once

// What a document plays, reduced to one number: FNV-1a over every message the
// block driver collects, with its block, its offset, its output (one of the
// block driver's stand-ins) and its bytes. Any change in what is played, when,
// or where to, changes the hash.

#include "common/BlockDriver.h"

#include <cstdint>

namespace testsupport
{
    struct MidiOutputHash
    {
        void add (std::uint64_t value)
        {
            for (int i = 0; i < 8; ++i)
            {
                hash ^= (value >> (8 * i)) & 0xff;
                hash *= 0x100000001b3ull;
            }
        }

        void add (const DrivenMessage& m)
        {
            add ((std::uint64_t) m.block);
            add ((std::uint64_t) m.offset);
            add (m.device == fakeOutput (0) ? 0u : m.device == fakeOutput (1) ? 1u : 2u);

            for (int i = 0; i < m.message.getRawDataSize(); ++i)
                add ((std::uint64_t) m.message.getRawData()[i]);

            ++count;
        }

        std::uint64_t hash = 0xcbf29ce484222325ull;
        int count = 0;
    };
}
