/*
 * Edits a track's note range live and gathers each burst of edits into one undo action. A change
 * in either editor goes through boundChanged, which keeps the bounds apart, touches the burst
 * timer and writes the range to the track. The timer's begin and end callbacks open a
 * TrackRangeChangeAction holding the range before the burst and push it with the range after.
 * Every step finds the track again by uuid. Document notifications, or the deletion of the editor
 * root, close the dialog.
 */
#include "editors/NoteRangeSettingView.h"

#include "mainwindow/MessageThreadNotification.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "widgets/Palette.h"

namespace
{
    // What can take a track out of the document or replace its object.
    constexpr int trackRemovingCategories = (int) DocInfoUpdateListener::TrackReplaced
                                          | (int) DocInfoUpdateListener::TrackListChanged
                                          | (int) DocInfoUpdateListener::PatternSelectionChanged
                                          | (int) DocInfoUpdateListener::PatternListChanged
                                          | (int) DocInfoUpdateListener::PatternPropertiesChanged;
}

NoteRangeSettingView::NoteRangeSettingView (TempelloDocument& doc, Track* track)
    : document (doc),
      patternUuid (track != nullptr ? doc.getPatternUuid (track->pattern) : juce::String()),
      trackUuid (track != nullptr ? track->uuid : juce::String())
{
    label.setJustificationType (juce::Justification::centred);

    burstTimer.onBegin = [this] { beginBurst(); };
    burstTimer.onEnd = [this] { endBurst(); };

    if (track != nullptr)
    {
        const auto range = track->getNoteRange();
        // The initial values are set before onValueChanged is assigned, so they can never reach
        // boundChanged and open a burst.
        lowEditor.editor->setValue (range.rangeStart, false);
        highEditor.editor->setValue (range.rangeEnd, false);
    }

    lowEditor.editor->onValueChanged = [this] (int value) { boundChanged (true, value); };
    highEditor.editor->onValueChanged = [this] (int value) { boundChanged (false, value); };

    addAndMakeVisible (lowEditor);
    addAndMakeVisible (highEditor);
    addAndMakeVisible (label);
    setSize (viewWidth, viewHeight);

    document.addListener (this);
}

NoteRangeSettingView::~NoteRangeSettingView()
{
    document.removeListener (this);

    if (auto* root = editorRoot.getComponent())
        root->removeComponentListener (this);

    // A burst still open when the dialog closes is one undo step as well: its
    // changes are in the track, and quitting must not drop them without asking.
    if (pendingAction != nullptr)
        endBurst();

    // The timer callbacks point at this view; clearing them stops the timer from calling into a
    // view that is being torn down.
    burstTimer.onBegin = nullptr;
    burstTimer.onEnd = nullptr;
}

Track* NoteRangeSettingView::findTrack() const
{
    return document.findTrack (patternUuid, trackUuid);
}

void NoteRangeSettingView::resized()
{
    // With the 200 x 40 content: available is 180, rowHeight is 20, lowWidth is min(180, 75) = 75,
    // the label gets 30 and the high editor the remaining 75.
    const auto available = juce::jmax (0, getWidth() - 20);
    const auto rowHeight = juce::jmin (juce::jmax (0, getHeight() - 20), 20);
    const auto lowWidth = juce::jmin (available, (available - 30) / 2);
    const auto labelWidth = juce::jmin (30, available - lowWidth);

    lowEditor.setBounds (10, 10, lowWidth, rowHeight);
    label.setBounds (10 + lowWidth, 10, labelWidth, rowHeight);
    highEditor.setBounds (10 + lowWidth + labelWidth, 10, available - lowWidth - labelWidth, rowHeight);
}

//==============================================================================
void NoteRangeSettingView::boundChanged (bool isLow, int value)
{
    // The track is looked up on every edit, because an undo or a restored document may have
    // replaced or removed it since the last one.
    auto* track = findTrack();

    if (track == nullptr)
    {
        closeForGoneTrack();
        return;
    }

    const auto range = track->getNoteRange();

    // The bounds never cross: a range one note wide is the narrowest.
    if (isLow ? value >= range.rangeEnd : value <= range.rangeStart)
    {
        // Range 60 to 72 with the low bound set to 75: 75 >= 72, so the value becomes 72 and the
        // range 72 to 72. The editor is corrected to show what was stored.
        value = isLow ? range.rangeEnd : range.rangeStart;
        (isLow ? lowEditor : highEditor).editor->setValue (value, false);
    }

    burstTimer.touch();
    track->setNoteRange (isLow ? NoteRange { value, range.rangeEnd } : NoteRange { range.rangeStart, value });
}

void NoteRangeSettingView::beginBurst()
{
    // Any action from an earlier burst that was never pushed is dropped here.
    pendingAction.reset();

    // When the track is gone no action is made, and the endBurst that follows pushes nothing.
    if (auto* track = findTrack())
    {
        pendingAction = std::make_unique<TrackRangeChangeAction> (document, patternUuid, trackUuid);
        *pendingAction->before = track->getNoteRange();
    }
}

void NoteRangeSettingView::endBurst()
{
    // Moving the action out leaves pendingAction null on every path, including the early return.
    auto action = std::move (pendingAction);
    auto* track = findTrack();

    if (action == nullptr || track == nullptr)
        return;

    *action->after = track->getNoteRange();
    // The action is released to the undo manager as a raw pointer and is no longer owned here.
    document.actionManager.push (action.release());
    document.touch();
}

void NoteRangeSettingView::closeForGoneTrack()
{
    // The pending action is dropped without a push, because the track it would restore no longer
    // exists.
    pendingAction.reset();

    // Outside a dialog window nothing closes.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

//==============================================================================
void NoteRangeSettingView::onDocInfoUpdate (UpdateCategory category)
{
    // When the helper takes the notification (returns true), nothing runs here now.
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    // Only categories that can remove or replace a track trigger the lookup, and only a failed
    // lookup closes the dialog.
    if ((category & trackRemovingCategories) != 0 && findTrack() == nullptr)
        closeForGoneTrack();
}

void NoteRangeSettingView::componentBeingDeleted (juce::Component& component)
{
    // The editor root is going: the dialog goes at once, while the document it
    // edits is sure to be there.
    if (&component == editorRoot.getComponent())
    {
        component.removeComponentListener (this);
        editorRoot = nullptr;
        // Deleting the window deletes this view with it, so nothing may touch a member after this
        // line.
        delete findParentComponentOfClass<juce::DialogWindow>();
    }
}

//==============================================================================
juce::DialogWindow* NoteRangeSettingView::showDialog (TempelloDocument& document, Track& track, juce::Component* root)
{
    auto* view = new NoteRangeSettingView (document, &track);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Note range";
    options.dialogBackgroundColour = juce::Colour (gCommonBG);
    // The window owns the view from here on and deletes it when it closes.
    options.content.setOwned (view);
    options.componentToCentreAround = root;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    auto* window = options.launchAsync();

    if (window == nullptr)
        return nullptr;

    // Setting the limits fits the window into them at once, border included;
    // the content keeps its 200 x 40 all the same.
    window->setResizeLimits (100, 20, 200, 100);
    // The content size is set again after the limits so the view keeps exactly 200 x 40.
    window->setContentComponentSize (viewWidth, viewHeight);

    if (root != nullptr)
    {
        window->centreAroundComponent (root, window->getWidth(), window->getHeight());
        window->setLookAndFeel (&root->getLookAndFeel());
        // Watching the root lets componentBeingDeleted close the dialog before the root goes.
        view->editorRoot = root;
        root->addComponentListener (view);
    }

    return window;
}
