#pragma once

#include <JuceHeader.h>

class Action;
class Pattern;
class Track;
struct DocumentSize;

// What a track needs of the document that holds it. The document implements it; a track
// reaches nothing else of the document, so tracks can be built and tested on their own.
class TrackDocument
{
public:
    virtual ~TrackDocument() = default;

    // Marks the document modified (and tells its listeners when it was not modified yet):
    // the document's own touch.
    virtual void touch() = 0;

    // Appends an undo step to the history: every step after the current position is
    // deleted, the action is appended and the position moves to the end. Takes ownership.
    virtual void pushUndoAction (Action* action) = 0;

    // The document-wide switch that plays every track without its modulators.
    virtual bool isBypassAllModulation() const = 0;

    // True inside a plug-in host, false in the standalone application.
    virtual bool isPluginMode() const = 0;

    // Standalone only: the opened MIDI output whose identifier is the given one, opening it
    // when it is not open yet. Null when no such device exists, it does not open, or the
    // document runs as a plug-in.
    virtual juce::MidiOutput* openMidiOutput (const juce::String& identifier) = 0;

    // The uuid of a pattern of this document (empty for null).
    virtual juce::String getPatternUuid (const Pattern* pattern) const = 0;

    // One more than the highest numbering among the pattern's tracks, 0 when it has none
    // (or for null).
    virtual int getNextTrackNumbering (const Pattern* pattern) const = 0;

    // The first track with this uuid in the first pattern with this uuid, or null. Undo
    // steps find their track again through it.
    virtual Track* findTrack (const juce::String& patternUuid, const juce::String& trackUuid) = 0;

    // Asked by an edit before it makes the document larger by `growth` (model/DocumentBudget.h):
    // false when the document would then be too large to open again, after telling the user
    // so with `what` (the edit refused) in front. The edit then changes nothing.
    virtual bool mayGrow (const DocumentSize& growth, const juce::String& what)
    {
        juce::ignoreUnused (growth, what);
        return true;
    }
};
