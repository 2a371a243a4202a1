// The modulator editor window: its title bar (close left, pin right), where it opens,
// and hiding when the focus leaves it unless pinned.

#include "ModEditorTestSupport.h"
#include "moduleditors/PluginWindow.h"

using namespace modedit;

namespace
{
    // Stands in for the editor's main component until the real one is there.
    struct MainStandIn : public juce::Component
    {
        MainStandIn()
        {
            setName ("TempelloMainComponent");
            setSize (800, 700);
            button.setBounds (20, 300, 100, 24);
            pianoRoll.setBounds (200, 100, 400, 200);
            pianoRoll.setWantsKeyboardFocus (true);
            addAndMakeVisible (button);
            addAndMakeVisible (pianoRoll);
        }

        juce::TextButton button { "Swing" };
        juce::Component pianoRoll;
    };

    PluginWindow* makeWindow (PluginWindow::WindowList& list, Modulator& m)
    {
        return new PluginWindow (m.getLongName(), m.getEditor(), &list);
    }

    // A swing editor's window over a stand-in main component shown on the display.
    class ShownWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            GUI_TEST_REQUIRES_DISPLAY();
            host = std::make_unique<guitest::TestWindow> (main);
            window = makeWindow (list, swing);
        }

        void TearDown() override
        {
            list.clear();
            host.reset();
        }

        MainStandIn main;
        std::unique_ptr<guitest::TestWindow> host;
        SwingModulator swing;
        PluginWindow::WindowList list;
        PluginWindow* window = nullptr;
    };
}

TEST (PluginWindow, TakesTheEditorsSizeAndPutsCloseLeftAndPinRight)
{
    GainVelocity gain;
    PluginWindow::WindowList list;
    auto* window = makeWindow (list, gain);

    EXPECT_EQ (list.size(), 1);
    EXPECT_EQ (list[0], window);
    EXPECT_EQ (window->getName(), "Gain Modifier");
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_EQ (window->getParentComponent(), nullptr);
    EXPECT_FALSE (window->isVisible());

    // A 200 x 150 editor under a 26-pixel title bar, inside a 1-pixel border.
    EXPECT_EQ (window->getWidth(), 202);
    EXPECT_EQ (window->getHeight(), 178);
    EXPECT_EQ (window->getContentComponent()->getBounds(), juce::Rectangle<int> (1, 27, 200, 150));

    ASSERT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getCloseButton()->getBounds(), juce::Rectangle<int> (1, 1, 26, 26));
    EXPECT_EQ (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getPinButton().getBounds(), juce::Rectangle<int> (177, 3, 22, 22));
    EXPECT_EQ (window->getPinButton().getName(), "Pin");
    EXPECT_TRUE (window->getPinButton().getClickingTogglesState());
    EXPECT_FALSE (window->isPinned());
}

TEST (PluginWindowLaF, ButtonsAreSquaresOfTheBarsHeightInOrder)
{
    PluginWindowLaF look;
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton close, minimise, maximise;

    look.positionDocumentWindowButtons (window, 4, 2, 300, 20, &minimise, &maximise, &close, true);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (4, 2, 20, 20));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (24, 2, 20, 20));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (44, 2, 20, 20));

    look.positionDocumentWindowButtons (window, 4, 2, 300, 20, &minimise, &maximise, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (284, 2, 20, 20));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (264, 2, 20, 20));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (244, 2, 20, 20));

    look.positionDocumentWindowButtons (window, 0, 0, 300, 20, nullptr, &maximise, nullptr, true);
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
}

TEST (PluginWindowLaF, TitleIsCentredButNeverCoversThePinSquare)
{
    struct Case { int textWidth; int spaceX, spaceWidth; int start; int width; };

    // A 200-pixel bar of height 26. With the close button at the left the window's
    // title space runs from 48 to 194.
    const Case cases[] = {
        { 60, 48, 146, 70, 60 },      // centred on the whole bar
        { 110, 48, 146, 48, 110 },    // held right of the close button
        { 400, 48, 146, 48, 120 },    // cut to the space left of the pin square
        { 150, 6, 188, 18, 150 },     // pushed left so that it ends before the pin square
    };

    for (auto c : cases)
    {
        const auto span = PluginWindowLaF::titleTextSpan (c.textWidth, 200, 26, c.spaceX, c.spaceWidth, false);
        EXPECT_EQ (span.getStart(), c.start) << c.textWidth;
        EXPECT_EQ (span.getLength(), c.width) << c.textWidth;
    }

    EXPECT_EQ (PluginWindowLaF::titleTextSpan (60, 200, 26, 48, 146, true).getStart(), 48);
}

