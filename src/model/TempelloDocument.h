#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Scheduling.h"
#include "model/Action.h"
#include "model/DocumentInterfaces.h"
#include "model/DocumentUi.h"
#include "model/NoteEvent.h"
#include "model/PlayHead.h"
#include "model/TrackDocument.h"
#include "model/TrackLock.h"
#include "model/UserFolders.h"

class Pattern;
class Song;
class Track;
struct PatternEntryInSong;
class MidiDeviceRegistry;
class Waiter;
class DefaultTimingGenerator;
class PianoRoll;
class LevelView;

namespace documentfile { enum class ReadProblem; }
namespace documentbudget { struct Verdict; }

// The one document of either deliverable, and the object through which a host
// drives playback. Everything here is used on the message thread unless noted;
// the fields the real-time side shares are atomic or guarded by trackLock.
class TempelloDocument : public MidiProcessor,
                         public PlayHead,
                         public juce::AsyncUpdater,
                         public FileGlancer,
                         public CommonBarModel,
                         public CommonBarListener,
                         public TrackDocument
{
public:
    // isPlugin: true in the plug-in, false in the standalone application.
    explicit TempelloDocument (bool isPlugin);
    ~TempelloDocument() override;

    struct NoteCopyBufferEntry
    {
        juce::int32 step = 0;
        juce::int32 noteNumber = 0;
        CoreNoteEvent note;
    };

    // Where the play cursor was drawn during the last 100 ms, so that the views
    // under it repaint only the strip it swept. Only the play cursor writes it.
    struct TimeIndicatorParameter
    {
        struct Entry
        {
            juce::int64 timeMs = 0;
            double x = 0.0;     // grid x of the play position, in ruler coordinates
        };

        // Appends a cursor move and recomputes the summary, dropping the entries
        // older than 100 ms (each still counts in the pass that drops it).
        void record (juce::int64 nowMs, double x);

        // A pass in which the cursor was not drawn (song view over a pattern the
        // song is not playing there): it stands where it was last drawn, so that
        // the summary comes to rest once its last moves are older than 100 ms and
        // the views under it can stop repainting. With nothing recorded yet there
        // is nothing to repaint.
        void recordStill (juce::int64 nowMs);

        std::list<Entry> history;       // oldest first
        double minX = 0.0;
        double maxX = 0.0;
        // Some entry lies left of an earlier one (the cursor jumped back). Set at
        // start, so that every view repaints whole until the cursor first moves.
        bool wentBackwards = true;
    };

    // ---- listeners ----------------------------------------------------------
    // The list never owns its listeners. A listener may add or remove listeners
    // (itself included) from inside its own notification.
    void addListener (DocInfoUpdateListener* listener);
    void removeListener (DocInfoUpdateListener* listener);
    void notifyListeners (DocInfoUpdateListener::UpdateCategory category, bool async = false);

    // Marks the document modified; announces only the change from clean. The
    // flag does not change what it does.
    void touch (bool flag);

    // ---- patterns -----------------------------------------------------------
    void selectPattern (const std::shared_ptr<Pattern>& pattern);
    // False, inserting nothing, when the document would grow too large to open
    // again (the user is told).
    bool insertPattern (juce::String beforeUuid, juce::XmlElement* xml);
    // The uuid of the pattern that followed the removed one, "end", or empty
    // when the document holds a single pattern (nothing removed then).
    juce::String removePattern (juce::String uuid, bool async = false);
    std::shared_ptr<Pattern> getPatternByUuid (const juce::String& uuid) const;
    PatternEntryInSong* getTargetPatternEntryInSong (const juce::String& patternUuid);
    // Displayed play position inside what is shown; see the pattern/song views.
    double getPpq (bool& isSelectedPattern) const;

    // ---- construction, settings and log -----------------------------------
    // Replaces everything by a new document's content and announces it.
    void loadInitialSet();
    void readApplicationSettings();
    void writeApplicationSettings();

    // ---- TrackDocument ------------------------------------------------------
    void touch() override                                   { touch (true); }
    void pushUndoAction (Action* action) override           { actionManager.push (action); }
    bool isBypassAllModulation() const override             { return bypassAllMod.load(); }
    bool isPluginMode() const override                      { return isPlugin; }
    juce::MidiOutput* openMidiOutput (const juce::String& identifier) override;
    // Standalone, before an opened output is deleted: every track that sends to
    // it, and every pending event for it, moves to the replacement (null: to no
    // device), under trackLock, so no thread uses the old one afterwards.
    void replaceOutputDevice (juce::MidiOutput* leaving, juce::MidiOutput* replacement);
    juce::String getPatternUuid (const Pattern* pattern) const override;
    int getNextTrackNumbering (const Pattern* pattern) const override;
    Track* findTrack (const juce::String& patternUuid, const juce::String& trackUuid) override;
    // The one check of every edit, import or generator that makes the document
    // larger: whether the document, grown by `growth` (counts removed are
    // negative), still opens again within the document budget. When it would
    // not, the user is told what was refused (`what`, e.g. "The pattern can not
    // be made 64 beats long.") and by how much, and the answer is false: the
    // caller then changes nothing. Message thread.
    bool mayGrow (const DocumentSize& growth, const juce::String& what) override;
    // ---- end TrackDocument --------------------------------------------------

    // The same question without telling anyone.
    documentbudget::Verdict judgeGrowth (const DocumentSize& growth) const;

    // ---- playback -----------------------------------------------------------
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& input,
                       std::vector<MidiBufferWrapper>& output) override;
    void monitorInput (const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    // The per-block scheduler of both block entries. numSamples is the length of
    // the block at hand; a negative value means blockSize. emit is called (only
    // for note-offs, at offset 0) for the pending events that the block drops.
    void schedule (bool patternMode, bool on, bool playing, bool recording, double bpm, bool songLoop,
                   bool flush, const juce::MidiBuffer& input, const juce::String& selectedPatternUuid,
                   EmitCallback emit, int numSamples = -1);

    // Real-time side, under trackLock: pending events whose track is no longer in
    // the document (removed, replaced by undo or redo, or gone with its pattern,
    // a load or a state restore) lose their track, so nothing reads a track that
    // may have been freed; the next purge sends their note-offs at offset 0.
    void detachPendingEventsOfDepartedTracks() noexcept;

    // Real-time side: the acknowledgement at the end of a block. A request stored
    // after requestWordAtBlockStart was read stays untouched for the next block.
    void acknowledgeFlush (juce::uint16 requestWordAtBlockStart) noexcept;

    // Every edit that can take a track out of the document (a track removed or
    // replaced, a pattern removed, song entries dropped, the content replaced)
    // calls this under trackLock. The check above walks the document only in the
    // first block after one: every event scheduled since the last walk came from
    // a track that was in the document then, and still is.
    void tracksMayHaveLeft() noexcept           { trackDepartures.fetch_add (1); }

    std::atomic<juce::uint32> trackDepartures { 0 };
    juce::uint32 departuresChecked = 0;                    // real-time side only

    // Under trackLock. A pattern-mode block moves the context of every pattern of
    // the list on, but writes only the playing ones: the others follow the
    // blocks and are settled (their expected position written) when they next
    // matter. A change of a pattern's length settles it first; a new uuid makes
    // the next block look for the selected patterns again.
    void settlePatternContext (Pattern& pattern, juce::int32 newLength) noexcept;
    void patternUuidChanged() noexcept          { patternUuidChanges.fetch_add (1); }
    double settledExpectedPosition (const Pattern& pattern) const noexcept;
    // ---- end playback -------------------------------------------------------

    // ---- document file and common bar --------------------------------------
    void exportAsXML (juce::OutputStream& stream) const;
    // Both report success. A failed read leaves the document exactly as it was
    // (and says why in `problem` when given); a failed save leaves the previous
    // file, the path and the modified flag alone.
    // A text refused as too large says why in `verdict`.
    bool importFromXML (juce::InputStream& stream, documentfile::ReadProblem* problem = nullptr,
                        documentbudget::Verdict* verdict = nullptr);
    // Never writes a file that the reader would refuse: a document over the budget
    // is not saved (and, unless it is a backup, the user is told why).
    bool saveToFile (const juce::String& path, bool backup);
    void showSaveLoadWindow (juce::Component* origin, SaveLoadDialogContent::DialogType type,
                             std::function<void (int)> onClose);
    // The open/save dialog's callbacks.
    void onSaveRequested (const juce::String& path);
    void onLoadRequested (const juce::String& path);
    void onDiscardRequested();
    // Whether the file dialog last shown was ended with its "Discard" button.
    bool fileDialogDiscarded = false;
    void startLoad (const juce::String& path);
    void closeFileDialog();
    // ---- file flows ---------------------------------------------------------
    // The load action the waiter runs once the real-time side has flushed: reads
    // the file and, only when that succeeded, adopts its path, clears the modified
    // flag and the undo history and announces everything.
    bool loadFromFile (const juce::String& path);
    // Outlives the document: alert answers that arrive after it is gone do nothing.
    struct FileFlowToken
    {
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
        ~FileFlowToken() { alive->store (false); }
    } fileFlowToken;
    // ---- end file flows -----------------------------------------------------

    bool glanceFile (const juce::String& path) const override;
    bool getBypassed() const override;
    void setBypassed (bool bypassed) override;
    int getScalePercent() const override;
    void setScalePercent (int percent) override;
    void onConfigButton (juce::Component& origin) override;
    void onUndoButton (juce::Component& origin) override;
    void onRedoButton (juce::Component& origin) override;
    // ---- end document file and common bar ----------------------------------

    // ---- generator output ---------------------------------------------------
    // The callbacks of the "Arpeggiator" window's generator.
    int getArpeggiatorBaseNote();
    std::vector<int> getArpeggiatorNoteList();
    void putArpeggiatorSequence();
    // Writes a figure of the generator into the target track as one undo step,
    // with the generator's own note list and insertion options. Does nothing
    // without a target track, in song view without a song entry of the selected
    // pattern, or without row notes; refuses (telling the user) a figure that
    // would take the document past its budget.
    void putGeneratedSequence (DefaultTimingGenerator& generator);

    // The most a figure of the generator written from startStep can add to the track.
    static DocumentSize growthOfGeneratedFigure (const DefaultTimingGenerator& generator, const Track& track, int startStep);

    // The play position shown to the user, in beats from the pattern's start: in
    // song view counted from the start of the pattern's entry in the song, which
    // goes into songOffset (0 in pattern view). False, in song view, when the
    // pattern has no entry in the song.
    bool getLocalPlayPosition (const Pattern& pattern, double& position, double& songOffset);

    // The step under a position in beats: the nearest one (halves away from zero)
    // wrapped into a track of numSteps steps.
    static int stepAtPosition (double beats, int subdiv, int numSteps);
    // ---- end generator output -----------------------------------------------

    // ---- plug-in state ------------------------------------------------------
    // The path that the last restore of a host's state block brought in. Such a
    // path names a file this session has not seen (the project may come from
    // another machine, or the file may have been replaced since).
    juce::String filePathFromHostState;

    // Whether a "Yes" to a save prompt may write straight to filePath instead of
    // letting the user choose a place: never without a path, nor for one a save
    // in place would refuse (outside "User Data", among the backups, a link to
    // elsewhere, a read-only file, a name too long to save); otherwise always for
    // a path that this session saved to or loaded from, and for a path restored
    // from a host's state block only while it names an existing, loadable document.
    bool mayOverwriteFilePath() const;
    // ---- end plug-in state --------------------------------------------------

    // ---- members, in declaration order -------------------------------------
    std::atomic<bool> on { true };
    std::atomic<bool> bypassAllMod { false };
    bool shrinkModCtrl = false;
    ReservedEventList reservedEvents;                      // real-time side only
    std::vector<std::shared_ptr<Pattern>> patterns;        // guarded by trackLock
    std::unique_ptr<Song> song;
    juce::int32 mainWindowWidth = 880;
    juce::int32 mainWindowHeight = 600;
    MidiDeviceRegistry* deviceManager = nullptr;           // standalone only; not owned
    float defaultVelocity = 90.0f / 127.0f;
    bool autoCentreNote = true;
    juce::int32 centreNoteNo = 36;
    bool ignoreTrackWithoutNoteOnImport = true;
    bool dissolveByChannelOnImport = false;
    juce::int32 channelAssignmentOnImport = 0;
    juce::int32 fixedChannelOnImport = 1;
    juce::int32 startChannelOnImport = 1;
    std::shared_ptr<Pattern> selectedPattern;              // replaced under trackLock
    const bool isPlugin;
    double sampleRate = 48000.0;
    juce::int32 blockSize = 512;
    // The upper bar's switch writes it while blocks run; every block reads it.
    std::atomic<bool> patternMode { true };
    juce::String memo;
    std::atomic<bool> recording { false };
    std::atomic<bool> transportChangePending { false };
    std::vector<DocInfoUpdateListener*> listeners;
    std::unique_ptr<SaveLoadDialogContent> fileChooserSaver;   // null without a DocumentUi
    std::atomic<bool> realtimeStarted { false };
    std::atomic<juce::uint16> flushHandshake { 0 };       // low byte request, high byte acknowledgement
    std::unique_ptr<Waiter> waiter;
    std::unique_ptr<juce::LookAndFeel> defaultLookAndFeel;       // null without a DocumentUi
    juce::int32 editTool = 0;
    std::vector<NoteCopyBufferEntry> noteCopyBuffer;
    std::unique_ptr<DefaultTimingGenerator> chordPanelGenerator;
    std::unique_ptr<DefaultTimingGenerator> arpeggiatorGenerator;
    bool autoScroll = true;
    float scrollX = 0.0f;
    float pixelsPerSixteenth = 20.0f;
    std::vector<PianoRoll*> pianoRolls;
    std::vector<LevelView*> levelViews;
    double songPixelsPerBeat = 10.0;
    TimeIndicatorParameter timeIndicatorParameter;
    ActionManager actionManager;
    bool modified = false;
    juce::String filePath;
    std::vector<std::pair<juce::MidiOutput*, int>> thruTargets;

    // The lazily moved pattern contexts (see settlePatternContext), real-time side
    // under trackLock. A run lasts while the pattern list stays the same.
    void followPatternList() noexcept;
    bool findSelectedPatterns (const juce::String& selectedPatternUuid) noexcept;

    struct RunEnd
    {
        juce::uint64 run = 0, blocks = 0;
        double end = 0.0;
    };

    static constexpr size_t maxFollowedPatterns = 8192, maxSelectedPatterns = 8, maxCachedUuidBytes = 64;
    std::vector<const Pattern*> followedPatterns;           // the list during the current run
    bool followingList = false;
    juce::uint64 followRun = 1;                             // the current run
    juce::uint64 patternBlocks = 0;                         // pattern-mode blocks so far
    double patternBlocksEnd = 0.0;                          // where the last of them ended
    std::array<RunEnd, 256> runEnds {};                     // the last runs that ended, by run % size
    std::array<Pattern*, maxSelectedPatterns> selectedPatterns {};
    size_t numSelectedPatterns = 0;
    bool selectedPatternsKnown = false;
    juce::uint64 selectedPatternsRun = 0;
    std::atomic<juce::uint64> patternUuidChanges { 0 };
    juce::uint64 selectedPatternsUuidChanges = 0;
    std::array<char, maxCachedUuidBytes> selectedPatternsUuid {};

private:
    void walkListeners (DocInfoUpdateListener::UpdateCategory category);
    void postToMessageThread (std::function<void (TempelloDocument&)> work);
    void openLog();
    void closeLog();
    // The "File" and "Setting" windows show this document and are drawn with its
    // look: they are kept here so that the destructor can close them first.
    void keepDialogWindow (juce::Component* window);
    void closeDialogWindows();

    std::unique_ptr<juce::FileLogger> logger;
    int listenerWalkDepth = 0;
    std::vector<juce::Component::SafePointer<juce::Component>> dialogWindows;
    // Cleared by the destructor: posted messages check it before touching the document.
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (TempelloDocument)
};
