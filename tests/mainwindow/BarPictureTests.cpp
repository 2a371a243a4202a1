// Pictures of the upper bar and the pattern bar (scripts/pictures.sh): the upper
// bar of the plug-in and of the standalone, the pattern bar with wide and narrow
// track headers, each at the editor's default width and in a narrow window.
// Each checks where its controls landed and what it painted.

#include "MainWindowTestSupport.h"

#include "mainwindow/PatternUpperBar.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;

namespace
{
    // The controls that should show something at that size: those with room.
    void expectVisibleControlsPainted (const juce::Image& image, juce::Component& bar)
    {
        for (auto* child : bar.getChildren())
        {
            if (! child->isVisible() || child->getWidth() < 8 || child->getHeight() < 8)
                continue;

            EXPECT_GT (drawnPixels (image, child->getBounds()), 4)
                << "nothing drawn for " << child->getName() << " at " << child->getBounds().toString();
        }
    }
}

TEST (Pictures, UpperBarInBothDeliverables)
{
    // The standalone's window is never narrower than 880 pixels; a host may
    // make the plug-in's narrower.
    struct Case { bool plugin; int width; };

    for (auto [plugin, width] : { Case { false, 880 }, Case { false, 1200 },
                                  Case { true, 600 }, Case { true, 880 }, Case { true, 1200 } })
    {
        {
            const auto name = juce::String ("upperbar_") + (plugin ? "plugin_" : "standalone_") + juce::String (width);
            SCOPED_TRACE (name.toStdString());

            TempelloDocument doc (plugin);
            doc.bpm = 123.5;
            doc.shiftPpq = 2.0;
            UpperBar bar (doc);
            bar.setSize (width, 30);

            const auto image = guitest::render (bar, name);

            EXPECT_TRUE (guitest::colourNear (image.getPixelAt (width - 1, 0), juce::Colour (gCommonBG)));
            EXPECT_EQ (bar.fileNameButton.getButtonText(), "[Unnamed]");
            EXPECT_EQ (bar.tempoLabel->getText(), "123.50 bpm");
            expectVisibleControlsPainted (image, bar);

            // The lit "Stop" cell in its blue, the others in grey.
            const auto transport = bar.playControlButtons->getBounds();
            EXPECT_GT (guitest::countPixels (image, transport, juce::Colour (PlayControlButtons::litColours[0]), 10), 20);
            EXPECT_GT (guitest::countPixels (image, transport, juce::Colour (PlayControlButtons::unlitColour), 10), 20);
        }
    }
}

TEST (Pictures, PatternBarWithWideAndNarrowHeaders)
{
    for (auto narrow : { false, true })
    {
        for (auto width : { 880, 300 })
        {
            const auto name = juce::String ("patternbar_") + (narrow ? "narrowheaders_" : "wideheaders_") + juce::String (width);
            SCOPED_TRACE (name.toStdString());

            TempelloDocument doc (false);
            doc.shrinkModCtrl = narrow;
            PatternUpperBar bar (doc);
            bar.setSize (width, 30);

            const auto image = guitest::render (bar, name);

            // The bottom line, half of it inside the bar.
            EXPECT_GT (image.getPixelAt (width - 2, 29).getBrightness(), image.getPixelAt (width - 2, 20).getBrightness());
            expectVisibleControlsPainted (image, bar);

            // The lit "Select" cell of the edit tools.
            if (bar.editToolButtons.getWidth() > 0)
                EXPECT_GT (guitest::countPixels (image, bar.editToolButtons.getBounds(), juce::Colours::grey, 6), 20);
        }
    }
}
