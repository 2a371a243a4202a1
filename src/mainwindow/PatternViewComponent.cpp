/*
 * Keeps a vertical stack of TrackPanels matched to the tracks of the document's selected pattern.
 * Document notifications and the first async update run synchronizeGUItoTrack, which reuses the
 * panel of each track already shown, creates panels for new tracks and destroys the rest. resized
 * then lays the panels out top to bottom at full width.
 */
#include "mainwindow/PatternViewComponent.h"

#include "editors/TrackPanel.h"
#include "mainwindow/MessageThreadNotification.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <algorithm>

PatternViewComponent::PatternViewComponent (TempelloDocument& doc)
    : document (doc),
      insertIndicator (std::make_unique<InsertIndicator>())
{
    addChildComponent (*insertIndicator);
    setSize (juce::jmax (0, (int) document.mainWindowWidth), 0);
    document.addListener (this);
    // The first build waits for the message loop instead of running inside the constructor.
    triggerAsyncUpdate();
}

PatternViewComponent::~PatternViewComponent()
{
    // Unregistered first so no notification reaches the panels while they are being destroyed.
    document.removeListener (this);
    trackPanels.clear();
    insertIndicator.reset();
    cancelPendingUpdate();
}

void PatternViewComponent::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    if ((category & synchronisingCategories) != 0)
        synchronizeGUItoTrack();

    if ((category & HeaderWidthChanged) != 0)
        for (auto& panel : trackPanels)
            panel->resized();
}

void PatternViewComponent::handleAsyncUpdate()
{
    synchronizeGUItoTrack();
}

void PatternViewComponent::synchronizeGUItoTrack()
{
    std::vector<std::unique_ptr<TrackPanel>> kept;

    if (auto pattern = document.selectedPattern)
    {
        for (auto& track : pattern->tracks)
        {
            auto found = std::find_if (trackPanels.begin(), trackPanels.end(),
                                       [&] (const std::unique_ptr<TrackPanel>& panel)
                                       {
                                           // A matched panel is moved out, which leaves a null
                                           // slot. The null test skips that slot, so a track
                                           // listed twice gets a second panel.
                                           return panel != nullptr && panel->track == track;
                                       });

            if (found != trackPanels.end())
            {
                kept.push_back (std::move (*found));
                continue;
            }

            auto panel = std::make_unique<TrackPanel> (document, pattern, track);
            // Width 100 holds only until resized() spreads the panel to the full width. The height
            // is the track's, and resized keeps it as the panel's height.
            panel->setBounds (0, 0, 100, track->trackHeight);

            if (track->showDetailView)
                panel->switchLevelView();

            addAndMakeVisible (*panel);
            kept.push_back (std::move (panel));
        }
    }

    // What is left shows tracks that are gone or were replaced.
    trackPanels.swap (kept);
    // Destroys the panels whose tracks were not found.
    kept.clear();

    int height = 0;
    for (auto* child : getChildren())
        height += child->getHeight();

    setSize (getWidth(), height);
    // Called directly because setSize lays out only when the size changes, and swapping two tracks
    // of equal height leaves the size unchanged.
    resized();

    if (auto* root = findParentComponentOfClass<TempelloMainComponent>())
        root->setupHorizontalCommonScrollBar();

    repaint();
}

void PatternViewComponent::resized()
{
    int y = 0;

    for (auto& panel : trackPanels)
    {
        // A panel is cut to the height left. For example, a view 300 high holding three 120 px
        // panels gives them 120, 120 and 60.
        const auto h = juce::jmin (panel->getHeight(), juce::jmax (0, getHeight() - y));
        panel->setBounds (0, y, getWidth(), h);
        y += h;
    }
}
