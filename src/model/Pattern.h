#pragma once

#include <JuceHeader.h>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Scheduling.h"
#include "model/NoteEvent.h"

class TempelloDocument;
class Track;
class XmlTextWriter;
class Pattern;

// A pattern's loop length in beats, read as the number it holds. Blocks move
// the scheduling context of a pattern that does not play on lazily, at the
// length it had then, so a change settles the context first.
class PatternLength
{
public:
    PatternLength (Pattern& ownerIn, juce::int32 beats) noexcept : owner (ownerIn), value (beats) {}
    PatternLength (const PatternLength&) = delete;

    PatternLength& operator= (juce::int32 newValue);
    PatternLength& operator= (const PatternLength& other)   { return *this = (juce::int32) other; }

    operator juce::int32() const noexcept                   { return value; }

private:
    Pattern& owner;
    juce::int32 value;
};

// One named loop of the document: an ordered list of tracks that all loop over
// numBeats beats. Patterns are shared (document list, song entries, views) and
// addressed by uuid.
class Pattern
{
public:
    Pattern (TempelloDocument& document, juce::String name);
    Pattern (TempelloDocument& document, juce::XmlElement* element);
    // The same, with each track's notes given as read from the text (one list per
    // child element of the pattern, in order).
    Pattern (TempelloDocument& document, juce::XmlElement* element,
             const std::vector<std::vector<NoteElementValues>>& notesOfTracks);
    virtual ~Pattern();

    // A new "Pattern" element with every track and its notes; the caller owns it.
    juce::XmlElement* exportToXML() const;
    // The same element written as text, a track at a time.
    void writeXml (XmlTextWriter& writer) const;
    // Replaces name, uuid, length, anchor and every track. On a pattern that is in
    // the document's list the caller holds trackLock around the call.
    void importFromXML (juce::XmlElement* element, bool notify);

    // Every track to the new length (the steps added repeat the ones before), as
    // one change under trackLock; marks the document modified and announces it.
    // False, with nothing changed, when the document would grow too large to
    // open again (the user is told).
    bool setLength (int beats);

    // Each returns the new track's uuid and its position (the uuid of the track it
    // stands in front of, or "end"). addTrack returns empty strings, adding
    // nothing, when the document would grow too large to open again.
    std::pair<juce::String, juce::String> addTrack (juce::String name);
    // addTrack for an edit that has already asked the document's budget for this
    // track along with everything else it adds (an import of many tracks): the
    // document is not measured again for each track.
    std::pair<juce::String, juce::String> addBudgetedTrack (juce::String name);
    std::pair<juce::String, juce::String> insertTrack (juce::XmlElement* element, juce::String beforeUuid);
    void removeTrack (juce::String uuid);
    void replaceWithNewTrackInstance (juce::String uuid, juce::XmlElement* element);

    void selectTrack (const Track* track, bool command, bool shift);
    void setName (juce::String newName);
    std::shared_ptr<Track> getTrackByUuid (const juce::String& trackUuid) const;

    TempelloDocument& document;
    std::vector<std::shared_ptr<Track>> tracks;   // guarded by trackLock
    juce::String name;
    PatternLength numBeats { *this, 8 };          // written under trackLock
    juce::String uuid;
    juce::String lastSelectedTrack;
    SchedulingContext schedulingContext;

    // Real-time side, and whoever settles the context under trackLock: since which
    // pattern-mode block, in which run of the unchanged pattern list (0: none),
    // and at which length the blocks have been moving schedulingContext on
    // without writing it (see TempelloDocument::settledExpectedPosition).
    struct ContextFollowing
    {
        juce::uint64 run = 0;
        juce::uint64 fromBlock = 0;
        juce::int32 length = 0;
    };
    ContextFollowing contextFollowing;

private:
    int getLargestNumbering() const;
    juce::XmlElement* createElementWithoutTracks() const;
    void readFromXml (juce::XmlElement* element, const std::vector<std::vector<NoteElementValues>>* notesOfTracks);

    JUCE_DECLARE_NON_COPYABLE (Pattern)
};
