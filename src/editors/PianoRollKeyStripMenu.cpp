// The piano roll's key-strip menu: what a right click on the row names offers for
// that row (note number), for the whole track, for its scale lock and its note
// range.

#include "editors/PianoRoll.h"

#include "editors/KeyStripCommands.h"
#include "editors/NoteRangeSettingView.h"
#include "engine/Generator.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/Tempello.h"
#include "model/TempelloDocument.h"
#include "moduleditors/GeneratorView.h"

#include <cmath>

void PianoRoll::runKeyStripEdit (const std::function<bool (Track&)>& change, bool recordAlways)
{
    auto action = beginTrackAction();
    const bool changed = change (*track);
    action->registerPostAction (track.get());

    if (recordAlways || changed)
        document.actionManager.push (action.release());

    notifyNotesChanged();
    takeFocusAfterGesture();
}

void PianoRoll::setNoteRangeFromMenu (NoteRange range)
{
    auto action = std::make_unique<TrackRangeChangeAction> (document, pattern->uuid, track->uuid);
    *action->before = track->getNoteRange();
    track->setNoteRange (range);
    *action->after = track->getNoteRange();

    const bool changed = *action->before != *action->after;
    document.actionManager.push (action.release());

    // The range is saved with the track: quitting must not drop it without asking.
    if (changed)
        document.touch();
}

void PianoRoll::showArpeggiatorAtMouse (int note)
{
    auto* root = findParentComponentOfClass<TempelloMainComponent>();

    if (root != nullptr && root->generatorWindow != nullptr)
    {
        auto& window = *root->generatorWindow;
        window.setVisible (true);

        // The window is a child of the editor root, centred on the pointer.
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        const juce::Point<int> screen (juce::roundToInt (mouse.x), juce::roundToInt (mouse.y));
        window.setCentrePosition (root->getLocalPoint (nullptr, screen));

        root->document.arpeggiatorGenerator->baseNote = note;
    }

    takeFocusAfterGesture();
}

void PianoRoll::showNoteRangeDialog()
{
    auto* root = findParentComponentOfClass<TempelloMainComponent>();
    NoteRangeSettingView::showDialog (root != nullptr ? root->document : document, *track, root);
}

