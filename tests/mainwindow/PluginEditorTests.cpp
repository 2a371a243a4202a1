// The plug-in's editor window around the editor root, and the chord window the
// root keeps.

#include "MainWindowTestSupport.h"

#include "engine/PluginProcessor.h"
#include "mainwindow/ChordInputWindow.h"
#include "editors/SongUpperBar.h"
#include "mainwindow/PluginEditor.h"
#include "moduleditors/ChordView.h"

using Rect = juce::Rectangle<int>;

TEST (PluginEditor, IsTheEditorRootAtTheDocumentsSizeAndReopensAtTheSizeLastGiven)
{
    TempelloPluginAudioProcessor processor;
    // 880 × 600 is the size the editor opens at for a new document.
    ASSERT_TRUE (processor.hasEditor());
    const auto pattern = processor.document.selectedPattern;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* window = dynamic_cast<TempelloPluginAudioProcessorEditor*> (editor.get());
        ASSERT_NE (window, nullptr);

        auto& root = window->getEditorRoot();
        EXPECT_EQ (root.getParentComponent(), window);
        EXPECT_EQ (window->getBounds(), Rect (0, 0, 880, 600));
        EXPECT_EQ (root.getBounds(), Rect (0, 0, 880, 600));
        EXPECT_EQ (&root.document, &processor.document);

        window->setSize (1000, 700);
        EXPECT_EQ (root.getBounds(), Rect (0, 0, 1000, 700));
        EXPECT_EQ (processor.document.mainWindowWidth, 1000);
        EXPECT_EQ (processor.document.mainWindowHeight, 700);
        // The new size is written into the document, which is kept from being marked modified.
        EXPECT_FALSE (processor.document.modified) << "resizing alone is no edit";

        // The framework's corner resizer, above the root.
        auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (window->getChildComponent (window->getNumChildComponents() - 1));
        ASSERT_NE (corner, nullptr);
        EXPECT_EQ (corner->getBounds(), Rect (982, 682, 18, 18));
        EXPECT_GT (window->getIndexOfChildComponent (corner), window->getIndexOfChildComponent (&root));
    }

    // Runs messages queued while the first editor was destroyed before a second one is created.
    guitest::pumpMessages();

    std::unique_ptr<juce::AudioProcessorEditor> again (processor.createEditor());
    // The reopened editor takes the 1000 × 700 stored in the document.
    EXPECT_EQ (again->getBounds(), Rect (0, 0, 1000, 700));
    // The processor keeps the same document object, so the selected pattern survives closing and
    // reopening the editor.
    EXPECT_EQ (processor.document.selectedPattern, pattern) << "the document outlives its editors";

    // The next save carries the size.
    juce::MemoryOutputStream text;
    processor.document.exportAsXML (text);
    EXPECT_TRUE (text.toString().contains ("mainWindowWidth=\"1000\""));
    EXPECT_TRUE (text.toString().contains ("mainWindowHeight=\"700\""));
}

TEST (PluginEditor, ALoadedSizeTakesEffectOnlyWhenTheEditorOpensAgain)
{
    TempelloPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    processor.document.mainWindowWidth = 1200;
    processor.document.mainWindowHeight = 800;
    processor.document.notifyListeners (DocInfoUpdateListener::AllCategories);
    // Changing the stored size while the editor is open, even with a full notification, does not
    // resize it.
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 880, 600));

    editor.reset();
    editor.reset (processor.createEditor());
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1200, 800));
}

TEST (PluginEditor, PaintsTheLooksWindowBackground)
{
    TempelloPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }

    // The editor must fill its background with the default look-and-feel's window background
    // colour.
    const auto expected = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (5, 5), expected, 0));
}

