/*
 * Holds a pattern's name, uuid, length in beats, last selected track uuid, and an ordered list of
 * shared tracks. It reads and writes these as a "Pattern" XML element with one child per track.
 * Edits to the track list or the length are made under trackLock. After that the document is
 * touched and its listeners are told. Length changes and addTrack are first checked against the
 * document's growth budget; addBudgetedTrack skips that check.
 */
#include "model/Pattern.h"

#include "model/DocumentBudget.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/XmlTextWriter.h"

#include <algorithm>
#include <mutex>

using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

// Equal values skip the call. Otherwise the document settles its context while value still holds
// the old length and the new one arrives as the argument.
PatternLength& PatternLength::operator= (juce::int32 newValue)
{
    if (newValue != value)
    {
        owner.document.settlePatternContext (owner, newValue);
        value = newValue;
    }

    return *this;
}

Pattern::Pattern (TempelloDocument& doc, juce::String newName)
    : document (doc), name (std::move (newName)), uuid (juce::Uuid().toString())
{
}

Pattern::Pattern (TempelloDocument& doc, juce::XmlElement* element)
    : document (doc)
{
    // With notify false, the document is neither touched nor told, and the song is not rebuilt.
    importFromXML (element, false);
}

Pattern::Pattern (TempelloDocument& doc, juce::XmlElement* element,
                  const std::vector<std::vector<NoteElementValues>>& notesOfTracks)
    : document (doc)
{
    // notesOfTracks holds note values already read for each track child, matched to the children
    // by index.
    readFromXml (element, &notesOfTracks);
}

Pattern::~Pattern()
{
    // Views may still hold a track of this pattern; they hear nothing more from it.
    for (auto& track : tracks)
        if (track != nullptr)
            track->listeners.clear();

    tracks.clear();
}

juce::XmlElement* Pattern::createElementWithoutTracks() const
{
    // The caller owns the element, which is made with new. exportToXML hands its result on in the
    // same way.
    auto* element = new juce::XmlElement ("Pattern");
    element->setAttribute ("numBeats", (int) numBeats);
    element->setAttribute ("uuid", uuid);
    element->setAttribute ("name", name);
    element->setAttribute ("lastSelectedTrack", lastSelectedTrack);
    return element;
}

juce::XmlElement* Pattern::exportToXML() const
{
    auto* element = createElementWithoutTracks();

    for (auto& track : tracks)
        element->addChildElement (track->exportToXML (false));

    return element;
}

void Pattern::writeXml (XmlTextWriter& writer) const
{
    // The element serves only as the start tag with its attributes. The tracks write themselves
    // between it and endElement.
    const std::unique_ptr<juce::XmlElement> element (createElementWithoutTracks());
    writer.startElement (*element);

    for (auto& track : tracks)
        track->writeXml (writer);

    writer.endElement();
}

void Pattern::importFromXML (juce::XmlElement* element, bool notify)
{
    if (element == nullptr)
        return;

    readFromXml (element, nullptr);

    if (notify)
    {
        // The document is touched, then the song is rebuilt from the new pattern, then the
        // listeners are told.
        document.touch (true);
        document.song->reconstruct();
        document.notifyListeners (DocInfoUpdateListener::PatternPropertiesChanged);
    }
}

void Pattern::readFromXml (juce::XmlElement* element, const std::vector<std::vector<NoteElementValues>>* notesOfTracks)
{
    if (element == nullptr)
        return;

    name = element->getStringAttribute ("name", "Pattern");
    uuid = element->getStringAttribute ("uuid");
    document.patternUuidChanged();
    // A missing or non-numeric attribute gives 0 beats.
    numBeats = element->getStringAttribute ("numBeats").getIntValue();
    lastSelectedTrack = element->getStringAttribute ("lastSelectedTrack");

    // The document is told before the old tracks are dropped.
    document.tracksMayHaveLeft();
    tracks.clear();
    size_t index = 0;

    // Every child element is read as a track, whatever its tag.
    for (auto* child : element->getChildIterator())
    {
        // Children beyond the end of the pre-read list read their notes from the element itself.
        if (notesOfTracks != nullptr && index < notesOfTracks->size())
            tracks.push_back (std::make_shared<Track> (document, this, child, (*notesOfTracks)[index]));
        else
            tracks.push_back (std::make_shared<Track> (document, this, child));

        ++index;
    }
}

int Pattern::getLargestNumbering() const
{
    // any makes the first track's numbering the start value, even when it is negative. With no
    // tracks the result is 0.
    int largest = 0;
    bool any = false;

    for (auto& track : tracks)
    {
        largest = any ? std::max (largest, track->numbering) : track->numbering;
        any = true;
    }

    return largest;
}

bool Pattern::setLength (int beats)
{
    // An unchanged length counts as success: there is no budget check and no notification.
    if (beats == numBeats)
        return true;

    // If the growth is refused, the result is false and nothing has changed.
    if (! document.mayGrow (documentbudget::growthOfLength (*this, beats),
                            "The pattern can not be made " + juce::String (beats) + " beats long."))
        return false;

    {
        // Song blocks read the entries' starts and the song's length under this
        // lock: the song is retimed before it is released, so a block never sees
        // the new length with the old timing.
        ScopedTrackLock lock (trackLock);

        for (auto& track : tracks)
            track->setLength (beats);

        numBeats = beats;
        document.song->reconstruct();
    }

    document.touch (true);
    document.notifyListeners (DocInfoUpdateListener::PatternPropertiesChanged);
    return true;
}

