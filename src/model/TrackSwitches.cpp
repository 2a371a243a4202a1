/*
 * Applies a header switch to a track's fields and keeps mute and solo consistent with each other.
 * After a solo or mute change it recomputes the pattern-wide solo flag.
 */
#include "model/TrackSwitches.h"

#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <algorithm>

namespace TrackSwitches
{
    void setSwitch (Pattern& pattern, Track& track, int column, int state)
    {
        if (column == recordColumn)
        {
            track.rec = state;
        }
        else if (column == soloColumn)
        {
            track.solo = state;
            updatePatternSolo (pattern);
        }
        else if (column == muteColumn)
        {
            // A track not in the given pattern keeps its mute and solo, but the pattern's flag is
            // still recomputed.
            const bool inPattern = std::any_of (pattern.tracks.begin(), pattern.tracks.end(),
                                                [&] (const std::shared_ptr<Track>& t) { return t.get() == &track; });

            if (inPattern)
            {
                track.mute = state;

                if (state == 0 && track.solo == 0 && track.soloActive == 1)
                    track.solo = 1;
                else if (state == 1 && track.solo == 1)
                    track.solo = 0;
            }

            updatePatternSolo (pattern);
        }

        track.document.touch();
    }

    void updatePatternSolo (Pattern& pattern)
    {
        const bool anySolo = std::any_of (pattern.tracks.begin(), pattern.tracks.end(),
                                          [] (const std::shared_ptr<Track>& t) { return t->solo != 0; });

        // Every track of the pattern carries the same value, the soloed ones included.
        for (auto& t : pattern.tracks)
            t->soloActive = anySolo ? 1 : 0;

        // A listener may rebuild the pattern's views while being told.
        const auto tracks = pattern.tracks;

        for (auto& t : tracks)
            t->notifyListeners (Track::SettingsChanged);
    }

    int muteCellState (const Track& track) noexcept
    {
        // Checked before soloActive, which is also 1 on the soloed track itself.
        if (track.solo == 1)
            return 0;

        if (track.soloActive == 1)
            return 1;

        return track.mute != 0 ? 1 : 0;
    }
}
