// The piano roll's keys: the arrows move the selected notes (or copies of them),
// and the shortcut table's piano-roll bindings copy, cut, paste, select all,
// delete, repeat, mute and combine. A key that is none of these is not consumed,
// so undo, redo and the transport keys travel on to the editor root.

#include "editors/PianoRoll.h"

#include "mainwindow/ShortcutKey.h"
#include "model/Action.h"
#include "model/NoteClipboard.h"
#include "model/TempelloDocument.h"

bool PianoRoll::keyPressed (const juce::KeyPress& key)
{
    juce::Logger::writeToLog (key.getTextDescription() + ",");

    switch (ShortcueKeyManager::getInstance().findAction (ShortcueKeyManager::pianoRoll, key))
    {
        case ShortcueKeyManager::copy:              copySelectedToClipboard(); return true;
        case ShortcueKeyManager::cut:               cutSelected(); return true;
        case ShortcueKeyManager::paste:             pasteFromClipboard(); return true;
        case ShortcueKeyManager::selectAll:         selectAllNotes(); return true;
        case ShortcueKeyManager::repeat:            repeatSelected(); return true;
        case ShortcueKeyManager::muteSwitch:        muteSwitchSelected(); return true;
        case ShortcueKeyManager::combine:           combineSelected(); return true;
        case ShortcueKeyManager::deleteSelected:    deleteSelected (true); return true;
        default:                                    break;
    }

    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool copy = mods.isAltDown();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Folded rows are not consecutive note numbers, so there is no row above
        // or below to move to.
        if (! track->foldMidiNote)
        {
            const int semitones = mods.isShiftDown() ? 12 : 1;
            moveSelectedByKey (0, code == juce::KeyPress::upKey ? semitones : -semitones, copy);
        }

        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const int steps = mods.isShiftDown() ? track->subdiv : 1;
        moveSelectedByKey (code == juce::KeyPress::rightKey ? steps : -steps, 0, copy);
        return true;
    }

    return false;
}

void PianoRoll::moveSelectedByKey (int steps, int semitones, bool copy)
{
    // Recorded also when nothing moved: the step then changes nothing.
    auto action = beginTrackAction();
    track->moveSelected (steps, semitones, copy);
    finishTrackAction (std::move (action), false);
    repaint();
}

void PianoRoll::copySelectedToClipboard()
{
    document.noteCopyBuffer = NoteClipboard::copySelected (*track);
}

void PianoRoll::cutSelected()
{
    copySelectedToClipboard();

    if (document.noteCopyBuffer.empty())
        return;

    auto action = beginTrackAction();
    deleteSelectedCells();
    finishTrackAction (std::move (action), false);
    document.touch();
    notifyNotesChanged();
}

void PianoRoll::pasteFromClipboard()
{
    if (document.noteCopyBuffer.empty()
        || ! document.mayGrow (NoteClipboard::growthOfPaste (document.noteCopyBuffer), "The notes can not be pasted."))
        return;

    auto action = beginTrackAction();
    NoteClipboard::paste (*track, document.noteCopyBuffer, document.displayPpq.load());
    document.touch();
    finishTrackAction (std::move (action), false);
    notifyNotesChanged();
}

void PianoRoll::selectAllNotes()
{
    for (auto& step : track->grid)
        for (auto& cell : step)
            if (cell.exists)
                cell.core.selected = true;

    notifyNotesChanged();
}
