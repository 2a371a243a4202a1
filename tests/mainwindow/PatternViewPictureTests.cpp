// Pictures of the pattern view (scripts/pictures.sh): three track panels showing
// their lanes, the middle one collapsed, in the plug-in and in the standalone.

#include "MainWindowTestSupport.h"

#include "common/FakeMidiDevices.h"
#include "editors/LevelView.h"
#include "standalone/DeviceManager.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;

TEST (Pictures, PatternViewOfThreePanelsWithLanesOneCollapsed)
{
    // Both passes build the same three-track pattern; only the standalone pass gets a device
    // manager, so only it checks the output chooser.
    for (bool plugin : { true, false })
    {
        SCOPED_TRACE (plugin ? "plug-in" : "standalone");
        // The standalone's tracks choose among two outputs; the first plays to one.
        testsupport::FakeMidiBackend backend;
        backend.plug (false, "Synth", "synth");
        backend.plug (false, "Drum machine", "drums");
        DeviceManager devices (nullptr, backend);

        TempelloDocument doc (plugin);
        // The plug-in document gets no device manager, which is why the chooser checks further
        // down run only in the standalone pass.
        doc.deviceManager = plugin ? nullptr : &devices;
        auto& pattern = *doc.selectedPattern;
        pattern.tracks[0]->midiOutID = "drums";
        pattern.addTrack ("Snare");
        pattern.addTrack ("Hats");

        const juce::Colour colours[] = { juce::Colours::orange, juce::Colours::limegreen, juce::Colours::deepskyblue };
        int index = 0;

        for (auto& track : pattern.tracks)
        {
            track->showDetailView = true;
            track->trackColour = colours[index];

            // Each track starts at its own index and steps by 3, so the tracks' notes interleave:
            // track 0 on 0, 3, 6…, track 1 on 1, 4, 7…. The pitch for track 1, step 4 is 36 + 4 +
            // 4 = 44, and the value given to note runs from 0.3 to 0.75 as step % 10 goes 0 to 9.
            for (int step = index; step < track->getNumSteps(); step += 3)
                track->setNote (step, 36 + 4 * index + step % 5, note (0.3f + 0.05f * (float) (step % 10)), false);

            ++index;
        }

        // 28 is the collapsed height, as the double-click test also shows; with its lanes shown
        // this panel becomes 188 high.
        pattern.tracks[1]->trackHeight = 28;
        pattern.tracks[1]->name = "Snare (collapsed)";
        pattern.tracks[2]->selected = true;

        juce::Component root;
        root.setName ("TempelloMainComponent");
        root.setSize (1000, 800);
        PatternViewComponent view (doc);
        // The height starts at zero so that the check below shows synchronizeGUItoTrack sizing the
        // view to its panels.
        view.setBounds (0, 0, 1000, 0);
        root.addAndMakeVisible (view);
        view.synchronizeGUItoTrack();

        const auto& panels = view.getTrackPanels();
        ASSERT_EQ (panels.size(), 3u);
        // A panel with lanes is its track height plus 160: 108 + 160 = 268 for the two open
        // panels, 28 + 160 = 188 for the collapsed one.
        EXPECT_EQ (view.getHeight(), 268 + 188 + 268);

        const auto image = guitest::render (view, plugin ? "patternview_plugin_lanes" : "patternview_standalone_lanes",
                                            juce::Colours::black);

        for (size_t i = 0; i < panels.size(); ++i)
        {
            const auto& panel = *panels[i];
            const auto top = panel.getY();

            // The colour strip, the header column and the lanes' captions and bars.
            EXPECT_GT (guitest::countPixels (image, { 3, top + 4, 4, 20 }, colours[i], 12), 40) << i;
            EXPECT_TRUE (panel.velocityLane->isVisible());
            EXPECT_TRUE (panel.probabilityCaption->isVisible());

            // The lane caption and the name are drawn: not every pixel is the header's.
            const auto header = juce::Colour (panel.track->selected ? gLeftPanelBGHighlighted : gLeftPanelBG);

            for (auto* label : { (juce::Component*) panel.velocityCaption.get(), (juce::Component*) panel.nameLabel.get() })
            {
                const auto area = label->getBounds() + panel.getPosition();
                // The label area must not be almost wholly header colour: at most 20 pixels fewer
                // than the whole area may match it, so some text is drawn.
                EXPECT_LT (guitest::countPixels (image, area, header, 30), area.getWidth() * area.getHeight() - 20)
                    << i << " " << label->getName();
            }
        }

        if (! plugin)
        {
            const auto& chooser = *panels[0]->outputDeviceChooser;
            EXPECT_EQ (chooser.getText(), "Drum machine");
            // Track 0 was given the "drums" output, so its chooser shows that device's display
            // name.
            EXPECT_EQ (chooser.getBounds(), juce::Rectangle<int> (11, 45, 118, 18));
            EXPECT_EQ (panels[0]->channelChooser->getY(), 65);
            EXPECT_EQ (panels[0]->divisionChooser->getY(), 85);
        }

        // The collapsed panel: toggles beside the name, the other header controls gone.
        const auto& collapsed = *panels[1];
        EXPECT_EQ (collapsed.getHeight(), 188);
        // Collapsed, the mute/solo/record toggles move up beside the name, and the hidden controls
        // keep empty bounds.
        EXPECT_EQ (collapsed.muteSoloRec->getBounds(), juce::Rectangle<int> (131, 5, 118, 18));
        EXPECT_TRUE (collapsed.channelChooser->getBounds().isEmpty());
        EXPECT_TRUE (collapsed.bypassToggles[0]->getBounds().isEmpty());

        // The selected track's header is highlighted.
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (10, panels[2]->getY() + 50),
                                          juce::Colour (gLeftPanelBGHighlighted), 0));
    }

    // Releases PianoRoll's static cursors once both passes are done, so they do not persist past
    // this test.
    PianoRoll::pencilCursor.reset();
    PianoRoll::eraserCursor.reset();
}
