#include "model/NoteGrid.h"

namespace
{
    // What every empty cell reads as.
    const NoteEvent emptyCell {};
}

void NoteGrid::assign (size_t numSteps)
{
    steps.clear();
    steps.resize (numSteps);
}

void NoteGrid::resize (size_t numSteps)
{
    steps.resize (numSteps);
}

NoteGrid::StepCells::iterator NoteGrid::lowerBound (StepCells& cells, int note) noexcept
{
    return std::lower_bound (cells.begin(), cells.end(), note,
                             [] (const Slot& slot, int n) { return slot.note < n; });
}

NoteGrid::StepCells::const_iterator NoteGrid::lowerBound (const StepCells& cells, int note) noexcept
{
    return std::lower_bound (cells.begin(), cells.end(), note,
                             [] (const Slot& slot, int n) { return slot.note < n; });
}

NoteEvent* NoteGrid::find (size_t step, int note) noexcept
{
    auto& cells = steps[step];
    auto it = lowerBound (cells, note);
    return it != cells.end() && it->note == note ? it->cell.get() : nullptr;
}

const NoteEvent* NoteGrid::find (size_t step, int note) const noexcept
{
    const auto& cells = steps[step];
    auto it = lowerBound (cells, note);
    return it != cells.end() && it->note == note ? it->cell.get() : nullptr;
}

NoteEvent& NoteGrid::obtain (size_t step, int note)
{
    auto& cells = steps[step];
    auto it = lowerBound (cells, note);

    if (it != cells.end() && it->note == note)
        return *it->cell;

    // Most steps hold one to three notes: room for a few from the start spares the
    // first reallocations.
    const auto index = it - cells.begin();

    if (cells.capacity() == 0)
        cells.reserve (2);

    auto inserted = cells.insert (cells.begin() + index, Slot { note, std::make_unique<NoteEvent>() });
    return *inserted->cell;
}

bool NoteGrid::remove (size_t step, int note)
{
    auto& cells = steps[step];
    auto it = lowerBound (cells, note);

    if (it == cells.end() || it->note != note)
        return false;

    cells.erase (it);

    if (cells.empty())
        StepCells().swap (cells);

    return true;
}

size_t NoteGrid::clearStep (size_t step) noexcept
{
    const auto removed = steps[step].size();
    StepCells().swap (steps[step]);
    return removed;
}

size_t NoteGrid::numCells() const noexcept
{
    size_t count = 0;

    for (const auto& cells : steps)
        count += cells.size();

    return count;
}

NoteEvent& NoteGrid::cellAt (size_t step, size_t note) noexcept
{
    if (note < (size_t) numNotes)
        if (auto* cell = find (step, (int) note))
            return *cell;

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
