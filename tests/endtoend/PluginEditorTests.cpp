// The plug-in's editor as a host shows it: the built VST3 bundle loaded by a small
// host program (tests/hosts/TestHostWindow.cpp) in a window of its own, edited
// through real X input (a track added, the pencil chosen, a note drawn), and the
// state the host stores when its window closes read back into a new instance.

#include "EndToEndFixture.h"

#include "editors/TrackPanel.h"
#include "engine/PluginProcessor.h"
#include "mainwindow/PatternUpperBar.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/PluginEditor.h"
#include "mainwindow/TempelloMainComponent.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

class EndToEndPlugin : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        picturePrefix = "e2e_plugin";
    }


    juce::Image shotOf (const xserver::WindowInfo& w)
    {
        return display->capture ({ w.x, w.y, w.width, w.height });
    }

    juce::Image stillShotOf (const xserver::WindowInfo& w)
    {
        auto previous = shotOf (w);
        appdriver::waitFor ([&]
        {
            juce::Thread::sleep (30);
            const auto latest = shotOf (w);
            const bool still = appdriver::imagesEqual (previous, latest);
            previous = latest;
            return still;
        }, 10000);
        return previous;
    }

    bool waitForChangeIn (const xserver::WindowInfo& w, const juce::Image& before, juce::Rectangle<int> area,
                          int minimum = 1, int timeoutMs = 15000)
    {
        return appdriver::waitFor ([&]
        {
            return appdriver::countDifferentPixels (before, shotOf (w), area) >= minimum;
        }, timeoutMs);
    }
};

#if defined (PULSEWRIGHT_TEST_HOST) && defined (PULSEWRIGHT_VST3_BUNDLE)

