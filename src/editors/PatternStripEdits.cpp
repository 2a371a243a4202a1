/*
 * Carries out the pattern strip's edits on the document's pattern list and works out where the
 * strip's tiles and the "+" cross sit. Each edit that changes the list does so under trackLock,
 * then marks the document touched and announces PatternListChanged once the lock is released. When
 * removing, duplicating or appending succeeds, it pushes one undo action onto the document's
 * action manager; removal pushes a group that also holds any song change, and moving pushes
 * nothing. The layout helpers are plain arithmetic on slotWidth and bottomBand and touch no
 * document state.
 */
#include "editors/PatternStripEdits.h"

#include "model/Action.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace patternstrip
{
    namespace
    {
        using ScopedStripLock = std::lock_guard<RecursivePriorityMutex>;

        // Each edit that changes the list itself calls this after its lock scope has closed;
        // removePattern does not call it.
        void notifyPatternList (TempelloDocument& document)
        {
            document.touch (true);
            document.notifyListeners (DocInfoUpdateListener::PatternListChanged);
        }
    }

    std::vector<juce::Rectangle<int>> tileBounds (int count, int width, int height, int margin)
    {
        std::vector<juce::Rectangle<int>> bounds;
        bounds.reserve ((size_t) juce::jmax (0, count) + 1);

        // The bottom band comes off the height before the margins do, so the tiles stop above the
        // coloured line.
        const auto usableHeight = juce::jmax (0, height - bottomBand);

        for (int i = 0; i <= count; ++i)
        {
            // Worked numbers: count 2, width 200, height 50 and margin 3 give tiles at (3,3,74,42)
            // and (83,3,74,42), and the "+" tile at (163,3,34,42), cut to the 40 px left; a
            // further slot would start at x 200 with width 0.
            const auto x = juce::jmin (i * slotWidth, juce::jmax (0, width));
            const auto w = juce::jlimit (0, slotWidth, width - x);

            // Width and height are floored at 0, so a margin wider than half a slot never gives a
            // negative size.
            bounds.emplace_back (x + margin, margin, juce::jmax (0, w - 2 * margin),
                                 juce::jmax (0, usableHeight - 2 * margin));
        }

        return bounds;
    }

    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> crossBars (int tileWidth, int tileHeight)
    {
        const auto bw = juce::jmax (0, tileWidth - 2);
        const auto bh = juce::jmax (0, tileHeight - 2);
        // Worked numbers for a 74 x 42 tile: bw 72, bh 40, s 20, half 10, t 1 and centre (37,21),
        // so the bars are (27,20,20,2) and (36,11,2,20). When s is under 16, t is 0 and both bars
        // have zero thickness.
        const auto s = (int) std::trunc ((double) juce::jmin (bw, bh) * 0.5);
        const auto half = s / 2;
        const auto t = s / 16;
        const auto length = juce::jmax (0, 2 * half);
        const auto thickness = juce::jmax (0, 2 * t);
        const auto cx = bw / 2 + 1;
        const auto cy = bh / 2 + 1;

        return { { cx - half, cy - t, length, thickness }, { cx - t, cy - half, thickness, length } };
    }

    int reorderTarget (int startIndex, float dx)
    {
        // dx is rounded first and the quotient is then truncated toward zero, so each direction
        // needs a full slot. dx 79.4 keeps the index, while dx -119.6 rounds to -120 and moves one
        // place left. The result is not clamped; movePattern refuses targets outside the list.
        const auto moved = (float) std::round (dx);
        return startIndex + (int) std::trunc (moved / (float) slotWidth);
    }

    int indexOf (const TempelloDocument& document, const Pattern& pattern)
    {
        // Matches by uuid rather than by object and returns the first match.
        const auto& list = document.patterns;

        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->uuid == pattern.uuid)
                return (int) i;

        return -1;
    }

    bool movePattern (TempelloDocument& document, const Pattern& pattern, int target)
    {
        auto& list = document.patterns;
        const auto index = indexOf (document, pattern);

        // The same check makes repeated calls with an unchanged target do nothing.
        if (target < 0 || target >= (int) list.size() || index < 0 || index == target)
            return false;

        {
            const ScopedStripLock lock (trackLock);

            // The shared pointer is copied out before the erase, which keeps the pattern alive
            // until it is inserted again. Erasing and then inserting at target leaves the pattern
            // at index target of the final list: moving A from 0 to 2 in [A,B,C,D] gives [B,C,D]
            // and then [B,C,A,D].
            auto moving = list[(size_t) index];
            list.erase (list.begin() + index);
            list.insert (list.begin() + target, std::move (moving));
        }

        notifyPatternList (document);
        return true;
    }

    bool removePattern (TempelloDocument& document, const std::shared_ptr<Pattern>& pattern)
    {
        if (pattern == nullptr || document.patterns.size() == 1)
            return false;

        auto group = std::make_unique<ActionGroup>();
        auto& song = *document.song;
        const auto uuid = pattern->uuid;

        auto usesPattern = [&uuid] (const PatternEntryInSong& entry)
        {
            return entry.pattern != nullptr && entry.pattern->uuid == uuid;
        };

        // The song is snapshotted as XML before and after the entries that use the pattern are
        // dropped, and that pair goes into the group ahead of the removal action. Entries whose
        // pattern is null are kept.
        if (std::any_of (song.entries.begin(), song.entries.end(), usesPattern))
        {
            std::unique_ptr<juce::XmlElement> before (song.exportToXml());

            {
                // The entries are removed and the song is rebuilt under the same lock that guards
                // list changes.
                const ScopedStripLock lock (trackLock);
                song.entries.remove_if (usesPattern);
                song.reconstruct();
                document.touch (true);
            }

            std::unique_ptr<juce::XmlElement> after (song.exportToXml());
            group->add (new NonRecoverableSongChangeAction (document, std::move (before), std::move (after)));
        }

        // The tile that asked holds the pattern, so its XML can still be read after
        // the list let it go; the strip drops that tile only when the posted list
        // change arrives.
        const auto next = document.removePattern (uuid, true);

        // An empty result ends the call with false, and the group built so far is destroyed along
        // with it.
        if (next.isEmpty())
            return false;

        // The removal action receives the pattern's XML, its uuid and the string that
        // document.removePattern returned.
        group->add (new PatternRemovalAction (document, std::unique_ptr<juce::XmlElement> (pattern->exportToXML()),
                                              uuid, next));
        document.actionManager.push (group.release());
        return true;
    }

    std::shared_ptr<Pattern> duplicatePattern (TempelloDocument& document, const Pattern& pattern)
    {
        const auto index = indexOf (document, pattern);

        if (index < 0)
            return {};

        auto& list = document.patterns;
        const auto& source = *list[(size_t) index];

        // The budget is checked against the size of the source, since the copy is built from the
        // source's XML.
        if (! document.mayGrow (documentbudget::sizeOf (source), "The pattern can not be duplicated."))
            return {};

        std::unique_ptr<juce::XmlElement> xml (source.exportToXML());
        auto copy = std::make_shared<Pattern> (document, xml.get());
        // The copy gets a fresh uuid before it enters the list, so uuid lookups such as indexOf
        // can tell it apart from the source.
        copy->uuid = juce::Uuid().toString();
        document.patternUuidChanged();
        copy->setName ("Copy of " + source.name);

        // This is read before the insert: it is the uuid of the pattern that followed the source,
        // or "end" when the source was last, and it is handed to the undo action.
        const auto position = index + 1 < (int) list.size() ? list[(size_t) index + 1]->uuid : juce::String ("end");

        {
            const ScopedStripLock lock (trackLock);
            // The copy goes directly after the source and becomes the selected pattern in the same
            // locked step.
            list.insert (list.begin() + index + 1, copy);
            document.selectedPattern = copy;
            document.notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
        }

        notifyPatternList (document);
        document.actionManager.push (new PatternAdditionAction (document, *copy, position));
        return copy;
    }

    std::shared_ptr<Pattern> appendNewPattern (TempelloDocument& document)
    {
        // With three patterns the name is "Pattern4". The count ignores existing names, so after a
        // removal the new name can match one already in the list.
        const auto name = "Pattern" + juce::String ((int) document.patterns.size() + 1);

        // The pattern, its track and the track's four notes.
        if (! document.mayGrow (documentbudget::sizeOfNewPattern (name) + documentbudget::sizeOfNewTrack (Track::stepsFor (8, 4))
                                    + documentbudget::sizeOfNote (CoreNoteEvent()) * 4,
                                "No pattern can be added."))
            return {};

        std::shared_ptr<Pattern> pattern;

        {
            const ScopedStripLock lock (trackLock);

            pattern = std::make_shared<Pattern> (document, name);
            document.patterns.push_back (pattern);

            // The track is built with the pattern's beat count and the name "Track1", then made
            // both the selected track and the pattern's last selected track.
            auto track = std::make_shared<Track> (document, pattern.get(), (int) pattern->numBeats, 4, 1,
                                                  juce::String ("Track1"), 0);
            pattern->tracks.push_back (track);
            track->selected = true;
            pattern->lastSelectedTrack = track->uuid;

            // One template serves all four notes: the document's default velocity, 120 ticks long,
            // probability 1, unmuted and with no additive velocity offsets.
            CoreNoteEvent note;
            note.velocity = document.defaultVelocity;
            note.durationTick = 120;
            note.selected = false;
            note.substepDiv = 1;
            note.muted = false;
            note.deltaVelRelAdditive.fill (0.0f);
            note.probability = 1.0f;

            // Key 36 goes at steps 0, 8, 16 and 24, the four notes counted in the budget check.
            for (int step : { 0, 8, 16, 24 })
                track->setNote (step, 36, note, false);

            document.selectedPattern = pattern;
            document.notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
        }

        notifyPatternList (document);
        document.actionManager.push (new PatternAdditionAction (document, *pattern, "end"));
        return pattern;
    }
}
