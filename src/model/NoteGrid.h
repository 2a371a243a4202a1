#pragma once

#include "model/NoteEvent.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

// A track's notes: steps x 128 cells, addressed as grid[step][note] as if every cell were
// there. Only the cells that hold a note are stored (a track is nearly all empty cells),
// listed in step and note order. A stored cell stays where it was made until its note
// is removed, so a reference to a note's cell outlives edits of other notes, as it
// would in a grid of every cell.
//
// Reading an empty cell gives an empty cell: exists false and every other field at its
// default. A write through the reference of an empty cell is not kept; notes come and go
// only through the track's note operations, which keep the track's note sets in step.
//
// Message thread only, as the rest of the grid's users; the real-time side plays from
// the rendered notes and never reads the grid.
class NoteGrid
{
public:
    static constexpr int numNotes = 128;

    //==========================================================================
    // One step: 128 cells, by note number.
    template <bool isConst>
    class BasicStep
    {
    public:
        using Grid = std::conditional_t<isConst, const NoteGrid, NoteGrid>;
        using Cell = std::conditional_t<isConst, const NoteEvent, NoteEvent>;

        BasicStep (Grid* owner, size_t index) noexcept : grid (owner), step (index) {}

        Cell& operator[] (size_t note) const    { return grid->cellAt (step, note); }
        static constexpr size_t size() noexcept { return (size_t) numNotes; }

        class iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = NoteEvent;
            using difference_type = std::ptrdiff_t;
            using pointer = Cell*;
            using reference = Cell&;

            iterator (const BasicStep* s, size_t n) noexcept : owner (s), note (n) {}

            reference operator*() const                 { return (*owner)[note]; }
            pointer operator->() const                  { return &(*owner)[note]; }
            iterator& operator++() noexcept             { ++note; return *this; }
            iterator operator++ (int) noexcept          { auto old = *this; ++note; return old; }
            bool operator== (const iterator& other) const noexcept { return note == other.note; }
            bool operator!= (const iterator& other) const noexcept { return note != other.note; }

        private:
            const BasicStep* owner;
            size_t note;
        };

        iterator begin() const noexcept { return { this, 0 }; }
        iterator end() const noexcept   { return { this, size() }; }

    private:
        Grid* grid;
        size_t step;
    };

    using Step = BasicStep<false>;
    using ConstStep = BasicStep<true>;

    // Walks the steps, handing out each as a step above.
    template <bool isConst>
    class StepIterator
    {
    public:
        using Grid = std::conditional_t<isConst, const NoteGrid, NoteGrid>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = BasicStep<isConst>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        StepIterator (Grid* owner, size_t index) noexcept : grid (owner), step (index), current (owner, index) {}

        // The step lives in the iterator, so "for (auto& step : grid)" binds to it.
        reference operator*() const noexcept        { return current; }
        pointer operator->() const noexcept         { return &current; }
        StepIterator& operator++() noexcept         { current = value_type (grid, ++step); return *this; }
        bool operator== (const StepIterator& other) const noexcept { return step == other.step; }
        bool operator!= (const StepIterator& other) const noexcept { return step != other.step; }

    private:
        Grid* grid;
        size_t step;
        value_type current;
    };

    //==========================================================================
    NoteGrid() = default;
    explicit NoteGrid (size_t numSteps)     { assign (numSteps); }

    NoteGrid (const NoteGrid&) = delete;
    NoteGrid& operator= (const NoteGrid&) = delete;

    size_t size() const noexcept            { return stepCount; }
    bool empty() const noexcept             { return stepCount == 0; }

    Step operator[] (size_t step) noexcept              { return { this, step }; }
    ConstStep operator[] (size_t step) const noexcept   { return { this, step }; }

    StepIterator<false> begin() noexcept        { return { this, 0 }; }
    StepIterator<false> end() noexcept          { return { this, size() }; }
    StepIterator<true> begin() const noexcept   { return { this, 0 }; }
    StepIterator<true> end() const noexcept     { return { this, size() }; }

    // Every step empty, numSteps of them.
    void assign (size_t numSteps);
    // Cuts steps off the end, or adds empty ones.
    void resize (size_t numSteps);
    // Trades the stored cells with another grid; nothing is copied.
    void swap (NoteGrid& other) noexcept;

    // ---- stored cells ---------------------------------------------------------
    // The cell of a note, or null when the cell holds none.
    NoteEvent* find (size_t step, int note) noexcept;
    const NoteEvent* find (size_t step, int note) const noexcept;

    // The stored cell at (step, note), made empty when there was none.
    NoteEvent& obtain (size_t step, int note);

    // Forgets the cell; false when there was none.
    bool remove (size_t step, int note);

    // Forgets every cell of a step; the number forgotten.
    size_t clearStep (size_t step) noexcept;

    // Calls fn (note, cell) for the stored cells of one step, in note order. fn must not
    // add or remove cells of the grid.
    template <typename Fn>
    void forEachCell (size_t step, Fn&& fn)
    {
        for (auto it = firstSlotOf (step), end = firstSlotOf (step + 1); it != end; ++it)
            fn (noteOf (*it), *it->cell);
    }

    template <typename Fn>
    void forEachCell (size_t step, Fn&& fn) const
    {
        for (auto it = firstSlotOf (step), end = firstSlotOf (step + 1); it != end; ++it)
            fn (noteOf (*it), static_cast<const NoteEvent&> (*it->cell));
    }

    // The same for every step, in step order: fn (step, note, cell).
    template <typename Fn>
    void forEachCell (Fn&& fn)
    {
        for (auto& slot : slots)
            fn (stepOf (slot), noteOf (slot), *slot.cell);
    }

    template <typename Fn>
    void forEachCell (Fn&& fn) const
    {
        for (const auto& slot : slots)
            fn (stepOf (slot), noteOf (slot), static_cast<const NoteEvent&> (*slot.cell));
    }

    // Walks every step that holds cells, in step order, with no search:
    // fn (step, cells), where `cells` is a range of (note, cell) in note order. fn
    // must not add or remove cells of the grid.
    template <typename Fn>
    void forEachStepWithCells (Fn&& fn)
    {
        for (auto first = slots.begin(); first != slots.end();)
        {
            const auto step = stepOf (*first);
            auto last = first;

            while (last != slots.end() && stepOf (*last) == step)
                ++last;

            fn (step, CellRange { first, last });
            first = last;
        }
    }

    size_t numCellsInStep (size_t step) const noexcept
    {
        return (size_t) (firstSlotOf (step + 1) - firstSlotOf (step));
    }

    size_t numCells() const noexcept        { return slots.size(); }

    // Gives back the room the list of cells keeps for more: for a grid read whole.
    void compact()                          { slots.shrink_to_fit(); }

    // Cells the grid holds memory for: those in use and those kept for reuse.
    size_t numCellsHeld() const noexcept    { return cells.numHeld(); }

    // What a stored cell costs, for the memory figures: the cell and its entry in the list.
    static constexpr size_t bytesPerCell() noexcept    { return sizeof (NoteEvent) + sizeof (Slot); }