namespace
{
    // The children a bar shows: visible and with an area.
    std::vector<juce::Component*> shownChildren (juce::Component& bar)
    {
        // Children are kept in their child order, so two lists can be compared with == only while
        // that order stays the same.
        std::vector<juce::Component*> shown;

        for (auto* child : bar.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                shown.push_back (child);

        return shown;
    }

    // Where two of the bar's shown children cover the same pixels, or one lies
    // partly outside the bar; empty when none does.
    juce::String overlapsIn (juce::Component& bar)
    {
        juce::String found;
        const auto shown = shownChildren (bar);

        for (size_t i = 0; i < shown.size(); ++i)
        {
            // A child counts as outside when any part of it leaves the bar's local bounds.
            if (! bar.getLocalBounds().contains (shown[i]->getBounds()))
                found << bar.getName() << ": " << shown[i]->getBounds().toString() << " lies outside; ";

            // Each pair is tested once; every overlap and every child outside the bar is added to
            // the text, so several faults show together.
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    found << shown[i]->getBounds().toString() << " overlaps " << shown[j]->getBounds().toString() << "; ";
        }

        return found;
    }
}

TEST (PluginEditor, CannotBeMadeNarrowerThanItsBarsWhichAllFitAtThatWidth)
{
    TempelloPluginAudioProcessor processor;
    auto& doc = processor.document;

    // A size kept from before there was a limit.
    doc.mainWindowWidth = 600;
    doc.mainWindowHeight = 500;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& root = dynamic_cast<TempelloPluginAudioProcessorEditor&> (*editor).getEditorRoot();
    const auto narrowest = TempelloPluginAudioProcessorEditor::minimumWidth();

    EXPECT_LE (narrowest, 880) << "the default size is allowed";
    // The stored 600 is raised to the minimum width when the editor opens, written back to the
    // document, while the height of 500 is kept.
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, narrowest, 500)) << "a narrower kept size opens at the narrowest";
    EXPECT_EQ (doc.mainWindowWidth, narrowest);

    // The host's and the corner's resizing both go through the editor's limits.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Width below the minimum is raised to it; the height is taken as given.
    editor->setBoundsConstrained ({ 0, 0, narrowest - 156, 300 });
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, narrowest, 300)) << "no narrower; any height as before";
    editor->setBoundsConstrained ({ 0, 0, 1500, 900 });
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1500, 900));

    // At 880 and at the narrowest, in both views and with both header widths,
    // every bar shows the same controls, none cut and none over another.
    for (const auto songView : { false, true })
    {
        for (const auto narrowHeaders : { false, true })
        {
            SCOPED_TRACE ((songView ? "song view" : "pattern view") + std::string (narrowHeaders ? ", narrow headers" : ""));
            doc.patternMode = ! songView;
            doc.shrinkModCtrl = narrowHeaders;
            // Relays the root out for the mode and header width just set before any bar is
            // measured.
            root.onDocInfoUpdate (DocInfoUpdateListener::AllCategories);

            std::vector<juce::Component*> bars { root.commonBar.get(), root.upperBar.get() };
            // The third bar is the song view's own upper bar in song view and the pattern bar
            // otherwise.
            bars.push_back (songView ? static_cast<juce::Component*> (root.songView->upperBar.get()) : root.patternBar.get());

            // The children shown at the default width are recorded here, to compare with those
            // shown at the narrowest width.
            editor->setSize (880, 600);
            std::vector<std::vector<juce::Component*>> atDefault;
            for (auto* bar : bars)
                atDefault.push_back (shownChildren (*bar));

            // Asking for 100 pixels gives the minimum width, where every bar is then checked.
            editor->setBoundsConstrained ({ 0, 0, 100, 600 });
            ASSERT_EQ (editor->getWidth(), narrowest);

            for (size_t b = 0; b < bars.size(); ++b)
            {
                ASSERT_TRUE (bars[b]->isVisible());
                EXPECT_EQ (bars[b]->getWidth(), narrowest) << bars[b]->getName();
                // The same controls, in the same order, must be shown at the minimum width as at
                // 880.
                EXPECT_EQ (shownChildren (*bars[b]), atDefault[b]) << bars[b]->getName() << ": every control still shown";
                EXPECT_EQ (overlapsIn (*bars[b]), juce::String()) << bars[b]->getName();
            }
        }
    }

    // Narrower, as the editor could be made before, the pattern/song switch lies
    // over the tempo.
    root.upperBar->setSize (600, TempelloMainComponent::upperBarHeight);
    EXPECT_TRUE (root.upperBar->modeButton.getBounds().intersects (root.upperBar->tempoLabel->getBounds()));
    EXPECT_NE (overlapsIn (*root.upperBar), juce::String());
}

