#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

// The value types of a track's note grid and of its rendered notes.

// The stored part of a note: what the user wrote and what the file keeps. The flags
// come last so that they share one padded word (see NoteEvent).
struct CoreNoteEvent
{
    static constexpr int maxSubNotes = 7;

    float velocity = 0.0f;              // 0..1
    int32_t durationTick = 0;           // 960 ticks per beat
    int32_t substepDiv = 1;             // the note is played as this many sub-notes, 1..7
    std::array<float, maxSubNotes> deltaVelRelAdditive {};
    float probability = 1.0f;           // 0..1
    bool selected = false;
    bool ssDivMethod = false;           // true: sub-notes divide the note's length; false: one step
    bool muted = false;
};

// One rendered sub-note, as the real-time side plays it.
struct FinalNoteEvent
{
    int note = 0;
    float velocity = 0.0f;              // 0..1, already clamped
    double duration = 0.0;              // beats
    float probability = 1.0f;
    bool first = false;                 // the first sub-note of its note
    int id = 0;                         // 0..4095, shared by the sub-notes of one note
};

// Rendered notes keyed by their start in beats from the track's step 0. Equal keys keep
// their insertion order (std::multimap inserts after existing equal keys).
using FinalNoteEventMap = std::multimap<double, FinalNoteEvent>;

// One cell of the grid. A track holds steps x 128 of them, nearly all empty, so the
// members are ordered from the widest down to leave no padding (128 bytes a cell on a
// 64-bit system).
struct NoteEvent
{
    static constexpr float defaultModVelocity = 1.0f;
    static constexpr int defaultModLength = 120;

    // The rendered sub-notes of this cell inside the track's finalNoteEvents. Only the first
    // numSubEvents entries are meaningful, and only while subEventsGeneration equals the
    // track's render generation: a rebuild replaces the whole map, and a cell that the
    // rebuild skipped (muted, out of range, dropped) must not reach into the old one.
    std::array<FinalNoteEventMap::iterator, CoreNoteEvent::maxSubNotes> subEvents {};

    // What the last rendering derived for this cell (with modVelocity, modLength and
    // modDropped below).
    double modShift = 0.0;              // steps

    CoreNoteEvent core;

    float modVelocity = defaultModVelocity;
    int modLength = defaultModLength;   // ticks
    uint32_t subEventsGeneration = 0;
    int16_t numSubEvents = 0;           // 0..maxSubNotes

    bool exists = false;
    bool modDropped = false;

    void resetRendering() noexcept
    {
        modVelocity = defaultModVelocity;
        modShift = 0.0;
        modLength = defaultModLength;
        modDropped = false;
        clearSubEvents();
    }

    void clearSubEvents() noexcept
    {
        numSubEvents = 0;
        subEventsGeneration = 0;
    }
};

// The playable note range of a track. Stored as one 64-bit atomic so both bounds change
// together.
struct NoteRange
{
    int32_t rangeStart = 0;
    int32_t rangeEnd = 127;

    bool contains (int note) const noexcept     { return rangeStart <= note && note <= rangeEnd; }
    bool operator== (const NoteRange& other) const noexcept
    {
        return rangeStart == other.rangeStart && rangeEnd == other.rangeEnd;
    }
    bool operator!= (const NoteRange& other) const noexcept { return ! operator== (other); }
};

// What one note element of a file says, as the note reader takes it: the value of
// each attribute it reads (the first of that name), where the element has one. The
// document reader fills this from the text without making the element.
struct NoteElementValues
{
    std::optional<int> index, noteNo, durationTick, substepDiv, ssDivMethod;
    std::optional<double> velocity, probability;
    std::optional<bool> selected, muted;

    // "DeltaVelRelAdditive" of the first child elements, as many as a note can play;
    // numChildren counts every child.
    std::array<std::optional<double>, CoreNoteEvent::maxSubNotes> subNoteDeltas;
    int numChildren = 0;
};

