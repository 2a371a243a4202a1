#pragma once

// Pending note events of the real-time side and the rules that order them.
// Everything declared here is used on the real-time thread (the host's audio
// thread or the standalone's pusher thread) while it holds trackLock; none of
// it allocates once the pending list has been built.

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

class Track;

// One scheduled note-on or note-off waiting to be emitted.
struct ReservedEvent
{
    bool isNoteOn = false;
    int channel = 1;                        // 1..16
    int note = 0;
    float velocity = 0.0f;                  // 0..1, 0 for a note-off
    double time = 0.0;                      // beats from the start of the current block
    Track* track = nullptr;                 // the track that scheduled it, not owned; null once
                                            // that track has left the document
    juce::MidiOutput* output = nullptr;     // the track's output when scheduled, not owned
};

// The loop position that a pattern or the song expects at the start of the next
// block. A new one is far away from any loop position, so the first block after
// its creation always counts as a jump.
struct SchedulingContext
{
    double expectedPosition = -10000.0;

    // The last block window in beats and folded into the loop, kept for the next
    // track that shares this context: the tracks of a pattern, or of every song
    // entry, work out the same window from the same block, and that costs two
    // divisions and a floating-point remainder per bound.
    struct FoldedWindow
    {
        bool valid = false;
        double position = 0.0, bpm = 0.0, sampleRate = 0.0, loopLength = 0.0;   // what it was made from
        int blockSize = 0;
        double blockBeats = 0.0;                // the block's length in beats
        double start = 0.0, end = 0.0;          // foldIntoLoop of its start and end
    };

    mutable FoldedWindow foldedWindow;
};

// How far a block may start from where the previous one ended and still
// continue it: such a difference is drift, corrected without ending any note;
// only a larger one is a relocation. Hosts round the musical position they
// report (to a tick of 1/960 or 1/1920 beat), so two consecutive blocks can
// each be off by half a tick the opposite way: a whole tick at 960 per beat,
// with room to spare.
constexpr double blockDriftTolerance = 1.0 / 480.0;

// How a block continues the previous one for a pattern or the song.
enum class BlockCallType
{
    Exact = 0,
    Ahead = 1,      // the previous block stopped a hair (at most the drift tolerance) short
    Behind = 2,     // the previous block already went a hair past this block's start
    Jump = 3
};

//==============================================================================
// The pending note events, kept in the order of reservedEventComp.
//
// Storage is reserved once when the list is built and never grows on the
// real-time thread. When it is full, a new note is refused as a whole (note-on
// and note-off together), so a pending note-off is never displaced and no
// note-on is ever stored without room for its note-off.
class ReservedEventList
{
public:
    using Storage = std::vector<ReservedEvent>;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    // Room for 8192 notes in flight at once.
    static constexpr size_t defaultCapacity = 16384;

    explicit ReservedEventList (size_t capacityToReserve = defaultCapacity);

    // Changes the reserved room. Allocates: only for a list that the real-time
    // side cannot reach at the moment (or under trackLock, outside a block).
    void setCapacity (size_t newCapacity);

    size_t size() const noexcept            { return events.size(); }
    size_t capacity() const noexcept        { return maximumSize; }
    bool empty() const noexcept             { return events.empty(); }
    bool hasRoomFor (size_t count) const noexcept { return events.size() + count <= maximumSize; }

    iterator begin() noexcept               { return events.begin(); }
    iterator end() noexcept                 { return events.end(); }
    const_iterator begin() const noexcept   { return events.begin(); }
    const_iterator end() const noexcept     { return events.end(); }

    ReservedEvent& operator[] (size_t index) noexcept               { return events[index]; }
    const ReservedEvent& operator[] (size_t index) const noexcept   { return events[index]; }

    // Inserts before position; false (and nothing changes) when the list is full.
    bool insert (const_iterator position, const ReservedEvent& event) noexcept;

    // Appends at the end without regard to order; false when the list is full.
    bool push_back (const ReservedEvent& event) noexcept;

    void clear() noexcept                   { events.clear(); }

    // Keeps the events for which keep() returns true, in their order.
    template <typename Predicate>
    void retainIf (Predicate&& keep)
    {
        auto out = events.begin();
        for (auto in = events.begin(); in != events.end(); ++in)
        {
            if (keep (*in))
            {
                if (out != in)
                    *out = *in;
                ++out;
            }
        }
        events.erase (out, events.end());
    }

    // Stable sort by reservedEventComp. Insertion sort: the list is almost in
    // order whenever this runs, and it needs no scratch memory.
    void sort (double bpm, double sampleRate) noexcept;

    // Detaches every event whose track the walk does not name (see
    // TempelloDocument::detachPendingEventsOfDepartedTracks). walk (visit) calls
    // visit (track) for each track still in the document. The events' own tracks
    // are gathered and sorted in storage reserved with the list, so a walk costs
    // a lookup among those few per track visited, however many there are.
    template <typename Walk>
    void detachTracksNotIn (Walk&& walk)
    {
        pendingTracks.clear();

        for (const auto& e : events)
            if (e.track != nullptr)
                pendingTracks.push_back (e.track);

        if (pendingTracks.empty())
            return;

        std::sort (pendingTracks.begin(), pendingTracks.end());
        pendingTracks.erase (std::unique (pendingTracks.begin(), pendingTracks.end()), pendingTracks.end());
        stillInDocument.assign (pendingTracks.size(), 0);

        auto indexOf = [this] (const Track* track)
        {
            return (size_t) (std::lower_bound (pendingTracks.begin(), pendingTracks.end(), track) - pendingTracks.begin());
        };

        walk ([&] (const Track* track)
        {
            const auto index = indexOf (track);

            if (index < pendingTracks.size() && pendingTracks[index] == track)
                stillInDocument[index] = 1;
        });

        for (auto& e : events)
            if (e.track != nullptr && stillInDocument[indexOf (e.track)] == 0)
                e.track = nullptr;
    }

private:
    Storage events;
    size_t maximumSize = defaultCapacity;

