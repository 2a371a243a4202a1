#include "editors/TrackPanel.h"

#include "editors/GridGeometry.h"
#include "editors/PianoRoll.h"
#include "model/Track.h"
#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

TrackPanel::TrackPanel (TempelloDocument& doc, std::shared_ptr<Pattern> p, std::shared_ptr<Track> t)
    : document (doc), pattern (std::move (p)), track (std::move (t)),
      pianoRoll (std::make_unique<PianoRoll> (document, pattern, track))
{
    setOpaque (true);
    addAndMakeVisible (*pianoRoll);
}

TrackPanel::~TrackPanel() = default;

int TrackPanel::getHeaderWidth() const
{
    return juce::jmin (GridGeometry::headerWidth (document), getWidth());
}

void TrackPanel::switchLevelView()
{
    const auto extra = track->showDetailView ? levelAreaHeight : -levelAreaHeight;
    setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() + extra));
}

void TrackPanel::resized()
{
    const auto header = getHeaderWidth();
    auto content = juce::jmax (0, getHeight() - 8);

    if (track->showDetailView)
        content = juce::jmax (0, content - levelAreaHeight);

    pianoRoll->setBounds (header + 1, 5, juce::jmax (0, getWidth() - header - 2), juce::jmax (0, content - 2));
}

void TrackPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto header = getHeaderWidth();

    g.fillAll (juce::Colour (track->selected ? gCommonBGHighlighted : gCommonBG));

    g.setColour (track->trackColour);
    g.fillRect (2, 2, 6, juce::jmax (0, h - 4));

    g.setColour (juce::Colour (track->selected ? gLeftPanelBGHighlighted : gLeftPanelBG));
    g.fillRect (10, 0, juce::jmax (0, header - 10), h);

    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText (track->name, juce::Rectangle<int> (11, 5, 118, 18).getIntersection ({ 0, 0, header, h }),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (gCommonBorder));
    g.drawLine (0.0f, 0.0f, (float) w, 0.0f, 2.0f);
    g.drawLine (0.0f, (float) h, (float) w, (float) h, 1.0f);
}
