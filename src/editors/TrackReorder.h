#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Where a track dragged in the pattern view lands. The drop places it in front of
// the entry at `destination` (at the end when that equals the list's size); a
// drop in front of itself or of the entry right after it leaves the order as it
// is. Pure list arithmetic, so the rule is tested without any component.
namespace TrackReorder
{
    // The destination of a drop on the panel at dropIndex, above or below its middle.
    inline std::size_t destinationFor (std::size_t dropIndex, bool dropAbove) noexcept
    {
        return dropAbove ? dropIndex : dropIndex + 1;
    }

    // Moves list[from] in front of the entry at destination; returns whether the
    // order changed.
    template <typename Entry>
    bool moveBefore (std::vector<Entry>& list, std::size_t from, std::size_t destination)
    {
        if (from >= list.size() || destination > list.size())
            return false;

        if (destination == from || destination == from + 1)
            return false;

        const auto first = list.begin();

        if (destination < from)
            std::rotate (first + (std::ptrdiff_t) destination, first + (std::ptrdiff_t) from,
                         first + (std::ptrdiff_t) from + 1);
        else
            std::rotate (first + (std::ptrdiff_t) from, first + (std::ptrdiff_t) from + 1,
                         first + (std::ptrdiff_t) destination);

        return true;
    }
}
