#include "model/Song.h"

#include "model/DocumentBudget.h"

#include "model/Pattern.h"
#include "model/TempelloDocument.h"

#include <algorithm>
#include <mutex>

using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

Song::Song (TempelloDocument* doc) : document (doc)
{
}

Song::~Song()
{
    entryByStart.clear();
    entries.clear();
    listeners.clear();
}

void Song::addListener (SongInfoUpdateListener* listener)
{
    listeners.push_back (listener);
}

void Song::removeListener (SongInfoUpdateListener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void Song::notifyListeners()
{
    // By index: a listener may register another one while being told.
    for (size_t i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners[i])
            listener->songInfoUpdated();
}

void Song::clear()
{
    // lastLayout stays: a song read again right after (undo, redo) is compared
    // with the one it replaces.
    {
        ScopedTrackLock lock (trackLock);
        entries.clear();
        entryByStart.clear();
        totalLength = 0.0;
        loop = true;

        if (document != nullptr)
            document->tracksMayHaveLeft();
    }

    notifyListeners();
}

void Song::reconstruct()
{
    // Called after every change of the entries; one may have held a pattern the
    // document's list does not.
    if (document != nullptr)
        document->tracksMayHaveLeft();

    entryByStart.clear();

    double sum = 0.0;
    for (auto& entry : entries)
    {
        entry.start = sum;
        // A later entry at the same start (after a pattern of length 0) wins the index.
        entryByStart[sum] = &entry;

        if (entry.pattern != nullptr)
            sum += (double) entry.pattern->numBeats;
    }

    totalLength = sum;
    followLayoutChange();
    notifyListeners();
}

void Song::followLayoutChange()
{
    songlayout::Layout layout;
    layout.reserve (entries.size());

    for (const auto& entry : entries)
        layout.push_back ({ entry.instanceUuid, entry.start,
                            entry.pattern != nullptr ? (double) entry.pattern->numBeats : 0.0 });

    // Only a song that plays has a position to follow.
    if (document != nullptr && ! document->patternMode.load() && document->transportState.load() != 0)
    {
        const auto relocation = songlayout::relocate (lastLayout, layout, document->displayPpq.load(), loop.load());

        if (relocation.contentMoved)
            layoutChanges.fetch_add (1);

        // Only the own clock takes a restart while it plays; a host keeps its position.
        if (relocation.restart && document->transportState.load() == 1)
        {
            document->startPpq.store (relocation.target);
            relocationPending.store (true);
            document->restartRequested.exchange (true);
        }
    }

    lastLayout = std::move (layout);
}

void Song::select (juce::String instanceUuid)
{
    auto found = std::find_if (entries.begin(), entries.end(),
                               [&] (const PatternEntryInSong& e) { return e.instanceUuid == instanceUuid; });
    if (found == entries.end())
        return;

    {
        // A song block reads the flags: the selected entry is the one that records.
        ScopedTrackLock lock (trackLock);

        for (auto& entry : entries)
            entry.selected = false;

        found->selected = true;
    }

    notifyListeners();
}

bool Song::duplicateSelected()
{
    if (document != nullptr)
    {
        DocumentSize growth;

        for (const auto& entry : entries)
            if (entry.selected)
                growth += documentbudget::sizeOfSongEntry (entry.pattern != nullptr ? entry.pattern->uuid : juce::String(),
                                                           entry.instanceUuid);

        if (! document->mayGrow (growth, "The selected song entries can not be duplicated."))
            return false;
    }

    ScopedTrackLock lock (trackLock);

    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (! it->selected)
            continue;

        PatternEntryInSong copy;
        copy.pattern = it->pattern;
        copy.instanceUuid = juce::Uuid().toString();
        copy.selected = true;
        it->selected = false;

        // Continue after the copy, so copies are not copied again.
        it = entries.insert (std::next (it), std::move (copy));
    }

    reconstruct();

    if (document != nullptr)
        document->touch (true);

    return true;
}

void Song::removeSelectedInstance()
{
    ScopedTrackLock lock (trackLock);

    entries.remove_if ([] (const PatternEntryInSong& e) { return e.selected; });
    reconstruct();

    if (document != nullptr)
        document->touch (true);
}

juce::XmlElement* Song::exportToXml() const
{
    auto* element = new juce::XmlElement ("Song");
    element->setAttribute ("loop", loop.load() ? 1 : 0);

    // Made from the last entry to the first, each put in front of the ones
    // already there: appending walks every child before it, and a long song
    // took seconds to save.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        auto* instance = new juce::XmlElement ("PatternInstance");
        instance->setAttribute ("patternUuid", it->pattern != nullptr ? it->pattern->uuid : juce::String());
        instance->setAttribute ("instanceUuid", it->instanceUuid);
        instance->setAttribute ("selected", it->selected ? 1 : 0);
        element->prependChildElement (instance);
    }

    return element;
}

void Song::importFromXml (TempelloDocument& doc, juce::XmlElement* element)
{
    ScopedTrackLock lock (trackLock);

    entries.clear();
    entryByStart.clear();
    totalLength = 0.0;

    if (element != nullptr)
    {
        loop = element->getBoolAttribute ("loop", true);

        for (auto* child : element->getChildIterator())
        {
            auto pattern = doc.getPatternByUuid (child->getStringAttribute ("patternUuid"));

            // An entry without a pattern has no length to be timed by and nothing to
            // play; files written by this program never contain one.
            if (pattern == nullptr)
                continue;

            PatternEntryInSong entry;
            entry.pattern = std::move (pattern);
            entry.instanceUuid = child->getStringAttribute ("instanceUuid");
            entry.selected = child->getBoolAttribute ("selected", false);
            entries.push_back (std::move (entry));
        }
    }
    else
    {
        loop = true;
    }

    reconstruct();
}