TEST (PluginWindow, PlacementKeepsTheWindowWithinTheMainHeightOnly)
{
    struct Case { juce::Point<int> click; int windowHeight; juce::Point<int> expected; };

    const Case cases[] = {
        { { 100, 50 }, 200, { 100, 50 } },
        { { 100, 450 }, 200, { 100, 300 } },     // bottom meets the main component's bottom
        { { 100, 50 }, 600, { 100, 0 } },        // taller than the main component
        { { 790, 50 }, 200, { 790, 50 } },       // x is never adjusted
    };

    for (auto c : cases)
        EXPECT_EQ (PluginWindow::placementFor (c.click, c.windowHeight, 500), c.expected);
}

TEST_F (ShownWindow, OpensAtTheClickInsideTheMainComponentAndReopeningMovesIt)
{
    window->openAt (main, guitest::mouseAt (main.button, 30.0f, 10.0f));
    EXPECT_EQ (window->getParentComponent(), &main);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (50, 310));
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_GT (main.getIndexOfChildComponent (window), main.getIndexOfChildComponent (&main.pianoRoll));

    ASSERT_TRUE (host->focus (*window));

    // Near the bottom: the window's bottom meets the main component's.
    window->openAt (main, guitest::mouseAt (main, 30.0f, 690.0f));
    EXPECT_EQ (window->getPosition(), juce::Point<int> (30, 700 - window->getHeight()));
    EXPECT_EQ (window->getParentComponent(), &main);
    EXPECT_EQ (std::count (main.getChildren().begin(), main.getChildren().end(), window), 1);
}

TEST_F (ShownWindow, HidesWhenTheFocusLeavesUnlessPinnedAndClosingUnpins)
{
    std::vector<bool> activity;
    window->onActiveWindowStatusChanged = [&] (bool active) { activity.push_back (active); };

    const auto open = [&]
    {
        window->openAt (main, guitest::mouseAt (main.button, 30.0f, 10.0f));
        return host->focus (*window);
    };

    // A click elsewhere takes the focus: the window goes.
    ASSERT_TRUE (open());
    ASSERT_TRUE (host->focus (main.pianoRoll));
    EXPECT_FALSE (window->isVisible());

    // Pinned it stays.
    ASSERT_TRUE (open());
    guitest::click (window->getPinButton(), 5.0f, 5.0f);
    ASSERT_TRUE (window->isPinned());
    ASSERT_TRUE (host->focus (main.pianoRoll));
    EXPECT_TRUE (window->isVisible());

    // Closing hides it and takes the pin off, so the next focus loss hides it again.
    guitest::click (*window->getCloseButton(), 5.0f, 5.0f);
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isPinned());
    EXPECT_EQ (list.size(), 1);

    ASSERT_TRUE (open());
    ASSERT_TRUE (host->focus (main.pianoRoll));
    EXPECT_FALSE (window->isVisible());

    // Focus moving inside the window keeps it.
    ASSERT_TRUE (open());
    auto* interval = findChild<TextEditorWithMinMaxIntWithUpDownButton> (*window, "Interval");
    ASSERT_NE (interval, nullptr);
    ASSERT_TRUE (host->focus (*interval->editor));
    EXPECT_TRUE (window->isVisible());

    EXPECT_FALSE (activity.empty());
}

TEST (PluginWindow, DestroyingTheWindowCallsNobodyBack)
{
    GainVelocity gain;
    PluginWindow::WindowList list;
    auto* window = makeWindow (list, gain);

    int calls = 0;
    window->onActiveWindowStatusChanged = [&calls] (bool) { ++calls; };
    list.clear();

    EXPECT_EQ (calls, 0);
}

TEST (PluginWindow, ClosingWithoutAParentOnlyHides)
{
    HumanizeVelocity humanize;
    PluginWindow::WindowList list;
    auto* window = makeWindow (list, humanize);

    window->setVisible (true);
    window->getPinButton().setToggleState (true, juce::dontSendNotification);
    window->closeButtonPressed();

    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isPinned());
    EXPECT_EQ (list.size(), 1);

    // Moving it does nothing beyond the move.
    window->setTopLeftPosition (40, 40);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (40, 40));
}
