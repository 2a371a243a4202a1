#include "mainwindow/UpperBar.h"

#include "model/TempelloDocument.h"
#include "widgets/KelmComponents.h"
#include "widgets/Palette.h"

//==============================================================================
PlayControlButtons::PlayControlButtons()
    : ConitguousButton (true, 3, 1, 5.0f)
{
    states[stopCell] = 1;
}

PlayControlButtons::~PlayControlButtons() = default;

juce::String PlayControlButtons::getTooltipString (int col, int)
{
    switch (col)
    {
        case stopCell: return "Stop";
        case playCell: return "Play";
        case recCell:  return "Rec";
        default:       return {};
    }
}

void PlayControlButtons::drawSubButton (int state, bool, bool, bool, int col, int, juce::Graphics& g,
                                        const juce::Path& cellShape, const juce::Rectangle<float>& cellBounds)
{
    g.setColour (juce::Colour (gComponentDefaultBG));
    g.fillPath (cellShape);

    const auto side = juce::jmin (cellBounds.getWidth(), cellBounds.getHeight()) * 0.6f - iconMargin;
    const auto icon = juce::Rectangle<float> (side, side).withCentre (cellBounds.getCentre());
    g.setColour (state != 0 ? juce::Colour (kelmOnColor) : juce::Colours::white);

    if (col == stopCell)
    {
        g.fillRect (icon.reduced (side * 0.1f));
    }
    else if (col == playCell)
    {
        juce::Path triangle;
        triangle.addTriangle (icon.getTopLeft(), icon.getBottomLeft(), { icon.getRight(), icon.getCentreY() });
        g.fillPath (triangle);
    }
    else
    {
        g.setColour (state != 0 ? juce::Colours::red : juce::Colours::white);
        g.fillEllipse (icon.reduced (side * 0.1f));
    }
}

//==============================================================================
UpperBar::UpperBar (TempelloDocument& document)
    : doc (document),
      playControlButtons (std::make_unique<PlayControlButtons>())
{
    setOpaque (true);
    addAndMakeVisible (*playControlButtons);
    playControlButtons->onStateChanged = [this] (int state, int col, int) { transportCellChanged (state, col); };
}

UpperBar::~UpperBar() = default;

void UpperBar::transportCellChanged (int state, int col)
{
    auto& buttons = *playControlButtons;

    if (col == PlayControlButtons::stopCell)
    {
        doc.transportState.exchange (0);
        doc.recording.exchange (false);

        if (state == 0)
        {
            // The lit "Stop" again: back to the start.
            doc.startPpq.store (0.0);
            doc.restartRequested.exchange (true);
            buttons.setState (PlayControlButtons::stopCell, 0, 1, false);
        }
        else
        {
            buttons.setState (PlayControlButtons::playCell, 0, 0, false);
            buttons.setState (PlayControlButtons::recCell, 0, 0, false);
        }
    }
    else if (col == PlayControlButtons::playCell)
    {
        if (state != 0)
        {
            doc.transportState.exchange (1);
            buttons.setState (PlayControlButtons::stopCell, 0, 0, false);
        }
        else
        {
            buttons.setState (PlayControlButtons::playCell, 0, 1, false);
        }
    }
    else if (col == PlayControlButtons::recCell)
    {
        if (state != 0)
        {
            doc.transportState.exchange (1);
            doc.recording.exchange (true);
            buttons.setState (PlayControlButtons::stopCell, 0, 0, false);
            buttons.setState (PlayControlButtons::playCell, 0, 1, false);
        }
        else
        {
            doc.recording.exchange (false);
        }
    }
}

void UpperBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (juce::Colour (gCommonBorder));
    g.drawLine (0.0f, (float) getHeight(), (float) getWidth(), (float) getHeight(), 1.0f);
}

void UpperBar::resized()
{
    // Where the bar's left group puts the transport: after the new-document,
    // file-name, import and information buttons, 100 px inset by 7.
    const auto h = getHeight();
    auto area = getLocalBounds();
    area.removeFromLeft (h + 150 + h + h);
    playControlButtons->setBounds (area.removeFromLeft (100).reduced (7));
}

//==============================================================================
PatternUpperBar::PatternUpperBar (TempelloDocument& doc)
    : document (doc)
{
    setOpaque (true);
}

PatternUpperBar::~PatternUpperBar() = default;

void PatternUpperBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}
