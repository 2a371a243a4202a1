/*
 * Shows one thumbnail tile per document pattern, in document order, with the add tile after them,
 * over a background with a bottom border. Thumbnails are owned as raw pointers and deleted here,
 * in rebuildTiles and in the destructor. A notification about the pattern list, pattern properties
 * or the file name rebuilds the tiles. Rebuilding keeps the tile of any pattern still present and
 * lays the strip out again through patternstrip::tileBounds.
 */
#include "editors/PatternSelector.h"

#include "editors/PatternStripEdits.h"
#include "editors/PatternThumbnail.h"
#include "mainwindow/MessageThreadNotification.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

#include <algorithm>

PatternSelectorComponent::PatternSelectorComponent (TempelloDocument& doc)
    : document (doc), additionTile (doc)
{
    // Both the tile and the strip fill their whole area when painting, so marking them opaque lets
    // the framework skip painting what lies behind them.
    additionTile.setOpaque (true);
    addAndMakeVisible (additionTile);
    setOpaque (true);

    // The first notification carrying the pattern list builds the tiles.
    document.addListener (this);
}

PatternSelectorComponent::~PatternSelectorComponent()
{
    for (auto* tile : thumbnails)
    {
        removeChildComponent (tile);
        delete tile;
    }

    thumbnails.clear();
    document.removeListener (this);
}

void PatternSelectorComponent::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    if ((category & (PatternPropertiesChanged | PatternListChanged | FileNameChanged)) != 0)
        rebuildTiles();
}

void PatternSelectorComponent::rebuildTiles()
{
    std::vector<PatternThumbnail*> tiles;
    tiles.reserve (document.patterns.size());

    for (const auto& pattern : document.patterns)
    {
        // Tiles are matched by pattern pointer. A matched tile is taken out of the old list, so a
        // pattern listed twice gets a new tile for its second entry.
        auto existing = std::find_if (thumbnails.begin(), thumbnails.end(),
                                      [&pattern] (PatternThumbnail* t) { return t->pattern == pattern; });

        if (existing != thumbnails.end())
        {
            tiles.push_back (*existing);
            thumbnails.erase (existing);
            continue;
        }

        auto* tile = new PatternThumbnail (document, pattern);
        addAndMakeVisible (tile);
        tiles.push_back (tile);
    }

    // Whatever is left belongs to patterns no longer in the document. Old [A, B, C] with patterns
    // [C, A, D] keeps C and A, creates D and deletes B.
    for (auto* gone : thumbnails)
    {
        removeChildComponent (gone);
        delete gone;
    }

    thumbnails = std::move (tiles);
    // The tile count may have changed, so the layout is redone at once.
    resized();
}

void PatternSelectorComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colour (gCommonBG));

    g.setColour (juce::Colour (gCommonBorder));
    // A 1 px border line runs along the bottom edge. The thicker line below is centred half its
    // thickness above that edge, so with a thickness of 4, y is h - 2 and the line fills h - 4 to
    // h.
    g.drawLine (0.0f, h, w, h, 1.0f);

    const auto y = h - (float) bottomLineThickness / 2.0f;
    g.setColour (juce::Colour (gPatternSelBorder));
    g.drawLine (0.0f, y, w, y, (float) bottomLineThickness);
}

void PatternSelectorComponent::resized()
{
    const auto bounds = patternstrip::tileBounds ((int) thumbnails.size(), getWidth(), getHeight(), tileMargin);

    for (size_t i = 0; i < thumbnails.size(); ++i)
        thumbnails[i]->setBounds (bounds[i]);

    // tileBounds must give one more rectangle than there are thumbnails; the last one, after the
    // patterns, goes to the add tile.
    additionTile.setBounds (bounds.back());
}
