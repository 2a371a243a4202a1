// Pictures of the "Arpeggiator" window and of the "Chord" window with either chord
// chooser (scripts/pictures.sh), as the editor root builds them.

#include "MainWindowTestSupport.h"

#include "engine/Generator.h"
#include "moduleditors/ChordView.h"
#include "model/Tempello.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;

namespace
{
    // Every visible part of the panel painted something in the window's picture.
    void expectPanelPartsPainted (const juce::Image& image, juce::Component& window, juce::Component& panel)
    {
        const auto offset = panel.getBoundsInParent().getPosition();

        for (auto* child : panel.getChildren())
            if (child->isVisible())
                EXPECT_GT (drawnPixels (image, child->getBounds() + offset), 4)
                    << child->getName() << " in " << window.getName();
    }
}

TEST (Pictures, ArpeggiatorWindow)
{
    TempelloDocument doc (false);
    auto root = makeRoot (doc);
    auto& window = *root->generatorWindow;
    auto* panel = dynamic_cast<GeneratorComponent*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);

    // A track locked to C major, an up-and-down figure over ten columns and
    // some weight on the divisions 2 and 3.
    auto track = doc.selectedPattern->getTrackByUuid (doc.selectedPattern->lastSelectedTrack);
    ASSERT_NE (track, nullptr);
    track->lockedScale = std::make_unique<Scale> ("Major", "2,2,1,2,2,2,1");
    track->lockedScaleKey = 0;

    auto& generator = *doc.arpeggiatorGenerator;
    generator.baseNote = 60;
    generator.arpeggio = generator.arpeggioPresets[38];
    generator.arpeggio.length = 10;
    generator.duration = generator.durationPresets[9];
    generator.divisionWeights = { 0.1, 1.0, 0.6, 0.3, 0.0, 0.0, 0.0, 0.0 };
    panel->repaint();

    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    ASSERT_EQ (panel->getBounds().getWidth(), 220);
    ASSERT_EQ (panel->getBounds().getHeight(), 420);

    const auto image = guitest::render (window, "arpeggiator_window", juce::Colours::black);
    expectPanelPartsPainted (image, window, *panel);

    EXPECT_EQ (generator.getNoteList()[8], 60);
    EXPECT_EQ (getNoteString (generator.getNoteList()[8], nullptr), "C3");
}

TEST (Pictures, ChordWindowWithEitherChooser)
{
    TempelloDocument doc (false);
    auto root = makeRoot (doc);
    auto& window = *root->chordWindow;
    auto* panel = dynamic_cast<ChordInputView*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);

    // An up-and-down figure over the chord's rows.
    auto& generator = *doc.chordPanelGenerator;
    generator.arpeggio = generator.arpeggioPresets[33];
    generator.duration = generator.durationPresets[6];

    window.setTopLeftPosition (0, 0);
    window.setVisible (true);

    struct Case { int chooserId; const char* name; int height; };

    // The window follows the panel's size: its frame stays the same around it.
    const auto frameHeight = window.getHeight() - panel->getHeight();

    for (auto c : { Case { 2, "chord_window_guitar", 460 }, Case { 1, "chord_window_default", 450 } })
    {
        SCOPED_TRACE (c.name);
        panel->chooserBox.setSelectedId (c.chooserId, juce::sendNotificationSync);
        EXPECT_EQ (panel->getWidth(), 520);
        EXPECT_EQ (panel->getHeight(), c.height);
        EXPECT_EQ (window.getHeight() - panel->getHeight(), frameHeight);

        const auto image = guitest::render (window, c.name, juce::Colours::black);
        expectPanelPartsPainted (image, window, *panel);
    }
}
