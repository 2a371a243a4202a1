// Pictures of the whole editor (scripts/pictures.sh): the plug-in's editor at its
// default size and at its narrowest width and the standalone's editor at 880 x 600,
// in pattern and song view, with a new document and with a busy one. Each checks
// what it painted.

#include "MainWindowTestSupport.h"

#include "editors/SongUpperBar.h"
#include "editors/TrackPanel.h"
#include "engine/PluginProcessor.h"
#include "mainwindow/PatternViewComponent.h"
#include "mainwindow/PluginEditor.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;

namespace
{
    enum class View { pattern, song };
    enum class Content { initial, busy };

    void switchView (TempelloMainComponent& root, TempelloDocument& doc, View view)
    {
        doc.patternMode = view == View::pattern;
        root.onDocInfoUpdate (DocInfoUpdateListener::AllCategories);
        guitest::pumpMessages();
    }

    // What every picture of the editor must show: the bars on top, the header
    // column, one colour strip per track panel, and the song frame only in song view.
    void checkEditorPicture (const juce::Image& image, TempelloMainComponent& root, TempelloDocument& doc, View view)
    {
        ASSERT_EQ (image.getWidth(), 880);
        ASSERT_EQ (image.getHeight(), 600);

        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (400, 2), juce::Colours::black, 8)) << "common bar";
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (700, 40), juce::Colour (gCommonBG), 8)) << "upper bar";

        const auto& panels = root.getPatternView()->getTrackPanels();
        ASSERT_EQ (panels.size(), doc.selectedPattern->tracks.size());

        for (const auto& panel : panels)
        {
            const auto area = panel->getBounds() + root.trackViewport->getPosition();
            if (area.getY() + 4 >= root.trackViewport->getBottom())
                continue;

            const auto strip = juce::Rectangle<int> (3, area.getY() + 3, 4, 1);
            EXPECT_GT (guitest::countPixels (image, strip, panel->track->trackColour, 12), 0) << panel->track->name;
        }

        // The song frame's top line (half a pixel of gCommonBorder on gCommonBG)
        // along the whole width; in pattern view the track list runs on there.
        int lineAt500 = 0;
        for (int x = 0; x < 880; ++x)
            if (image.getPixelAt (x, 500).getBrightness() > juce::Colour (gCommonBG).getBrightness() + 0.02f
                && image.getPixelAt (x, 501).getBrightness() < image.getPixelAt (x, 500).getBrightness())
                ++lineAt500;

        if (view == View::song)
            EXPECT_GT (lineAt500, 860) << "the song frame's top line";
        else
            EXPECT_LT (lineAt500, 860);
    }

    juce::String pictureName (const char* deliverable, View view, Content content)
    {
        return juce::String ("editor_") + deliverable + (view == View::pattern ? "_pattern" : "_song")
               + (content == Content::initial ? "_new" : "_busy");
    }
}

TEST (Pictures, PlugInEditorAtItsDefaultSize)
{
    for (auto content : { Content::initial, Content::busy })
    {
        for (auto view : { View::pattern, View::song })
        {
            SCOPED_TRACE (pictureName ("plugin", view, content).toStdString());
            TempelloPluginAudioProcessor processor;
            auto& doc = processor.document;
            if (content == Content::busy)
                makeBusy (doc);

            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            auto& root = dynamic_cast<TempelloPluginAudioProcessorEditor&> (*editor).getEditorRoot();
            guitest::pumpMessages (30);
            switchView (root, doc, view);

            const auto image = guitest::render (*editor, pictureName ("plugin", view, content));
            checkEditorPicture (image, root, doc, view);

            // The resize corner's diagonal lines over the root's bottom-right corner.
            int cornerPixels = 0;
            for (int y = 582; y < 600; ++y)
                for (int x = 862; x < 880; ++x)
                    if (! guitest::colourNear (image.getPixelAt (x, y), juce::Colour (gCommonBG), 12))
                        ++cornerPixels;
            EXPECT_GT (cornerPixels, 0);
        }
    }
}

TEST (Pictures, PlugInEditorAtItsNarrowestWidth)
{
    // Each control of the bars looks at the narrowest width exactly as at 880
    // (where it may stand elsewhere): nothing is drawn over it or cut from it.
    for (auto view : { View::pattern, View::song })
    {
        SCOPED_TRACE (view == View::pattern ? "pattern view" : "song view");
        TempelloPluginAudioProcessor processor;
        auto& doc = processor.document;
        makeBusy (doc);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& root = dynamic_cast<TempelloPluginAudioProcessorEditor&> (*editor).getEditorRoot();
        guitest::pumpMessages (30);
        switchView (root, doc, view);

        std::vector<juce::Component*> bars { root.upperBar.get() };
        bars.push_back (view == View::pattern ? static_cast<juce::Component*> (root.patternBar.get()) : root.songView->upperBar.get());

        const auto controls = [&]
        {
            std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> found;

            for (auto* bar : bars)
                for (auto* child : bar->getChildren())
                    if (child->isVisible() && ! child->getBounds().isEmpty())
                        found.emplace_back (child, root.getLocalArea (child, child->getLocalBounds()));

            return found;
        };

        const auto wide = guitest::render (*editor);
        const auto atWide = controls();

        const auto narrowest = TempelloPluginAudioProcessorEditor::minimumWidth();
        editor->setSize (narrowest, 600);
        const auto image = guitest::render (*editor, juce::String ("editor_plugin_narrowest") + (view == View::pattern ? "_pattern" : "_song"));
        const auto atNarrowest = controls();

        ASSERT_EQ (image.getWidth(), narrowest);
        ASSERT_EQ (atNarrowest.size(), atWide.size());

        for (size_t i = 0; i < atWide.size(); ++i)
        {
            ASSERT_EQ (atNarrowest[i].first, atWide[i].first);
            ASSERT_EQ (atNarrowest[i].second.getWidth(), atWide[i].second.getWidth()) << atWide[i].first->getName();

            const auto before = wide.getClippedImage (atWide[i].second);
            const auto after = image.getClippedImage (atNarrowest[i].second);
            int differing = 0;

            for (int y = 0; y < before.getHeight(); ++y)
                for (int x = 0; x < before.getWidth(); ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                        ++differing;

            EXPECT_EQ (differing, 0) << "the control at " << atNarrowest[i].second.toString();
        }
    }
}

TEST (Pictures, StandaloneEditorAt880x600)
{
    for (auto content : { Content::initial, Content::busy })
    {
        for (auto view : { View::pattern, View::song })
        {
            SCOPED_TRACE (pictureName ("standalone", view, content).toStdString());
            TempelloDocument doc (false);
            if (content == Content::busy)
                makeBusy (doc);

            auto root = makeRoot (doc);
            root->setSize (880, 600);
            switchView (*root, doc, view);

            const auto image = guitest::render (*root, pictureName ("standalone", view, content));
            checkEditorPicture (image, *root, doc, view);
        }
    }
}
