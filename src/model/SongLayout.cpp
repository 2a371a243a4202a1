#include "model/SongLayout.h"

#include "engine/Scheduling.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace songlayout
{
    namespace
    {
        // The entries of a layout by instance uuid, so that a song of many entries
        // is matched against another in linear time.
        class SlotIndex
        {
        public:
            explicit SlotIndex (const Layout& layout)
            {
                for (const auto& slot : layout)
                    slots.emplace (slot.instanceUuid, &slot);
            }

            const Slot* find (const juce::String& instanceUuid) const
            {
                const auto found = slots.find (instanceUuid);
                return found != slots.end() ? found->second : nullptr;
            }

        private:
            struct UuidHash
            {
                size_t operator() (const juce::String& text) const noexcept { return (size_t) text.hashCode64(); }
            };

            std::unordered_map<juce::String, const Slot*, UuidHash> slots;
        };

        // The later of two equal starts wins, as in the song's own index: an entry of
        // no length hides nothing.
        size_t slotAt (const Layout& layout, double position)
        {
            size_t found = 0;

            for (size_t i = 0; i < layout.size(); ++i)
                if (layout[i].start <= position)
                    found = i;

            return found;
        }
    }

    double totalLength (const Layout& layout) noexcept
    {
        double sum = 0.0;

        for (const auto& slot : layout)
            sum += slot.length;

        return sum;
    }

    Relocation relocate (const Layout& before, const Layout& after, double position, bool loop)
    {
        Relocation result;
        const auto oldLength = totalLength (before);
        const auto newLength = totalLength (after);

        if (! (oldLength > 0.0) || ! std::isfinite (position))
            return result;

        const auto inSong = loop ? foldIntoLoop (position, oldLength) : position;

        if (inSong < 0.0 || inSong >= oldLength)
            return result;

        if (! (newLength > 0.0))
        {
            result.contentMoved = result.restart = true;
            result.target = 0.0;
            return result;
        }

        const auto index = slotAt (before, inSong);
        const auto& current = before[index];

        // Usually the entries up to the play position stay as they were (an entry
        // added or removed later in the song): nothing to look up then.
        size_t unchanged = 0;

        while (unchanged < before.size() && unchanged < after.size()
               && before[unchanged].instanceUuid == after[unchanged].instanceUuid
               && before[unchanged].start == after[unchanged].start
               && before[unchanged].length == after[unchanged].length)
            ++unchanged;

        if (index < unchanged)
        {
            result.target = inSong;
            result.restart = loop && newLength != oldLength;
            return result;
        }

        const SlotIndex inAfter (after);
        const bool anyKept = std::any_of (before.begin(), before.end(),
                                          [&inAfter] (const Slot& s) { return inAfter.find (s.instanceUuid) != nullptr; });

        if (! anyKept)
            return result;

        double target = newLength;

        if (const auto* kept = inAfter.find (current.instanceUuid))
        {
            target = kept->start + (inSong - current.start);
        }
        else
        {
            for (auto i = index + 1; i < before.size(); ++i)
            {
                if (const auto* next = inAfter.find (before[i].instanceUuid))
                {
                    target = next->start;
                    break;
                }
            }
        }

        if (loop && target >= newLength)
            target = 0.0;

        result.target = target;
        result.contentMoved = target != inSong || inAfter.find (current.instanceUuid) == nullptr;
        // A looping song folds the transport's position by its length: another
        // length puts the position elsewhere unless playback is moved.
        result.restart = result.contentMoved || (loop && newLength != oldLength);
        return result;
    }

    double clampLocate (double beat, double length) noexcept
    {
        return juce::jlimit (0.0, juce::jmax (0.0, length), beat);
    }
}