private:
    // One entry per stored cell, ordered by step and then note: a track's whole list
    // of notes in one block, where a list per step cost each step a block of its own.
    struct Slot
    {
        std::uint32_t key = 0;          // step * numNotes + note
        NoteEvent* cell = nullptr;      // in `cells`, never moved
    };

    // The cells themselves, in blocks that are never moved: a note's cell stays where
    // it is while the list of entries grows and shrinks. Blocks grow from a few cells
    // (most tracks are short) to a fixed size; cells of removed notes are reused.
    class CellStore
    {
    public:
        NoteEvent* make();
        void release (NoteEvent* cell) noexcept;
        void clear() noexcept;
        void swap (CellStore& other) noexcept;
        size_t numHeld() const noexcept;

    private:
        std::vector<std::unique_ptr<NoteEvent[]>> blocks;
        size_t lastBlockSize = 0, usedInLastBlock = 0;
        std::vector<NoteEvent*> spare;
    };

    static constexpr std::uint32_t keyOf (size_t step, int note) noexcept
    {
        return (std::uint32_t) step * (std::uint32_t) numNotes + (std::uint32_t) note;
    }

    static size_t stepOf (const Slot& slot) noexcept    { return slot.key / (std::uint32_t) numNotes; }
    static int noteOf (const Slot& slot) noexcept       { return (int) (slot.key % (std::uint32_t) numNotes); }

    using Slots = std::vector<Slot>;

public:
    // The cells of one step, as forEachStepWithCells hands them out.
    class CellRange
    {
    public:
        struct Entry
        {
            int note;
            NoteEvent& cell;
        };

        class iterator
        {
        public:
            explicit iterator (Slots::iterator at) noexcept : slot (at) {}
            Entry operator*() const noexcept                { return { noteOf (*slot), *slot->cell }; }
            iterator& operator++() noexcept                 { ++slot; return *this; }
            bool operator!= (const iterator& other) const noexcept { return slot != other.slot; }

        private:
            Slots::iterator slot;
        };

        iterator begin() const noexcept     { return iterator (first); }
        iterator end() const noexcept       { return iterator (last); }

        Slots::iterator first, last;
    };

private:

    Slots::iterator lowerBound (std::uint32_t key) noexcept;
    Slots::const_iterator lowerBound (std::uint32_t key) const noexcept;
    Slots::iterator firstSlotOf (size_t step) noexcept              { return lowerBound (keyOf (step, 0)); }
    Slots::const_iterator firstSlotOf (size_t step) const noexcept  { return lowerBound (keyOf (step, 0)); }

    NoteEvent& cellAt (size_t step, size_t note) noexcept;
    const NoteEvent& cellAt (size_t step, size_t note) const noexcept;

    size_t stepCount = 0;
    Slots slots;
    CellStore cells;

    // What a write through an empty cell's reference lands in: made empty again before
    // every hand-out.
    NoteEvent scratch;
};
