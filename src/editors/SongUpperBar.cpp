/*
 * Builds the song bar and keeps its loop toggle and the song's atomic loop flag in step both ways.
 * A click stores the button's new state into the flag. Each document notification reads the flag
 * back into the button with dontSendNotification, so the update never comes back as a click.
 */
#include "editors/SongUpperBar.h"

#include "mainwindow/MessageThreadNotification.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "resources/SongIcons.h"
#include "widgets/Palette.h"

SongUpperBar::SongUpperBar (TempelloDocument& doc)
    : document (doc),
      loopButton ("Loop playback of song", loopIconSVG, (int) sizeof (loopIconSVG),
                  juce::Colour (0x00000000), juce::Colour (0x00000000), juce::Colour (0xFFFFFFFF))
{
    addAndMakeVisible (loopButton);
    loopButton.setClickingTogglesState (true);
    loopButton.setTooltip ("Loop playback");
    loopButton.setToggleState (document.song->loop.load(), juce::dontSendNotification);
    loopButton.onClick = [this] { document.song->loop.store (loopButton.getToggleState()); };

    document.addListener (this);
}

SongUpperBar::~SongUpperBar()
{
    document.removeListener (this);
}

void SongUpperBar::onDocInfoUpdate (UpdateCategory category)
{
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    // Every notification, a load or a new document among them.
    loopButton.setToggleState (document.song->loop.load(), juce::dontSendNotification);
}

void SongUpperBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colour (gCommonBG));

    g.setColour (juce::Colour (gCommonBG).brighter (0.1f));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);

    g.setColour (juce::Colour (gCommonBG).brighter (0.025f));
    g.drawLine (0.0f, h, w, h, 1.0f);

    g.setColour (juce::Colours::white);
    g.drawText ("Song", juce::Rectangle<int> (0, 0, titleWidth, getHeight()), juce::Justification::centred, true);
}

void SongUpperBar::resized()
{
    // The button is square as far as the bar allows: in a 300 x 30 bar, side = min(250, 30) = 30,
    // which gives a 26 x 26 button at (52, 2), just right of the 50 px title.
    const auto side = juce::jmin (getWidth() - titleWidth, getHeight());
    loopButton.setBounds (52, 2, juce::jmax (0, side - 4), juce::jmax (0, getHeight() - 4));
}
