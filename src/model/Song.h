#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "engine/Scheduling.h"
#include "model/SongLayout.h"

class TempelloDocument;
class Pattern;

// Observer of the song (the song timeline). Not owned by the song.
class SongInfoUpdateListener
{
public:
    virtual void songInfoUpdated() = 0;

protected:
    ~SongInfoUpdateListener() = default;
};

// One place in the song where a pattern plays.
struct PatternEntryInSong
{
    std::shared_ptr<Pattern> pattern;
    juce::String instanceUuid;
    bool selected = false;  // written under trackLock: song blocks record into the selected entry
    double start = 0.0;     // derived by Song::reconstruct, never stored
};

// The patterns arranged one after another on a timeline. The entry list, the
// by-start index and the total length are guarded by trackLock: the real-time
// side reads them for every block in song mode.
class Song
{
public:
    explicit Song (TempelloDocument* document);
    virtual ~Song();

    // Empties the song and switches looping back on; notifies after releasing the lock.
    void clear();
    // Recomputes every start, the index and the total length, then notifies.
    // Callers that change a live song hold trackLock around it.
    void reconstruct();
    void select (juce::String instanceUuid);
    // False, duplicating nothing, when the document would grow too large to open
    // again (the user is told).
    bool duplicateSelected();
    void removeSelectedInstance();

    // A new "Song" element; the caller owns it.
    juce::XmlElement* exportToXml() const;
    void importFromXml (TempelloDocument& doc, juce::XmlElement* element);

    void addListener (SongInfoUpdateListener* listener);
    void removeListener (SongInfoUpdateListener* listener);
    void notifyListeners();

    // Called by reconstruct: records the new layout and reacts to a change of it while the song plays.
    void followLayoutChange();

    TempelloDocument* document;
    std::vector<SongInfoUpdateListener*> listeners;
    double totalLength = 0.0;
    std::map<double, PatternEntryInSong*> entryByStart;
    std::list<PatternEntryInSong> entries;
    std::atomic<bool> loop { true };   // the song view's toggle writes it without the lock
    SchedulingContext schedulingContext;

    // Arrangement changes while the song plays. reconstruct counts every change
    // that moved or removed what the play position points at; a song block that
    // sees a new count ends every sounding note at once. When the song plays on
    // the own clock, reconstruct also asks for playback to go on where that
    // music now is (a restart), and until the restart is taken song blocks
    // schedule nothing from the old place.
    std::atomic<juce::uint32> layoutChanges { 0 };
    std::atomic<bool> relocationPending { false };
    juce::uint32 layoutChangesSeen = 0;               // real-time side only

    // The layout as reconstruct last computed it (message thread).
    songlayout::Layout lastLayout;

    JUCE_DECLARE_NON_COPYABLE (Song)
};
