/*
 * Keeps a sparse grid as a vector of slots sorted by key (step * 128 + note), each slot pointing
 * at a cell owned by a CellStore. A step's cells are the run of slots from firstSlotOf (step) up
 * to firstSlotOf (step + 1), found by binary search. The CellStore hands out cells from blocks
 * that never move and takes back removed cells on a spare list, so a cell pointer stays valid
 * until its own note is removed. cellAt backs grid[step][note]: it returns the stored cell, or a
 * default cell when none is stored.
 */
#include "model/NoteGrid.h"

namespace
{
    // What every empty cell reads as.
    const NoteEvent emptyCell {};

    // A track's first block holds a few cells; each next one twice as many, up to this.
    constexpr size_t firstCellBlockSize = 4;
    constexpr size_t largestCellBlockSize = 32;
}

//==============================================================================
NoteEvent* NoteGrid::CellStore::make()
{
    // Recycled cells go out first. release has already reset them to a default NoteEvent, so a
    // reused cell reads as empty.
    if (! spare.empty())
    {
        auto* cell = spare.back();
        spare.pop_back();
        return cell;
    }

    // A new block is made only when the last one is full. Sizes run 4, 8, 16, 32, then 32 for each
    // block after that.
    if (blocks.empty() || usedInLastBlock == lastBlockSize)
    {
        const auto size = blocks.empty() ? firstCellBlockSize : std::min (2 * lastBlockSize, largestCellBlockSize);
        blocks.push_back (std::make_unique<NoteEvent[]> (size));
        lastBlockSize = size;
        usedInLastBlock = 0;
    }

    // A cell is taken from a block only once. Later reuse of a cell goes through the spare list.
    return &blocks.back()[usedInLastBlock++];
}

// The reset comes before the cell is listed as spare, so make never hands out a cell that still
// holds the removed note.
void NoteGrid::CellStore::release (NoteEvent* cell) noexcept
{
    *cell = NoteEvent {};

    try
    {
        spare.push_back (cell);
    }
    catch (...)
    {
        // Out of memory: the cell is not reused, and goes with its block.
    }
}

// Frees every block. Any cell pointer still held then dangles, so the slots must already be gone:
// assign clears them, and remove calls this only once no slot is left.
void NoteGrid::CellStore::clear() noexcept
{
    blocks.clear();
    spare.clear();
    lastBlockSize = usedInLastBlock = 0;
}

void NoteGrid::CellStore::swap (CellStore& other) noexcept
{
    blocks.swap (other.blocks);
    spare.swap (other.spare);
    std::swap (lastBlockSize, other.lastBlockSize);
    std::swap (usedInLastBlock, other.usedInLastBlock);
}

// Counts the spare cells as well as the cells in use. Example: blocks of 4, 8, 16, 32 and 32 with
// 5 used in the last: the loop adds 4 + 8 + 16 + 32 = 60, and 60 + 5 = 65.
size_t NoteGrid::CellStore::numHeld() const noexcept
{
    if (blocks.empty())
        return 0;

    // Every block but the last is full; the last holds usedInLastBlock.
    size_t held = usedInLastBlock, size = firstCellBlockSize;

    for (size_t i = 0; i + 1 < blocks.size(); ++i)
    {
        held += size;
        size = std::min (2 * size, largestCellBlockSize);
    }

    return held;
}

//==============================================================================
void NoteGrid::assign (size_t newNumSteps)
{
    slots.clear();
    cells.clear();
    stepCount = newNumSteps;
}

void NoteGrid::resize (size_t newNumSteps)
{
    // Keys are ordered step first, so firstSlotOf (newNumSteps) is the first slot past the kept
    // steps. When the grid grows, only the count changes, and the new steps read as empty.
    if (newNumSteps < stepCount)
    {
        const auto cut = firstSlotOf (newNumSteps);

        // The cells are released before their slots are erased, because the loop reads each cell
        // pointer from its slot.
        for (auto it = cut; it != slots.end(); ++it)
            cells.release (it->cell);

        slots.erase (cut, slots.end());
    }

    stepCount = newNumSteps;
}

