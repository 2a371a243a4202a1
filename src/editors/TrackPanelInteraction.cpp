// What a track panel does with the mouse and the keys on its own area: a click
// selects the track, a drag moves it to another place in the pattern, a right
// click opens the track menu, and two keys toggle the level lanes and select
// every track.

#include "editors/TrackPanel.h"

#include "mainwindow/EditorRootLookup.h"
#include "editors/PianoRoll.h"
#include "editors/TrackReorder.h"
#include "mainwindow/PatternUpperBar.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/ShortcutKey.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/Action.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"

#include <algorithm>
#include <mutex>

namespace
{
    int countSelectedTracks (const Pattern& pattern)
    {
        return (int) std::count_if (pattern.tracks.begin(), pattern.tracks.end(),
                                    [] (const std::shared_ptr<Track>& t) { return t->selected; });
    }

    // The copy a pattern gets of a track: everything but its uuid, which the new
    // track makes afresh. Two tracks of one pattern sharing a uuid would make undo
    // and the track lookups find the wrong one.
    std::unique_ptr<juce::XmlElement> copyWithoutIdentity (const Track& track)
    {
        std::unique_ptr<juce::XmlElement> xml (track.exportToXML (false));
        xml->removeAttribute ("uuid");
        return xml;
    }
}

//==============================================================================
void TrackPanel::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();

    // The menu of several selected tracks acts on all of them.
    if (e.mods.isPopupMenu() && track->selected && countSelectedTracks (*pattern) >= 2)
        return;

    pattern->selectTrack (track.get(), e.mods.isCommandDown(), e.mods.isShiftDown());
}

void TrackPanel::mouseDrag (const juce::MouseEvent& e)
{
    auto* view = findParentComponentOfClass<PatternViewComponent>();

    if (findEditorRoot (this) == nullptr || view == nullptr)
        return;

    int index = 0;

    for (const auto& panel : view->getTrackPanels())
    {
        const auto y = e.getEventRelativeTo (panel.get()).y;
        const auto height = panel->getHeight();

        if (0 <= y && y < height)
        {
            dragTargetIndex = index;
            dropAbove = y < height / 2;

            const auto boundary = view->getLocalPoint (panel.get(), juce::Point<int> (0, dropAbove ? 0 : height)).y;
            auto& marker = view->getInsertIndicator();
            marker.setVisible (true);
            marker.toFront (false);
            marker.setBounds (0, boundary - InsertIndicator::thickness / 2, view->getWidth(), InsertIndicator::thickness);
            return;
        }

        ++index;
    }

    // Above the first panel or below the last: the last place found stands.
}

void TrackPanel::mouseUp (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<TrackPanel> safeThis (this);

    if (e.mouseWasDraggedSinceMouseDown())
        dropOnTarget();
    else if (e.mods.isPopupMenu())
        showContextMenu();

    if (safeThis != nullptr)
    {
        dragTargetIndex = -1;
        hideInsertIndicator();
    }
}

void TrackPanel::dropOnTarget()
{
    if (dragTargetIndex < 0)
        return;

    auto& tracks = pattern->tracks;
    const auto found = std::find (tracks.begin(), tracks.end(), track);

    // The track left the pattern during the drag: nothing to move.
    if (found == tracks.end())
        return;

    const auto destination = TrackReorder::destinationFor ((size_t) dragTargetIndex, dropAbove);
    {
        // The real-time side walks the list; it only ever sees it whole.
        const std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        TrackReorder::moveBefore (tracks, (size_t) std::distance (tracks.begin(), found), destination);
    }

    dragTargetIndex = -1;
    document.touch();
    document.notifyListeners (DocInfoUpdateListener::TrackListChanged);
}

void TrackPanel::hideInsertIndicator()
{
    // Emptied as well, so that it adds nothing when the view sums its children.
    if (auto* view = findParentComponentOfClass<PatternViewComponent>())
    {
        auto& marker = view->getInsertIndicator();
        marker.setVisible (false);
        marker.setBounds ({});
    }
}

//==============================================================================
bool TrackPanel::keyPressed (const juce::KeyPress& key)
{
    switch (ShortcueKeyManager::getInstance().findAction (ShortcueKeyManager::trackPanel, key))
    {
        case ShortcueKeyManager::toggleDetailView:
            toggleLevelLanes();
            return true;

        case ShortcueKeyManager::selectAll:
            selectAllTracks();
            return true;

        default:
            return false;
    }
}

