/*
 * Wraps each edit of the song's entry list in one undo step: the song is exported to XML before
 * and after the change, and both snapshots go into a NonRecoverableSongChangeAction pushed on the
 * document's action manager. Insertions and moves change the list under trackLock, then call the
 * song's reconstruct and the document's touch. A duplication pushes a step only when
 * duplicateSelected returns true. Locate stores a start position and raises a restart flag without
 * touching the entries.
 */
#include "editors/SongEdits.h"

#include "model/Action.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/SongLayout.h"
#include "model/TempelloDocument.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

namespace songedits
{
    namespace
    {
        using ScopedSongEditLock = std::lock_guard<RecursivePriorityMutex>;

        // The unique_ptr takes ownership of the exported element, and each snapshot is later moved
        // into the action.
        std::unique_ptr<juce::XmlElement> songSnapshot (TempelloDocument& document)
        {
            return std::unique_ptr<juce::XmlElement> (document.song->exportToXml());
        }
    }

    void pushSongChange (TempelloDocument& document, const std::function<void()>& change)
    {
        // The before snapshot is taken ahead of the change and the after one right behind it; the
        // change runs synchronously, so lambdas that capture locals by reference stay valid.
        auto before = songSnapshot (document);
        change();
        auto after = songSnapshot (document);

        document.actionManager.push (new NonRecoverableSongChangeAction (document, std::move (before), std::move (after)));
    }

    bool dropPattern (TempelloDocument& document, const juce::String& patternUuid, int insertIndex)
    {
        auto pattern = document.getPatternByUuid (patternUuid);

        // Only the pattern strip starts drags, so this names a pattern of the
        // document unless that pattern went while the drag was under way.
        if (pattern == nullptr)
            return false;

        // A throwaway uuid string only gives the size estimate an instance uuid of the right
        // length; the entry gets its own one below.
        if (! document.mayGrow (documentbudget::sizeOfSongEntry (pattern->uuid, juce::Uuid().toString()),
                                "The pattern can not be placed in the song."))
            return false;

        pushSongChange (document, [&]
        {
            auto& song = *document.song;
            const ScopedSongEditLock lock (trackLock);

            PatternEntryInSong entry;
            entry.pattern = pattern;
            entry.instanceUuid = juce::Uuid().toString();
            // Copied before the entry is moved into the list, so the moved-from entry is not
            // relied on.
            const auto instance = entry.instanceUuid;

            auto position = song.entries.end();

            // Any index outside [0, size) appends: with 3 entries, -1 and 3 both put the new entry
            // last, while 1 puts it before the second.
            if (insertIndex >= 0 && insertIndex < (int) song.entries.size())
                position = std::next (song.entries.begin(), insertIndex);

            song.entries.insert (position, std::move (entry));
            song.select (instance);
            song.reconstruct();
            document.touch (true);
        });

        return true;
    }

    bool moveSelectedEntry (TempelloDocument& document, int insertIndex)
    {
        auto& song = *document.song;
        auto& entries = song.entries;

        auto selected = std::find_if (entries.begin(), entries.end(),
                                      [] (const PatternEntryInSong& e) { return e.selected; });

        if (selected == entries.end())
            return false;

        const auto instance = selected->instanceUuid;
        const auto index = (int) std::distance (entries.begin(),
                                                std::find_if (entries.begin(), entries.end(),
                                                              [&] (const PatternEntryInSong& e) { return e.instanceUuid == instance; }));

        // Both ends of the entry's own slot leave the order unchanged: for the entry at 2,
        // inserting before 2 or before 3 is refused, while the size itself still means the end.
        if (insertIndex == index || insertIndex == index + 1 || insertIndex < 0 || insertIndex > (int) entries.size())
            return false;

        pushSongChange (document, [&]
        {
            const ScopedSongEditLock lock (trackLock);

            auto source = std::next (entries.begin(), index);
            auto destination = insertIndex >= (int) entries.size() ? entries.end()
                                                                    : std::next (entries.begin(), insertIndex);
            entries.splice (destination, entries, source);

            // Starts are laid out again back to back from beat 0, so lengths 4, 8 and 2 give
            // starts 0, 4 and 12; an entry without a pattern takes no beats.
            double start = 0.0;

            for (auto& entry : entries)
            {
                entry.start = start;
                start += entry.pattern != nullptr ? (double) entry.pattern->numBeats : 0.0;
            }

            song.reconstruct();
            document.touch (true);
        });

        return true;
    }

    void removeSelectedEntries (TempelloDocument& document)
    {
        // The step is pushed even when nothing was selected and the song stays the same.
        pushSongChange (document, [&] { document.song->removeSelectedInstance(); });
    }

    void duplicateSelectedEntries (TempelloDocument& document)
    {
        // A duplication refused for the document's budget leaves no undo step.
        auto before = songSnapshot (document);

        // The after snapshot is taken in the push's arguments, once the duplication has run.
        if (document.song->duplicateSelected())
            document.actionManager.push (new NonRecoverableSongChangeAction (document, std::move (before), songSnapshot (document)));
    }

    bool locate (TempelloDocument& document, double beat)
    {
        if (beat < 0.0)
            return false;

        // The clamped position is stored before the restart flag is set; a beat of exactly 0
        // passes the check above.
        document.startPpq.store (songlayout::clampLocate (beat, document.song->totalLength));
        document.restartRequested.exchange (true);
        return true;
    }
}