void NoteGrid::swap (NoteGrid& other) noexcept
{
    std::swap (stepCount, other.stepCount);
    slots.swap (other.slots);
    cells.swap (other.cells);
}

NoteGrid::Slots::iterator NoteGrid::lowerBound (std::uint32_t key) noexcept
{
    return std::lower_bound (slots.begin(), slots.end(), key,
                             [] (const Slot& slot, std::uint32_t k) { return slot.key < k; });
}

NoteGrid::Slots::const_iterator NoteGrid::lowerBound (std::uint32_t key) const noexcept
{
    return std::lower_bound (slots.begin(), slots.end(), key,
                             [] (const Slot& slot, std::uint32_t k) { return slot.key < k; });
}

NoteEvent* NoteGrid::find (size_t step, int note) noexcept
{
    const auto key = keyOf (step, note);
    auto it = lowerBound (key);
    return it != slots.end() && it->key == key ? it->cell : nullptr;
}

const NoteEvent* NoteGrid::find (size_t step, int note) const noexcept
{
    const auto key = keyOf (step, note);
    auto it = lowerBound (key);
    return it != slots.end() && it->key == key ? it->cell : nullptr;
}

NoteEvent& NoteGrid::obtain (size_t step, int note)
{
    const auto key = keyOf (step, note);

    // Notes mostly come in order (a file, a copied track): they go at the end.
    auto it = ! slots.empty() && slots.back().key < key ? slots.end() : lowerBound (key);

    if (it != slots.end() && it->key == key)
        return *it->cell;

    // The position is kept as an index because reserve may reallocate the vector and invalidate
    // the iterator.
    const auto index = it - slots.begin();

    // What can fail comes before anything changes (room grows by half again, as
    // an insertion into a full list would).
    if (slots.size() == slots.capacity())
        slots.reserve (std::max ((size_t) 4, slots.capacity() + slots.capacity() / 2));

    auto* cell = cells.make();
    slots.insert (slots.begin() + index, Slot { key, cell });
    return *cell;
}

bool NoteGrid::remove (size_t step, int note)
{
    const auto key = keyOf (step, note);
    auto it = lowerBound (key);

    if (it == slots.end() || it->key != key)
        return false;

    cells.release (it->cell);
    slots.erase (it);

    // When the grid's last note is removed, its blocks and spare list are freed as well. clearStep
    // does not do this.
    if (slots.empty())
        cells.clear();

    return true;
}

size_t NoteGrid::clearStep (size_t step) noexcept
{
    const auto first = firstSlotOf (step);
    const auto last = firstSlotOf (step + 1);
    // Example: step 2 holds notes 60 and 64. The run is keys 316 and 320, bounded by keys 256 and
    // 384, so removed is 2.
    const auto removed = (size_t) (last - first);

    for (auto it = first; it != last; ++it)
        cells.release (it->cell);

    slots.erase (first, last);
    return removed;
}

NoteEvent& NoteGrid::cellAt (size_t step, size_t note) noexcept
{
    // Out-of-range notes are never searched. keyOf would otherwise map them onto another step,
    // e.g. step 0 note 130 gives key 130, which is step 1 note 2.
    if (note < (size_t) numNotes)
        if (auto* cell = find (step, (int) note))
            return *cell;

    // scratch is reset on every hand-out, so writes made through an earlier empty-cell reference
    // do not show. A reference handed out earlier sees the reset too.
    scratch = NoteEvent {};
    return scratch;
}

const NoteEvent& NoteGrid::cellAt (size_t step, size_t note) const noexcept
{
    if (note < (size_t) numNotes)
        if (auto* cell = find (step, (int) note))
            return *cell;

    return emptyCell;
}