//==============================================================================
TEST (ChordWindow, StartsHiddenInsideTheRootWithTheChordPanelAsContent)
{
    TempelloDocument doc (true);
    // The chord window is made by the root and kept hidden as its child, not as a desktop window.
    auto root = mainwindowtest::makeRoot (doc);
    auto& window = *root->chordWindow;

    EXPECT_EQ (window.getName(), "Chord");
    EXPECT_EQ (window.getParentComponent(), root.get());
    EXPECT_FALSE (window.isOnDesktop());
    EXPECT_FALSE (window.isVisible());

    auto* panel = dynamic_cast<ChordInputView*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);
    // 520 is the content's width, not the window's; the window adds its frame around it.
    EXPECT_EQ (window.getContentComponent()->getWidth(), 520);
    EXPECT_EQ (&window.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
}

TEST (ChordWindow, ClosingHidesItAndTheChordButtonShowsTheSamePanelCentredAgain)
{
    // These checks need a real window on the desktop, so they are skipped without a display.
    GUI_TEST_REQUIRES_DISPLAY();

    TempelloDocument doc (true);
    auto root = mainwindowtest::makeRoot (doc);
    guitest::TestWindow host (*root);
    auto& window = *root->chordWindow;
    auto* panel = window.getContentComponent();

    window.showCentredIn (*root);
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getBounds().getCentre(), root->getLocalBounds().getCentre());

    // After the window is moved and closed, showing it again centres it once more rather than
    // using the moved position.
    window.setTopLeftPosition (10, 60);
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getContentComponent(), panel);

    window.showCentredIn (*root);
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getContentComponent(), panel);
    EXPECT_EQ (window.getBounds().getCentre(), root->getLocalBounds().getCentre());
}

TEST (ChordWindow, CannotBeDraggedAboveTheRootNorMoreThanAThirdOutToEitherSide)
{
    TempelloDocument doc (true);
    auto root = mainwindowtest::makeRoot (doc);
    auto& window = *root->chordWindow;
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    const auto w = window.getWidth();
    const auto h = window.getHeight();
    // Each call first moves the window back to (100, 100), so every case is constrained from the
    // same starting point. The false flags mean the window is being moved, not resized at an edge.
    const auto place = [&] (int x, int y)
    {
        window.setTopLeftPosition (100, 100);
        constrainer->setBoundsForComponent (&window, { x, y, w, h }, false, false, false, false);
        return window.getPosition();
    };

    EXPECT_EQ (place (100, -50).y, 0) << "never above the root's top edge";
    // Two thirds of the width, by integer division, must stay inside. If w were 600: 600 × 2 / 3 =
    // 400, so x goes no lower than −(600 − 400) = −200.
    EXPECT_EQ (place (-w, 100).x, -(w - w * 2 / 3)) << "two thirds stay inside on the left";
    EXPECT_EQ (place (root->getWidth(), 100).x, root->getWidth() - w * 2 / 3) << "and on the right";
    // Dragged to the bottom, the window stops where its title bar is still inside the root and can
    // be grabbed.
    EXPECT_EQ (place (100, root->getHeight()).y, root->getHeight() - window.getTitleBarHeight())
        << "the title bar stays above the bottom edge";
    EXPECT_EQ (place (120, 130), juce::Point<int> (120, 130)) << "inside, it goes where it is dragged";
}