    // Scratch of detachTracksNotIn, as large as the list can be.
    std::vector<const Track*> pendingTracks;
    std::vector<char> stillInDocument;
};

//==============================================================================
// A note that recording finished on the real-time side, on its way to the
// track's grid. The grid is written on the message thread only, so recording
// and the editors never write it at the same time.
struct RecordedNote
{
    int step = 0;
    int note = 0;
    float velocity = 0.0f;
    int durationTick = 0;
};

// Single producer (the real-time side), single consumer (the message thread);
// neither side allocates or waits. A note that finds the queue full is lost.
class RecordedNoteQueue
{
public:
    static constexpr int capacity = 256;

    bool push (const RecordedNote& note) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;
        items[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = note;
        return true;
    }

    bool pop (RecordedNote& note) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;
        note = items[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<RecordedNote, capacity + 1> items {};
};

//==============================================================================
// Non-owning reference to the block entry's emit callback, so the real-time
// path never wraps a callable in something that might allocate. The referenced
// callable must outlive the call it is passed to.
class EmitCallback
{
public:
    template <typename Callable,
              typename = std::enable_if_t<! std::is_same<std::decay_t<Callable>, EmitCallback>::value>>
    EmitCallback (Callable&& callable) noexcept
        : object (const_cast<void*> (static_cast<const void*> (&callable))),
          function ([] (void* o, const ReservedEvent& event, int sampleOffset)
                    {
                        (*static_cast<std::remove_reference_t<Callable>*> (o)) (event, sampleOffset);
                    })
    {
    }

    void operator() (const ReservedEvent& event, int sampleOffset) const { function (object, event, sampleOffset); }

private:
    void* object;
    void (*function) (void*, const ReservedEvent&, int);
};

//==============================================================================
// Beats from the block start to a sample offset: t / (bpm / 60) * sampleRate,
// rounded to the nearest integer with halves going to the even neighbour.
int beatsToSampleOffset (double beats, double bpm, double sampleRate) noexcept;

// Rounds to the nearest integer, halves to the even neighbour.
double roundHalfToEven (double value) noexcept;

// A loop position: x mod length brought into [0, length).
double foldIntoLoop (double x, double length) noexcept;

// The difference between a loop position and an expected position on a loop,
// taking the shorter way round.
double foldedDifference (double loopPosition, double expected, double length) noexcept;

// How a block whose loop position differs from the expected one by diff continues.
BlockCallType blockCallTypeFor (double diff) noexcept;

// The three bytes of a note message on the given channel (limited to 1..16).
juce::MidiMessage makeNoteMessage (const ReservedEvent& event) noexcept;
juce::MidiMessage makeNoteOnMessage (int channel, int note, float velocity) noexcept;
juce::MidiMessage makeNoteOffMessage (int channel, int note) noexcept;

// velocity * 127 in single precision, halves to even, limited to 0..127.
juce::uint8 velocityToByte (float velocity) noexcept;

// True when a goes before b: sample offset, output identity, note-off before
// note-on, channel, note.
bool reservedEventComp (double bpm, double sampleRate, const ReservedEvent& a, const ReservedEvent& b) noexcept;

// Ordered insertion with the one-sample rule: a note-on due one sample before a
// pending note-off of the same channel, note and output moves behind that
// note-off, so the earlier note's end does not cut the new note at once.
// False when the list is full.
bool insertToRservedEventList (ReservedEventList& events, const ReservedEvent& event, double bpm, double sampleRate) noexcept;

// The same, also giving the time the event was stored with (a note-on moved by
// the one-sample rule takes the time of the note-off it follows).
bool insertToRservedEventList (ReservedEventList& events, const ReservedEvent& event, double bpm, double sampleRate,
                               double* storedTime) noexcept;

// Emits the events due in this block through emit and removes them; ages the
// others by one block. blockSize is the number of samples of this block. An
// event that can no longer play (its track fell silent, left the pattern shown
// or the document) is removed: a note-on silently, a note-off is emitted at once
// so that no note is left sounding.
void renderToMidiBuffer (ReservedEventList& events, double sampleRate, int blockSize, bool patternMode,
                         bool on, bool playing, double bpm, bool flush,
                         const juce::String& selectedPatternUuid, EmitCallback emit);

// Whether a pending event's track is still heard (and, in pattern mode, whether
// it belongs to the selected pattern). An event detached from its track never is.
bool isReservedEventAlive (const ReservedEvent& event, bool patternMode, const juce::String& selectedPatternUuid) noexcept;

//==============================================================================
// A window event that came out before the start of its block. The window
// arithmetic cannot produce one; should it happen anyway the event is skipped
// and the real-time side leaves the details here for the message thread, which
// writes them to the log (the real-time side never logs).
struct NegativeScheduleReport
{
    int offset = 0;
    double rel = 0.0;
    double windowStart = 0.0;
    double windowEnd = 0.0;
    int note = 0;
};

void reportNegativeSchedule (const NegativeScheduleReport& report) noexcept;   // real-time side
bool hasNegativeScheduleReport() noexcept;
bool takeNegativeScheduleReport (NegativeScheduleReport& report) noexcept;    // message thread
