/*
 * Lays out the song frame in three bands and maps its keys. The song view's shortcut table picks
 * the action, and songedits deletes or duplicates the selected entries.
 */
#include "editors/SongView.h"

#include "editors/SongEdits.h"
#include "editors/SongStructureView.h"
#include "editors/SongUpperBar.h"
#include "mainwindow/ShortcutKey.h"
#include "widgets/Palette.h"

SongView::SongView (TempelloDocument& doc)
    : document (doc)
{
    // scrollBar is declared before structureView, so it already exists when the timeline takes it
    // by reference.
    structureView = std::make_unique<SongStructureView> (document, scrollBar);
    upperBar = std::make_unique<SongUpperBar> (document);

    addAndMakeVisible (*structureView);
    addAndMakeVisible (*upperBar);
    addAndMakeVisible (scrollBar);

    setOpaque (true);
}

SongView::~SongView()
{
    // The timeline listens to the scroll bar: it goes first.
    upperBar.reset();
    structureView.reset();
}

void SongView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (juce::Colour (gCommonBorder));
    g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 1.0f);
}

void SongView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Each band takes what remains when it does not fit.
    auto clipped = [h] (int y, int height) { return juce::jlimit (0, juce::jmax (0, h - y), height); };

    // Example at h = 40: the bar gets 30; the timeline at y = 32 asks for 40 - 30 - 2 - 10 = -2
    // and gets 0; the scroll bar at y = 30 keeps its 10.
    upperBar->setBounds (0, 0, w, clipped (0, barHeight));
    structureView->setBounds (0, barHeight + gap, juce::jmax (0, w - 10),
                              clipped (barHeight + gap, h - barHeight - gap - scrollBarHeight));
    scrollBar.setBounds (10, h - scrollBarHeight, juce::jmax (0, w - 20), clipped (h - scrollBarHeight, scrollBarHeight));
}

bool SongView::keyPressed (const juce::KeyPress& key)
{
    switch (ShortcueKeyManager::getInstance().findAction (ShortcueKeyManager::songView, key))
    {
        case ShortcueKeyManager::deleteSelected:
            songedits::removeSelectedEntries (document);
            return true;

        case ShortcueKeyManager::repeat:
            songedits::duplicateSelectedEntries (document);
            return true;

        default:
            // Unhandled keys return false, so JUCE passes them on to the parent component.
            return false;
    }
}