std::pair<juce::String, juce::String> Pattern::addTrack (juce::String trackName)
{
    if (! document.mayGrow (documentbudget::sizeOfNewTrack (Track::stepsFor ((int) numBeats, 4)), "No track can be added."))
        return {};

    return addBudgetedTrack (std::move (trackName));
}

std::pair<juce::String, juce::String> Pattern::addBudgetedTrack (juce::String trackName)
{
    // Names run one above numbers. The first track is "Track1" with number 0. With numberings 0..2
    // the new track is "Track4" with number 3.
    if (trackName.isEmpty())
        trackName = tracks.empty() ? juce::String ("Track1")
                                   : "Track" + juce::String (getLargestNumbering() + 2);

    std::shared_ptr<Track> track;
    {
        ScopedTrackLock lock (trackLock);
        const int number = tracks.empty() ? 0 : getLargestNumbering() + 1;
        track = std::make_shared<Track> (document, this, (int) numBeats, 4, 1, trackName, number);
        tracks.push_back (track);
    }

    document.touch (true);
    document.notifyListeners (DocInfoUpdateListener::TrackListChanged);
    return { track->uuid, "end" };
}

std::pair<juce::String, juce::String> Pattern::insertTrack (juce::XmlElement* element, juce::String beforeUuid)
{
    std::shared_ptr<Track> track;
    // The position stays "end" when beforeUuid names no track. In that case the insert at
    // tracks.end() appends the track.
    juce::String position ("end");
    {
        ScopedTrackLock lock (trackLock);

        auto it = std::find_if (tracks.begin(), tracks.end(),
                                [&] (const std::shared_ptr<Track>& t) { return t->uuid == beforeUuid; });
        if (it != tracks.end())
            position = beforeUuid;

        track = std::make_shared<Track> (document, this, element);
        // The new track takes the pattern's length, whatever length the element holds.
        track->setLength ((int) numBeats);
        tracks.insert (it, track);
    }

    document.touch (true);
    document.notifyListeners (DocInfoUpdateListener::TrackListChanged);
    return { track->uuid, position };
}

void Pattern::removeTrack (juce::String trackUuid)
{
    std::shared_ptr<Track> removed;
    {
        ScopedTrackLock lock (trackLock);

        auto it = std::find_if (tracks.begin(), tracks.end(),
                                [&] (const std::shared_ptr<Track>& t) { return t->uuid == trackUuid; });
        // An unknown uuid returns here, without touching the document or telling its listeners.
        if (it == tracks.end())
            return;

        // removed keeps the track alive until the function returns, so the track is destroyed
        // after the lock is released and the listeners are told.
        removed = *it;
        tracks.erase (it);
        document.tracksMayHaveLeft();
    }

    document.touch (true);
    document.notifyListeners (DocInfoUpdateListener::TrackListChanged);
}

void Pattern::replaceWithNewTrackInstance (juce::String trackUuid, juce::XmlElement* element)
{
    std::shared_ptr<Track> replaced;
    {
        ScopedTrackLock lock (trackLock);

        auto it = std::find_if (tracks.begin(), tracks.end(),
                                [&] (const std::shared_ptr<Track>& t) { return t->uuid == trackUuid; });
        // With an unknown uuid or a null element, nothing is replaced. The document is still
        // touched and TrackReplaced is still sent.
        if (it != tracks.end() && element != nullptr)
        {
            replaced = *it;
            *it = std::make_shared<Track> (document, this, element);
            document.tracksMayHaveLeft();
        }
    }

    document.touch (true);
    document.notifyListeners (DocInfoUpdateListener::TrackReplaced);
}

void Pattern::selectTrack (const Track* clicked, bool command, bool shift)
{
    if (shift)
    {
        if (tracks.empty())
            return;

        // The anchor is the last selected track and the target is the clicked one; either falls
        // back to index 0 when not found. Example: anchor 1 and target 4 select tracks 1..4 and
        // keep any earlier selection.
        size_t anchor = 0, target = 0;
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            if (tracks[i]->uuid == lastSelectedTrack)
                anchor = i;
            if (tracks[i].get() == clicked)
                target = i;
        }

        // When both indexes are equal, the function returns before the record arm or the listeners
        // are touched.
        if (anchor == target)
            return;

        for (size_t i = std::min (anchor, target); i <= std::max (anchor, target); ++i)
            tracks[i]->selected = true;

        if (clicked != nullptr)
            lastSelectedTrack = clicked->uuid;
    }
    else
    {
        // The clicked track is always set selected, never toggled. Without command every other
        // track is deselected; with command the others keep their state.
        for (auto& track : tracks)
        {
            if (track.get() == clicked)
                track->selected = true;
            else if (! command)
                track->selected = false;
        }

        if (clicked != nullptr)
            lastSelectedTrack = clicked->uuid;
    }

    // The record arm follows the click: at most one armed track per pattern.
    for (auto& track : tracks)
        track->rec = (track.get() == clicked) ? 1 : 0;

    // Each track is told, whether or not its state changed.
    for (auto& track : tracks)
        track->notifyListeners (Track::SettingsChanged);

    document.notifyListeners (DocInfoUpdateListener::TrackSelectionChanged);
}

void Pattern::setName (juce::String newName)
{
    if (newName == name)
        return;

    name = std::move (newName);
    document.touch (true);
    document.notifyListeners (DocInfoUpdateListener::PatternPropertiesChanged);
}

// Gives an empty pointer when no track has the uuid.
std::shared_ptr<Track> Pattern::getTrackByUuid (const juce::String& trackUuid) const
{
    for (auto& track : tracks)
        if (track->uuid == trackUuid)
            return track;

    return {};
}
