#include "editors/SongView.h"

#include "widgets/Palette.h"

SongView::SongView (TempelloDocument& doc)
    : document (doc)
{
    setOpaque (true);
}

SongView::~SongView() = default;

void SongView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (juce::Colour (gCommonBorder));
    g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 1.0f);
}