//==============================================================================
juce::PopupMenu PianoRoll::createKeyStripMenu (int note)
{
    using namespace KeyStripCommands;

    // The items run after the menu has closed, by which time the roll may be gone
    // (an undo rebuilds the pattern view).
    const juce::Component::SafePointer<PianoRoll> safeThis (this);

    const auto act = [safeThis] (std::function<void (PianoRoll&)> run)
    {
        return [safeThis, run]
        {
            if (auto* roll = safeThis.getComponent())
                run (*roll);
        };
    };

    // "All steps", then a submenu per period from 2 with an item per offset.
    const auto addPeriods = [] (juce::PopupMenu& menu, int lastPeriod, const auto& makeAction)
    {
        menu.addItem ("All steps", makeAction (1, 0));

        for (int period = 2; period <= lastPeriod; ++period)
        {
            juce::PopupMenu every;
            for (int offset = 0; offset < period; ++offset)
                every.addItem (juce::String (offset) + " offset", makeAction (period, offset));
            menu.addSubMenu ("Every " + juce::String (period) + " step", every);
        }
    };

    // ---- Add: writes default notes along the row, one undo step each time.
    const auto addItem = [&] (int period, int offset)
    {
        return act ([note, period, offset] (PianoRoll& r)
        {
            const auto event = makeDefaultNote (r.document.defaultVelocity);
            r.runKeyStripEdit ([&] (Track& t) { addNotes (t, note, period, offset, event); return true; }, true);
        });
    };

    juce::PopupMenu add;
    addPeriods (add, 10, addItem);

    add.addSeparator();
    add.addItem ("Random", act ([note] (PianoRoll& r)
    {
        const auto event = makeDefaultNote (r.document.defaultVelocity);
        juce::Random random;
        random.setSeedRandomly();
        r.runKeyStripEdit ([&] (Track& t) { addRandomNotes (t, note, event, random); return true; }, true);
    }));
    add.addSeparator();
    add.addItem ("Arpeggiator", act ([note] (PianoRoll& r) { r.showArpeggiatorAtMouse (note); }));

    // ---- Select: adds the row's notes to the selection; no undo step.
    const auto selectItem = [&] (int period, int offset)
    {
        return act ([note, period, offset] (PianoRoll& r)
        {
            selectNotes (*r.track, note, period, offset);
            r.notifyNotesChanged();
            r.takeFocusAfterGesture();
        });
    };

    juce::PopupMenu select;
    addPeriods (select, 8, selectItem);

    // ---- Remove: an undo step only when a note went.
    juce::PopupMenu remove;
    remove.addItem ("All steps of this note", act ([note] (PianoRoll& r)
    {
        r.runKeyStripEdit ([note] (Track& t) { return removeRow (t, note); }, false);
    }));
    remove.addItem ("All steps of all notes", act ([] (PianoRoll& r)
    {
        r.runKeyStripEdit ([] (Track& t) { return t.clearAll (0, -1); }, false);
    }));

    // ---- Modify: stored velocities written in place, without an undo step.
    juce::PopupMenu modify;

    for (const int choice : velocityChoices)
    {
        const auto velocity = (float) choice / 127.0f;
        const auto afterwards = [] (PianoRoll& r)
        {
            r.repaint();
            r.takeFocusAfterGesture();
            r.notifyNotesChanged();
        };

        juce::PopupMenu which;
        which.addItem ("for this note", act ([note, velocity, afterwards] (PianoRoll& r)
        {
            setRowVelocity (*r.track, note, velocity);
            afterwards (r);
        }));
        which.addItem ("for all notes", act ([velocity, afterwards] (PianoRoll& r)
        {
            setVelocityOfAllRows (*r.track, velocity);
            afterwards (r);
        }));
        modify.addSubMenu ("Set original velocity to " + juce::String (choice), which);
    }

    // ---- Scale lock: not an undo step.
    const auto scaleLockChanged = [] (PianoRoll& r)
    {
        r.document.notifyListeners (DocInfoUpdateListener::ScaleLockChanged);
        r.repaint();
    };

    juce::PopupMenu scaleLock;

    if (track->lockedScaleKey >= 0)
    {
        const auto scaleName = track->lockedScale != nullptr ? track->lockedScale->name : juce::String();
        scaleLock.addItem ("Unlock " + getKeyString (track->lockedScaleKey) + " " + scaleName,
                           act ([scaleLockChanged] (PianoRoll& r)
                           {
                               if (unlockScale (*r.track))
                                   scaleLockChanged (r);
                               else
                                   r.repaint();
                           }));
    }

    const auto& scales = ScaleMananger::getInstance().scales;

    for (int key = 0; key < 12; ++key)
    {
        juce::PopupMenu byScale;

        for (size_t index = 0; index < scales.size(); ++index)
        {
            byScale.addItem (scales[index].name, act ([key, index, scaleLockChanged] (PianoRoll& r)
            {
                if (lockScale (*r.track, key, ScaleMananger::getInstance().scales[index]))
                    scaleLockChanged (r);
            }));
        }

        scaleLock.addSubMenu (getKeyString (key), byScale);
    }

    // ---- Note range: one undo step each.
    juce::PopupMenu noteRange;
    const auto range = track->getNoteRange();

    if (range.rangeStart != 0 || range.rangeEnd != 127)
        noteRange.addItem ("Clear range limit [" + getNoteString (range.rangeStart, nullptr) + " - "
                               + getNoteString (range.rangeEnd, nullptr) + "]",
                           act ([] (PianoRoll& r) { r.setNoteRangeFromMenu ({ 0, 127 }); }));

    // Neither bound is checked against the other: a crossed range plays nothing
    // until it is set again.
    noteRange.addItem ("Use as upper bound", act ([note] (PianoRoll& r)
    {
        r.setNoteRangeFromMenu ({ r.track->getNoteRange().rangeStart, note });
    }));
    noteRange.addItem ("Use as lower bound", act ([note] (PianoRoll& r)
    {
        r.setNoteRangeFromMenu ({ note, r.track->getNoteRange().rangeEnd });
    }));
    noteRange.addItem ("Setting ...", act ([] (PianoRoll& r) { r.showNoteRangeDialog(); }));

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSubMenu ("Add", add);
    menu.addSubMenu ("Select", select);
    menu.addSubMenu ("Remove", remove);
    menu.addSubMenu ("Modify", modify);
    menu.addSeparator();
    menu.addSubMenu ("Scale lock", scaleLock);
    menu.addSeparator();
    menu.addSubMenu ("Note range", noteRange);
    return menu;
}

void PianoRoll::showContextMenuOnKeyboardArea (int note)
{
    createKeyStripMenu (note).showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}