TEST_F (EndToEndPlugin, EditsMadeInTheEditorAreInTheStateTheHostSaves)
{
    const auto stateFile = work.getChildFile ("host-state.bin");
    const auto console = work.getChildFile ("host-console.txt");

    appdriver::Program host;
    ASSERT_TRUE (startPluginHost (host, stateFile, console));

    const auto window = waitForPluginHostWindow (host);
    ASSERT_TRUE (window.has_value())
        << "the host showed the editor (" << host.describeExit() << "):\n" << console.loadFileAsString();

    auto before = appdriver::waitForDrawnAndStill (*display, { window->x, window->y, window->width, window->height });
    ASSERT_TRUE (appdriver::looksDrawn (before)) << "the editor was drawn";
    picture (before, "opened");

    // The same editor in this process, at the window's size, says where things are.
    TempelloPluginAudioProcessor twinProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> twinEditor (twinProcessor.createEditor());
    ASSERT_NE (twinEditor, nullptr);
    EXPECT_EQ (twinEditor->getWidth(), window->width);
    EXPECT_EQ (twinEditor->getHeight(), window->height);
    twinEditor->setSize (window->width, window->height);
    auto& root = dynamic_cast<TempelloPluginAudioProcessorEditor&> (*twinEditor).getEditorRoot();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto origin = juce::Point<int> (window->x, window->y);
    const auto onScreen = [&] (juce::Component& c, juce::Point<int> local) { return origin + twinEditor->getLocalPoint (&c, local); };
    const auto inWindow = [&] (juce::Component& c) { return twinEditor->getLocalArea (&c, c.getLocalBounds()); };

    // ---- a track added with the pattern bar's "+" -----------------------------------
    // The host is done bringing the editor up.
    ASSERT_TRUE (appdriver::waitUntilSettled (host.getPid()));
    const auto addAt = onScreen (*root.patternBar->addButton, root.patternBar->addButton->getLocalBounds().getCentre());
    root.patternBar->addTrack();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    root.resized();

    auto* view = root.getPatternView();
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->getTrackPanels().size(), 2u);
    auto& second = *view->getTrackPanels()[1];

    // Now and then (two runs in some twenty here) the very first click on a plug-in
    // view that the framework's VST3 hosting has just embedded does not reach it;
    // as a person would, the test clicks again when nothing happened.
    bool added = false;

    for (int attempt = 0; attempt < 3 && ! added; ++attempt)
    {
        ASSERT_TRUE (input->click (addAt));
        input->moveTo ({ 2, 2 });
        added = waitForChangeIn (*window, before, inWindow (second), 200, attempt < 2 ? 8000 : 15000);
    }

    ASSERT_TRUE (added) << "the second track appeared";

    // ---- the pencil, and a note in the new track ----------------------------------------
    auto& tools = root.patternBar->editToolButtons;
    before = stillShotOf (*window);
    ASSERT_TRUE (input->click (onScreen (tools, { tools.getWidth() * 3 / 6, tools.getHeight() / 2 })));
    ASSERT_TRUE (waitForChangeIn (*window, before, inWindow (tools))) << "the pencil was chosen";
    twinProcessor.document.editTool = 1;

    auto& roll = *second.pianoRoll;
    const auto geometry = roll.getGeometry();
    int row = -1;
    for (int r = 0; r < geometry.numRows; ++r)
        if (geometry.noteOfRow (r) == 36)
            row = r;
    ASSERT_GE (row, 0);

    const juce::Rectangle<float> cell ((float) geometry.stepLeft (2.0f), geometry.rowTop (row), geometry.stepWidth, geometry.rowHeight);
    before = stillShotOf (*window);
    ASSERT_TRUE (input->click (onScreen (roll, cell.getCentre().roundToInt())));
    input->moveTo ({ 2, 2 });
    ASSERT_TRUE (waitForChangeIn (*window, before, twinEditor->getLocalArea (&roll, cell.getSmallestIntegerContainer()),
                                  (int) (cell.getWidth() * cell.getHeight() / 3)))
        << "the note appeared";
    picture (stillShotOf (*window), "edited");

    // ---- the host closes its window and stores the plug-in's state -----------------------
    ASSERT_TRUE (display->requestClose (window->id));
    ASSERT_TRUE (host.waitForExit (30000)) << "the host ended";
    EXPECT_TRUE (host.exitedWithCodeZero()) << host.describeExit() << "\n" << console.loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (console.loadFileAsString()))
    {
        EXPECT_FALSE (line.contains ("JUCE Assertion")) << line;
        EXPECT_FALSE (line.contains ("X returned")) << line;
    }

    juce::MemoryBlock hostState;
    ASSERT_TRUE (stateFile.loadFileAsData (hostState)) << "the host wrote the state";

    // The VST3 state: the component's bytes, base64 inside the host's XML.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (xml, nullptr);
    auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock pluginState;
    ASSERT_TRUE (pluginState.fromBase64Encoding (component->getAllSubText()));

    TempelloPluginAudioProcessor restored;
    restored.setStateInformation (pluginState.getData(), (int) pluginState.getSize());

    ASSERT_NE (restored.document.selectedPattern, nullptr);
    const auto& tracks = restored.document.selectedPattern->tracks;
    ASSERT_GE (tracks.size(), 2u) << "the added track is in the saved state";
    EXPECT_TRUE (tracks[1]->grid[2][36].exists) << "and so is the note drawn in it";
    EXPECT_TRUE (restored.document.modified) << "the state says the document was edited";

    // Each time the host takes the state, a backup lands beside the user's
    // documents (a VST3 host also takes it once when it loads the plug-in, to hand
    // it to the plug-in's controller); the newest holds the edits.
    auto backups = appdriver::programFolderIn (pluginHostHome()).getChildFile ("backup")
                       .findChildFiles (juce::File::findFiles, false, "*.sng");
    ASSERT_FALSE (backups.isEmpty());
    backups.sort();

    TempelloDocument newest (true);
    ASSERT_TRUE (newest.loadFromFile (backups.getLast().getFullPathName()));
    ASSERT_NE (newest.selectedPattern, nullptr);
    ASSERT_GE (newest.selectedPattern->tracks.size(), 2u);
    EXPECT_TRUE (newest.selectedPattern->tracks[1]->grid[2][36].exists);
}

#else

TEST_F (EndToEndPlugin, EditsMadeInTheEditorAreInTheStateTheHostSaves)
{
    GTEST_SKIP() << "the plug-in or the test host is not part of this build (PULSEWRIGHT_BUILD_APPS=OFF)";
}

#endif
