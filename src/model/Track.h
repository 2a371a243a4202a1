#pragma once

#include <JuceHeader.h>
#include <concurrentqueue/concurrentqueue.h>

#include "engine/Modulator.h"
#include "engine/Scheduling.h"
#include "model/AtomicSlot.h"
#include "model/NoteEvent.h"
#include "model/NoteGrid.h"
#include "model/NoteNumberSet.h"
#include "model/PriorityMutex.h"
#include "model/RecordArm.h"
#include "model/TrackDocument.h"
#include "model/WindowListOwner.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class Pattern;
class Scale;
class XmlTextWriter;
class ModulationStateChangeAction;

// Observers of a track: the track panel, the piano roll and the level lanes.
// Flags: 1 settings or selection, 2 notes, 4 modulation, 8 note range or notes written by
// the chord panel or the generator.
class TrackInfoUpdateListener
{
public:
    virtual ~TrackInfoUpdateListener() = default;
    virtual void onTrackInforUpdate (int flag) = 0;
};

// One lane of a pattern: the step grid of notes, the modulator chain that shapes them on
// their way out, the rendered notes the real-time side plays, and the track's view state.
class Track : public WindowListOwner,
              public ModulatorChangeStateListener,
              public juce::AsyncUpdater
{
public:
    static constexpr int numNoteNumbers = 128;
    static constexpr int ticksPerBeat = 960;
    static constexpr int numRenderIds = 4096;

    // A track's length is bounded: 4,096 beats at four steps a beat. A damaged file or a
    // mistyped length then cannot make a track whose steps alone (their note sets, and
    // every walk over them) cost more than a user would ever write.
    static constexpr int maxSteps = 16384;

    // numBeats x stepsPerBeat within 0..maxSteps, without overflowing on the way.
    static int stepsFor (int numBeats, int stepsPerBeat) noexcept;

    enum UpdateFlag
    {
        SettingsChanged = 1,
        NotesChanged = 2,
        ModulationChanged = 4,
        RangeChanged = 8
    };

    // A note taken by a drag: where it came from and what it was when the drag started.
    struct DraggingTempNote
    {
        int32_t step = 0;
        int32_t noteNo = 0;
        CoreNoteEvent event;
    };

    // One audition note set, copied whole between threads.
    struct MonitorEntry
    {
        int count = 0;
        float velocity = 0.0f;
        std::uint8_t notes[128] = {};       // MIDI note numbers
    };

    Track (TrackDocument& document, Pattern* pattern, int numBeats, int subdiv, int channel,
           const juce::String& name, int numbering);
    Track (TrackDocument& document, Pattern* pattern, juce::XmlElement* element);
    // The same, with the notes given as read from the element's text (the element's
    // own notes, if any, are not read).
    Track (TrackDocument& document, Pattern* pattern, juce::XmlElement* element,
           const std::vector<NoteElementValues>& notes);
    ~Track() override;

    Track (const Track&) = delete;
    Track& operator= (const Track&) = delete;

    std::unique_ptr<Track> clone() const;

    void setName (const juce::String& newName);

    void addListener (TrackInfoUpdateListener* listener);
    void removeListener (TrackInfoUpdateListener* listener);
    void notifyListeners (int flag);

    void setLength (int numBeats);
    int getNumSteps() const noexcept        { return (int) grid.size(); }
    NoteRange getNoteRange() const noexcept { return noteRange.load(); }

    // ModulatorChangeStateListener
    void modulatorStateChanged (const Modulator* modulator, ModulationType type,
                                ModulationStateChangeType change) override;
    void modulatorAbandoned (const Modulator* modulator) override;
    void userWantsCurrentState (const Modulator* modulator) override;
    void userWantsIndexIndicator (int index, int end) override;

    void applyModulatorContent (juce::String modulatorUuid, juce::XmlElement* element);

    // AsyncUpdater: tells the listeners about notes recorded on the real-time side.
    void handleAsyncUpdate() override;

    // ---- note editing -----------------------------------------------------
    void setNote (int step, int note, const CoreNoteEvent& event, bool touch);
    // Writes the cell without rendering: for whoever writes many notes and renders once.
    void setNoteWOApplyModulation (int step, int note, const CoreNoteEvent& event, bool touch = true);
    void delNote (int step, int note, bool touch);
    void nextDivison (int step, int note);
    void setPerNoteDeltaVel (int step, int note, int subIndex, float delta);
    void setProbability (int step, int note, float probability);
    void unselectAll();
    bool muteSwitchForSelected();
    void forEachSelected (const std::function<void (int step, int note, NoteEvent& cell)>& fn);
    bool combineSelected();
    bool clearAll (int startStep, int count);
    void setNoteRange (const NoteRange& range);

    // Re-quantises the notes to a new number of steps per beat: the grid keeps its
    // length in beats, and each note goes to the step nearest its old position
    // (a later note wins where two land on the same cell). Notifies nobody and does
    // not mark the document modified.
    void changeDivision (int newSubdiv);

    // ---- dragging ---------------------------------------------------------
    void dragStartForSelected (bool resize, int anchorNote);
    bool dragSelected (float steps, float semitones, bool snap);
    bool dragEndForSelected (bool copy);
    NoteEvent* getDraggingEvent (int step, int note);
    void moveSelected (int steps, int semitones, bool copy);
    bool repeatSelected();

    // ---- XML --------------------------------------------------------------
    juce::XmlElement* exportToXML (bool withoutNotes) const;
    // What a note element says, as the note reader reads it.
    static NoteElementValues readNoteElement (const juce::XmlElement& note);
    // The same element with its notes, written as text without building it.
    void writeXml (XmlTextWriter& writer) const;

    // ---- rendering --------------------------------------------------------
    void applyAllModulation (bool rebuild);
    void setMetaInfo (int step, ModulatorMetaInfo& metaInfo);

    // Vertical position of value v on the modulation reference curve inside an area with
    // the given top and height, by modulationHintKind (0 velocity, 1 timing, 2 generic).
    static double getReferenceCurveY (int hintKind, double value, float top, float height);

    // ---- playback ---------------------------------------------------------
    void processBlock (BlockCallType callType, bool on, bool scheduled, bool recordTarget, bool playing,
                       double sampleRate, double position, double bpm, double offset, double loopLength,
                       bool recording, int blockSize, const juce::MidiBuffer& input, bool flush,
                       const SchedulingContext& context, ReservedEventList& reservedEvents);
    void monitorOut (const std::vector<int>& notes);
    void resetMonitorOut();
    void exportMIDI (juce::MidiMessageSequence& sequence, double offset);

    // One rendered note as a MIDI file takes it: times in ticks at 960 a beat,
    // unrounded, offset beats later; the velocity as the output sends it.
    struct ExportedNote
    {
        double onTick = 0.0;
        double offTick = 0.0;
        int channel = 1;            // 1..16
        int note = 0;               // 0..127
        int velocity = 0;           // 0..127
    };

    // Appends every rendered note, under the track's render lock.
    void exportNotes (std::vector<ExportedNote>& notes, double offset);

    // Message thread: writes the notes that recording finished on the real-time
    // side into the grid (setNote without touching the document) and returns how
    // many it wrote. handleAsyncUpdate calls it before telling the listeners.
    int commitRecordedNotes();

    // The first and last key of finalNoteEvents, published so that a block can
    // pass over a track with nothing near the play position without taking
    // renderLock. An empty map publishes first = +inf, last = -inf. Whoever
    // changes the keys of finalNoteEvents calls publishRenderedKeyRange before
    // releasing renderLock.
    void publishRenderedKeyRange() noexcept;
    // Real-time thread: the last published range; false while a publication is
    // in progress (the caller then takes renderLock and looks at the map itself).
    bool loadRenderedKeyRange (double& first, double& last) const noexcept;
    // ---- end playback -----------------------------------------------------

    //==========================================================================
    juce::String uuid;
    NoteGrid grid;                                      // grid[step][note]; stores only the notes
    std::vector<std::unique_ptr<GenericModulator>> modulators;
    int subdiv = 4;
    juce::String name;
    juce::String midiOutID;
    // Written by the editors on the message thread and read by every block.
    std::atomic<int> midiOutChannel { 1 };
    std::atomic<int> mute { 0 };
    std::atomic<int> solo { 0 };
    RecordArm rec;                                      // with recording's state, made when first armed
    std::atomic<int> soloActive { 0 };
    // What publishRenderedKeyRange publishes. Kept beside the flags above: a block
    // reads all of them for every track it visits, and most tracks it only visits.
    std::atomic<double> renderedFirstKey { std::numeric_limits<double>::infinity() };
    std::atomic<double> renderedLastKey { -std::numeric_limits<double>::infinity() };
    std::atomic<uint32_t> renderedKeyRangeVersion { 0 };    // odd while a publication is in progress
    // Real-time thread, under renderLock: where the last stretch a block looked
    // up ended (the first rendered note at or after endKey), valid while the
    // published version is still endVersion. A block usually starts where the
    // previous one ended, and the map lookup it saves is most of a busy track's cost.
    struct ScheduleCursor
    {
        FinalNoteEventMap::const_iterator end;
        double endKey = 0.0;
        uint32_t endVersion = 0;
        bool valid = false;
    };
    ScheduleCursor scheduleCursor;
    bool selected = false;
    int trackHeight = 108;
    bool viewType = true;                               // true: step view; false: piano roll
    double verticalZoom = 1.0;
    bool showDetailView = false;
    int numbering = 0;
    juce::Colour trackColour;
    int lockedScaleKey = -1;
    std::unique_ptr<Scale> lockedScale;
    std::atomic<NoteRange> noteRange { NoteRange {} };
    std::atomic<juce::MidiOutput*> outputDevice { nullptr };   // not owned
    std::vector<NoteNumberSet> stepNoteSets;           // the notes in range, per step
    std::set<int> trackNoteSet;
    std::vector<TrackInfoUpdateListener*> listeners;    // not owned

    std::unordered_map<int, DraggingTempNote> draggingNotes;   // key: target step * 128 + target note
    std::vector<DraggingTempNote> dragOriginals;                // every note the current drag took
    bool isMoving = false;
    bool isResizing = false;
    int dragStepOffset = 0;
    int dragNoteOffset = 0;
    int dragAnchorNote = 0;

    FinalNoteEventMap finalNoteEvents;                  // guarded by renderLock
    AtomicSlot<MonitorEntry> pendingAudition;           // load/store/exchange like std::atomic
    AtomicSlot<MonitorEntry> currentAudition;
    // No blocks made in advance (a queue's default is a hundred kilobytes): most tracks
    // never audition, and the first note-off queued makes what it needs.
    moodycamel::ConcurrentQueue<MonitorEntry> auditionOffQueue { 0 };
    RecursivePriorityMutex renderLock;

    TrackDocument& document;
    Pattern* pattern = nullptr;                         // not owned

    juce::int64 hintDurationMs = 2000;
    bool modulationHintActive = false;
    juce::int64 modulationHintTime = 0;
    int modulationHintKind = 0;
    bool indexHintActive = false;
    juce::int64 indexHintTime = 0;
    int indexHintIndex = 0;
    int indexHintEnd = -1;

    std::map<juce::String, std::unique_ptr<ModulationStateChangeAction>> pendingModulationActions;

    juce::Random random;
    std::bitset<numRenderIds> probabilityDraws;
    std::atomic<bool> recorded { false };

    bool foldMidiNote = false;
    bool bypassVelMod = false;
    bool bypassTimMod = false;
    bool bypassGenMod = false;

    // Bumped by every rebuild and every emptying of finalNoteEvents; a cell's sub-event
    // references are valid only while they carry the current value.
    uint32_t renderGeneration = 1;

private:
    void buildDefaultChain();
    void registerWithModulators();
    void writeCell (int step, int note, const CoreNoteEvent& event);
    bool removeCell (int step, int note);
    void advanceRenderGeneration() noexcept;
    void readFromXml (juce::XmlElement& element, const std::vector<NoteElementValues>* notes);
    void readNotes (const juce::XmlElement& notes);
    void readNote (const NoteElementValues& values);
    void readModulators (const juce::XmlElement* modulatorsElement);
    bool writeDraggedNotes (bool copy);
    void pruneTrackNoteSet();
    bool hasCurrentSubEvents (const NoteEvent& cell) const noexcept;
    void applyHintKind (ModulationType type);
    static juce::int64 wallClockMillis();

    JUCE_LEAK_DETECTOR (Track)
};
