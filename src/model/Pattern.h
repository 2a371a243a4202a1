#pragma once

#include <JuceHeader.h>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Scheduling.h"

class TempelloDocument;
class Track;
class XmlTextWriter;

// One named loop of the document: an ordered list of tracks that all loop over
// numBeats beats. Patterns are shared (document list, song entries, views) and
// addressed by uuid.
class Pattern
{
public:
    Pattern (TempelloDocument& document, juce::String name);
    Pattern (TempelloDocument& document, juce::XmlElement* element);
    virtual ~Pattern();

    // A new "Pattern" element with every track and its notes; the caller owns it.
    juce::XmlElement* exportToXML() const;
    // The same element written as text, a track at a time.
    void writeXml (XmlTextWriter& writer) const;
    // Replaces name, uuid, length, anchor and every track. On a pattern that is in
    // the document's list the caller holds trackLock around the call.
    void importFromXML (juce::XmlElement* element, bool notify);

    // Each returns the new track's uuid and its position (the uuid of the track it
    // stands in front of, or "end").
    std::pair<juce::String, juce::String> addTrack (juce::String name);
    std::pair<juce::String, juce::String> insertTrack (juce::XmlElement* element, juce::String beforeUuid);
    void removeTrack (juce::String uuid);
    void replaceWithNewTrackInstance (juce::String uuid, juce::XmlElement* element);

    void selectTrack (const Track* track, bool command, bool shift);
    void setName (juce::String newName);
    std::shared_ptr<Track> getTrackByUuid (const juce::String& trackUuid) const;

    TempelloDocument& document;
    std::vector<std::shared_ptr<Track>> tracks;   // guarded by trackLock
    juce::String name;
    juce::int32 numBeats = 8;                     // written under trackLock
    juce::String uuid;
    juce::String lastSelectedTrack;
    SchedulingContext schedulingContext;

private:
    int getLargestNumbering() const;
    juce::XmlElement* createElementWithoutTracks() const;

    JUCE_DECLARE_NON_COPYABLE (Pattern)
};
