#include "moduleditors/ChordView.h"

#include "widgets/Palette.h"

ChordInputView::ChordInputView (TempelloDocument& doc)
    : document (doc)
{
    setOpaque (true);
    setSize (leftWidth + rightWidth, 370 + 80);
}

ChordInputView::~ChordInputView() = default;

void ChordInputView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}
