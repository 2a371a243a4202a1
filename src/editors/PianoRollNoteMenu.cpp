// The piano roll's note menu and the commands on the selected notes that the
// menu and the keys share.

#include "editors/PianoRoll.h"

#include "mainwindow/ShortcutKey.h"
#include "model/Action.h"
#include "model/TempelloDocument.h"
#include "widgets/MenuItems.h"

// Pushes the undo step only when the operation returns true, judged by that result and not by
// comparing snapshots. Otherwise the action is destroyed on return.
bool PianoRoll::runRecorded (const std::function<bool()>& operation)
{
    auto action = beginTrackAction();
    const bool changed = operation();
    action->registerPostAction (track.get());

    if (changed)
        document.actionManager.push (action.release());

    return changed;
}

void PianoRoll::muteSwitchSelected()
{
    runRecorded ([this] { return track->muteSwitchForSelected(); });

    // The lanes do not show muting: only the roll repaints.
    repaint();
}

void PianoRoll::repeatSelected()
{
    runRecorded ([this] { return track->repeatSelected(); });
    notifyNotesChanged();
}

void PianoRoll::combineSelected()
{
    runRecorded ([this] { return track->combineSelected(); });
    notifyNotesChanged();
}

// Only deletes: it records no undo step and notifies no one, so callers wrap it. Returns true if
// any cell was deleted.
bool PianoRoll::deleteSelectedCells()
{
    bool deleted = false;
    const int numSteps = track->getNumSteps();

    // Every note number, not only those inside the note range: a selected note
    // outside it is deleted too.
    for (int step = 0; step < numSteps; ++step)
    {
        for (int note = 0; note < Track::numNoteNumbers; ++note)
        {
            const auto& cell = track->grid[(size_t) step][(size_t) note];

            if (cell.exists && cell.core.selected)
            {
                track->delNote (step, note, true);
                deleted = true;
            }
        }
    }

    return deleted;
}

// The key binding passes true, so Delete on an empty selection leaves no undo step. The menu
// passes false, which records a step either way. Listeners are notified in both cases.
void PianoRoll::deleteSelected (bool recordOnlyWhenDeleted)
{
    auto action = beginTrackAction();
    const bool deleted = deleteSelectedCells();

    if (deleted || ! recordOnlyWhenDeleted)
        finishTrackAction (std::move (action), false);

    notifyNotesChanged();
}

// The choice is written to every selected note without an undo step. True makes paintNote spread
// sub-notes over the played length rather than over the step.
void PianoRoll::setDivisionMethodOfSelected (bool divideNoteDuration)
{
    track->forEachSelected ([divideNoteDuration] (int, int, NoteEvent& cell)
    {
        cell.core.ssDivMethod = divideNoteDuration;
    });

    document.touch();
    notifyNotesChanged();
}

//==============================================================================
juce::PopupMenu PianoRoll::createNoteMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // The items act after the menu has closed, by which time the roll may be gone
    // (an undo rebuilds the pattern view).
    const juce::Component::SafePointer<PianoRoll> safeThis (this);

    // Looked up in the same piano-roll table that keyPressed uses, so the menu shows the bindings
    // that really apply.
    const auto shortcutText = [] (int command)
    {
        return ShortcueKeyManager::getInstance().getShortcutKeyString (ShortcueKeyManager::pianoRoll, command);
    };

    // Each item's callback checks safeThis again when it runs and does nothing if the roll is
    // gone.
    const auto item = [&] (const juce::String& text, int command, std::function<void (PianoRoll&)> run)
    {
        menu.addItem (getMenuItemWithShoftCutKey (text, shortcutText (command), [safeThis, run]
        {
            if (auto* roll = safeThis.getComponent())
                run (*roll);
        }));
    };

    item ("Switch muting notes", ShortcueKeyManager::muteSwitch, [] (PianoRoll& r) { r.muteSwitchSelected(); });
    item ("Repeat notes", ShortcueKeyManager::repeat, [] (PianoRoll& r) { r.repeatSelected(); });
    item ("Combine notes", ShortcueKeyManager::combine, [] (PianoRoll& r) { r.combineSelected(); });
    item ("Delete", ShortcueKeyManager::deleteSelected, [] (PianoRoll& r) { r.deleteSelected (false); });

    juce::PopupMenu division;
    division.setLookAndFeel (&getLookAndFeel());

    const auto divisionItem = [&] (const juce::String& text, bool divideNoteDuration)
    {
        division.addItem (text, [safeThis, divideNoteDuration]
        {
            if (auto* roll = safeThis.getComponent())
                roll->setDivisionMethodOfSelected (divideNoteDuration);
        });
    };

    divisionItem ("Equal division of step", false);
    divisionItem ("Equal division of note duration", true);

    // The Division submenu is shown under a custom header row.
    juce::PopupMenu::Item header ("Division");
    header.subMenu = std::make_unique<juce::PopupMenu> (std::move (division));
    header.customComponent = new SubmenuHeaderItem ("Division");
    menu.addItem (std::move (header));

    return menu;
}

void PianoRoll::showContextMenuOnNote()
{
    // Opened at the mouse. The deletion check lets the menu react if the roll is deleted while it
    // is open.
    createNoteMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}
