#pragma once

#include "model/DocumentBudget.h"
#include "model/TempelloDocument.h"

#include <vector>

class Track;

// The rules of the document's notes clipboard, shared by the piano roll's copy,
// cut and paste and by the editor root's paste into every selected track.
namespace NoteClipboard
{
    using Entry = TempelloDocument::NoteCopyBufferEntry;

    // The selected notes of the track's note sets, in step order and within a step
    // by ascending note number, each marked selected.
    std::vector<Entry> copySelected (const Track& track);

    // Where a copied step lands in a track of numSteps steps: the earliest copied
    // step (minStep) goes to the step under the displayed play position (subdiv x
    // displayPpq, halves away from zero), the others keep their distance from it,
    // and everything wraps round the end of the track.
    int targetStep (int copiedStep, int minStep, int numSteps, int subdiv, double displayPpq);

    // Writes the clipboard into the track at the displayed play position without
    // touching the document. A note already in a target cell is replaced; the
    // track's own selection stays. A track without steps takes nothing.
    void paste (Track& track, const std::vector<Entry>& clipboard, double displayPpq);

    // What a paste of the clipboard adds to one track at most (every note new):
    // for the document's check before a paste (TempelloDocument::mayGrow).
    DocumentSize growthOfPaste (const std::vector<Entry>& clipboard);
}