void TrackPanel::toggleLevelLanes()
{
    auto& button = pianoRoll->detailEditButton;
    const int before = button.states[0];
    const int after = before == 1 ? 0 : 1;

    button.states[0] = after;

    if (button.onStateChanged)
        button.onStateChanged (after, 0, 0);

    if (after != before)
        button.repaint();
}

void TrackPanel::selectAllTracks()
{
    // Record arming stays with the track that has it; selecting is no edit.
    for (auto& t : pattern->tracks)
        t->selected = true;

    if (! pattern->tracks.empty())
        pattern->lastSelectedTrack = pattern->tracks.back()->uuid;

    for (auto& t : std::vector<std::shared_ptr<Track>> (pattern->tracks))
        t->notifyListeners (Track::SettingsChanged);

    document.notifyListeners (DocInfoUpdateListener::TrackSelectionChanged);
}

//==============================================================================
juce::PopupMenu TrackPanel::createContextMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // The items run after the menu has closed, by which time the panel may be gone.
    const juce::Component::SafePointer<TrackPanel> safeThis (this);

    const auto item = [&menu, safeThis] (const juce::String& text, std::function<void (TrackPanel&)> run)
    {
        menu.addItem (text, [safeThis, run]
        {
            if (auto* panel = safeThis.getComponent())
                run (*panel);
        });
    };

    const auto patternBarOf = [] (TrackPanel& panel) -> PatternUpperBar*
    {
        auto* root = panel.findParentComponentOfClass<TempelloMainComponent>();
        return root != nullptr ? root->patternBar.get() : nullptr;
    };

    item ("Duplicate selected tracks to other patterns", [] (TrackPanel& p) { p.duplicateSelectedTracksToOtherPatterns(); });

    // The pattern bar's own buttons, clicked after the menu is gone.
    item ("Duplicate selected tracks", [patternBarOf] (TrackPanel& p)
    {
        if (auto* bar = patternBarOf (p))
            bar->duplicateButton.triggerClick();
    });

    item ("Remove selected tracks", [patternBarOf] (TrackPanel& p)
    {
        if (auto* bar = patternBarOf (p))
            bar->removeButton->triggerClick();
    });

    item ("Minimize other tracks", [] (TrackPanel& p) { p.minimizeOtherTracks(); });

    item ("Track colour", [] (TrackPanel& p)
    {
        if (auto* root = p.findParentComponentOfClass<TempelloMainComponent>())
            root->showColorSelector (juce::Desktop::getMousePosition(), p.track->trackColour);
    });

    return menu;
}

void TrackPanel::showContextMenu()
{
    createContextMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}

void TrackPanel::duplicateSelectedTracksToOtherPatterns()
{
    auto group = std::make_unique<ActionGroup>();

    // Copies of the lists: every insertion announces the new track list.
    const auto sources = pattern->tracks;
    const auto patterns = document.patterns;

    // A copy of every selected track in every other pattern, or none.
    DocumentSize growth;

    for (const auto& source : sources)
        if (source->selected)
            growth += documentbudget::sizeOf (*source) * (juce::int64) (patterns.size() - 1);

    if (! document.mayGrow (growth, "The selected tracks can not be duplicated to the other patterns."))
        return;

    for (const auto& source : sources)
    {
        if (! source->selected)
            continue;

        for (const auto& other : patterns)
        {
            if (other->uuid == pattern->uuid)
                continue;

            const auto xml = copyWithoutIdentity (*source);
            const auto [uuid, position] = other->insertTrack (xml.get(), "end");

            if (auto added = other->getTrackByUuid (uuid))
                group->add (new TrackAdditionAction (document, other->uuid, *added, position));
        }
    }

    if (! group->isEmpty())
        document.actionManager.push (group.release());
}

void TrackPanel::minimizeOtherTracks()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    for (auto* child : parent->getChildren())
    {
        auto* other = dynamic_cast<TrackPanel*> (child);

        if (other == nullptr || other == this)
            continue;

        if (other->track->showDetailView)
        {
            // As a click on its detail button: the lanes go and the panel shrinks.
            auto& button = other->pianoRoll->detailEditButton;
            button.pressed = true;
            button.repaint();
            button.mouseDownImpl (0, 0);
            button.pressed = false;
            button.repaint();

            if (button.onCellReleased)
                button.onCellReleased (0, 0);
        }

        other->setSize (other->getWidth(), TrackPanelLayout::collapsedHeight);
        other->track->trackHeight = TrackPanelLayout::collapsedHeight;
    }

    fitParentToPanels();
    track->trackHeight = getHeight() - (track->showDetailView ? levelAreaHeight : 0);
    document.touch();
}
