// The division change of a track: the grid is rebuilt for the new number of steps
// per beat and every note moves to the nearest new step.
//
// The real-time side reads the track's step count and steps per beat while it holds
// trackLock, and plays the rendered events under the track's renderLock. Both change
// here under trackLock, together, so that no block sees a grid of one division with
// the step count or rendering of the other. The work done under the lock is kept to
// swapping in a grid allocated beforehand and writing the notes; the new grid is
// rendered once the lock is released, and until then the track plays nothing.

#include "model/Track.h"

#include "model/TrackLock.h"

#include <cmath>
#include <cstdint>
#include <mutex>

void Track::changeDivision (int newSubdiv)
{
    struct MovedNote
    {
        int step;
        int note;
        CoreNoteEvent event;
    };

    const int oldSubdiv = subdiv;
    const int oldSteps = getNumSteps();
    const int newSteps = oldSubdiv > 0 ? stepsFor (oldSteps / oldSubdiv, newSubdiv) : 0;

    // Only the notes listed in their step's note set move; cells outside the note
    // range are left behind with the old grid.
    std::vector<MovedNote> moved;

    if (newSteps > 0)
    {
        for (int s = 0; s < oldSteps; ++s)
        {
            const auto target = (int64_t) std::round ((double) s / (double) oldSubdiv * (double) newSubdiv)
                                % (int64_t) newSteps;

            for (auto k : stepNoteSets[(size_t) s])
                moved.push_back ({ (int) target, k, grid[(size_t) s][(size_t) k].core });
        }
    }

    NoteGrid newGrid ((size_t) newSteps);
    std::vector<NoteNumberSet> newStepNoteSets ((size_t) newSteps);

    {
        const std::lock_guard<RecursivePriorityMutex> lock (trackLock);

        {
            const std::lock_guard<RecursivePriorityMutex> render (renderLock);
            finalNoteEvents.clear();
            advanceRenderGeneration();
            publishRenderedKeyRange();
        }

        subdiv = newSubdiv;
        grid.swap (newGrid);
        stepNoteSets.swap (newStepNoteSets);
        trackNoteSet.clear();

        for (const auto& m : moved)
            writeCell (m.step, m.note, m.event);
    }

    // One rendering gives the same result as rendering after each moved note.
    applyAllModulation (true);
}
