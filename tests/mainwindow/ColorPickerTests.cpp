// The track colour dialog: the picker's layout, where the window opens (and that
// it is seen nowhere else first), the opaque colour it applies to every selected
// track as one undo step, and what closing it otherwise, or losing tracks while
// it stands, does.

#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "mainwindow/ColorPicker.h"
#include "model/Action.h"
#include "widgets/Palette.h"

#include <vector>

using namespace mainwindowtest;

namespace
{
    // Follows the window that takes the picker in, from the moment it does (its
    // content is set while it is being made), and notes where it is each time it
    // moves, is resized, is shown or is hidden.
    class WindowTrail : private juce::ComponentListener
    {
    public:
        struct Sighting
        {
            juce::Rectangle<int> bounds;
            bool visible = false;
        };

        explicit WindowTrail (juce::Component& contentToFollow) : content (contentToFollow)
        {
            content.addComponentListener (this);
        }

        ~WindowTrail() override
        {
            content.removeComponentListener (this);

            if (auto* w = window.getComponent())
                w->removeComponentListener (this);
        }

        std::vector<Sighting> sightings;

    private:
        void componentParentHierarchyChanged (juce::Component& changed) override
        {
            auto* top = changed.getTopLevelComponent();

            if (&changed != &content || top == &content || top == window.getComponent())
                return;

            if (auto* previous = window.getComponent())
                previous->removeComponentListener (this);

            window = top;
            top->addComponentListener (this);
            note (*top);
        }

        void componentMovedOrResized (juce::Component& moved, bool, bool) override
        {
            if (&moved == window.getComponent())
                note (moved);
        }

        void componentVisibilityChanged (juce::Component& shownOrHidden) override
        {
            if (&shownOrHidden == window.getComponent())
                note (shownOrHidden);
        }

        void note (juce::Component& w)
        {
            sightings.push_back ({ w.getBounds(), w.isVisible() });
        }

        juce::Component& content;
        juce::Component::SafePointer<juce::Component> window;
    };

    struct ColourDialog : public ::testing::Test
    {
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (true);
            auto& pattern = *doc->selectedPattern;
            pattern.addTrack ("B");
            pattern.addTrack ("C");
            pattern.addTrack ("D");
            root = makeRoot (*doc);
            doc->actionManager.clear();
            doc->modified = false;

            for (auto& t : pattern.tracks)
                t->trackColour = juce::Colours::grey;
        }

        void TearDown() override
        {
            guitest::dismissAllModals();
            root.reset();
            doc.reset();
            guitest::pumpMessages();
            PianoRoll::pencilCursor.reset();
            PianoRoll::eraserCursor.reset();
        }

        Track& track (size_t i) { return *doc->selectedPattern->tracks.at (i); }
        ColorPicker& picker() { return root->colorPicker; }

        juce::DialogWindow* open (juce::Point<int> at, juce::Colour colour)
        {
            root->showColorSelector (at, colour);
            return guitest::findModal<juce::DialogWindow> ("Select track color");
        }

        void pressOk()
        {
            picker().okButton.triggerClick();
            guitest::pumpMessages();
        }

        std::unique_ptr<TempelloDocument> doc;
        std::unique_ptr<TempelloMainComponent> root;
    };
}

TEST_F (ColourDialog, ThePickerIsAColourAreaWithItsHueStripAboveAnOkButton)
{
    auto& p = picker();
    EXPECT_EQ (p.getWidth(), 300);
    EXPECT_EQ (p.getHeight(), 300);
    // The root keeps the picker without adding it as a child; only the dialog window ever parents
    // it.
    EXPECT_EQ (p.getParentComponent(), nullptr) << "shown only in its dialog";
    EXPECT_EQ (p.okButton.getBounds(), juce::Rectangle<int> (0, 280, 300, 20));
    // The OK button takes a 20-pixel strip at the bottom and the selector gets the rest: 300 - 20
    // = 280.
    EXPECT_EQ (p.selector.getBounds(), juce::Rectangle<int> (0, 0, 300, 280));
    EXPECT_EQ (p.okButton.getButtonText(), "OK");
    EXPECT_NE (dynamic_cast<TempelloDefaultLaF*> (&p.getLookAndFeel()), nullptr);
    EXPECT_NE (&p.getLookAndFeel(), &root->getLookAndFeel()) << "a look of its own";

    // No sliders, no alpha, no swatch: the colour space and the hue strip.
    EXPECT_EQ (p.selector.getNumChildComponents(), 2);
    for (auto* child : p.selector.getChildren())
        EXPECT_EQ (dynamic_cast<juce::Slider*> (child), nullptr);

    // At 120 by 15 the button's strip is capped at the height there is, so it takes all 15 pixels
    // from the top and the selector is left a height of 0.
    p.setSize (120, 15);
    EXPECT_EQ (p.okButton.getBounds(), juce::Rectangle<int> (0, 0, 120, 15));
    EXPECT_EQ (p.selector.getBounds(), juce::Rectangle<int> (0, 0, 120, 0));
    p.setSize (300, 300);
}

TEST_F (ColourDialog, OpensWithItsCornerHalfThePickerAboveAndLeftOfThePositionShowingTheColourOpaque)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // Asked for at (500, 400) with a half-transparent colour, so the test checks both the
    // placement and the alpha being dropped.
    auto* window = open ({ 500, 400 }, juce::Colour (0x80336699));
    ASSERT_NE (window, nullptr);

    // Half of the 300 by 300 picker up and left of the point: 500 - 150 = 350 and 400 - 150 = 250.
    EXPECT_EQ (window->getPosition(), juce::Point<int> (350, 250));
    EXPECT_EQ (window->getContentComponent(), &picker());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (gCommonBG));
    // Drawn with its own title bar and resizable, yet the loop below finds no resize corner among
    // its children.
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    for (auto* child : window->getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr);

    // The 0x80 alpha given to open is replaced by full opacity in both the selector and the chosen
    // colour.
    EXPECT_EQ (picker().selector.getCurrentColour(), juce::Colour (0xff336699));
    EXPECT_EQ (picker().getChosenColour(), juce::Colour (0xff336699));
}

TEST_F (ColourDialog, IsNeverSeenAnywhereButWhereItOpens)
{
    // Shown first and moved after, it would be drawn centred on the screen and
    // then jump: on a busy machine both can be seen.
    GUI_TEST_REQUIRES_DISPLAY();
    // Made before open, so the trail is already listening when the picker is placed into the new
    // window.
    WindowTrail trail (picker());
    auto* window = open ({ 500, 400 }, juce::Colours::red);
    ASSERT_NE (window, nullptr);
    const juce::Point<int> place (350, 250);
    ASSERT_EQ (window->getPosition(), place);

    ASSERT_FALSE (trail.sightings.empty()) << "the window is followed from when it takes the picker in";
    // The first sighting is the adoption itself, so it proves the window held the picker while
    // still hidden.
    EXPECT_FALSE (trail.sightings.front().visible) << "it takes the picker in before it is shown";

    int timesShown = 0;

    // Hidden sightings may sit anywhere; every visible one must already be at (350, 250).
    for (const auto& seen : trail.sightings)
    {
        if (! seen.visible)
            continue;

        ++timesShown;
        EXPECT_EQ (seen.bounds.getPosition().toString(), place.toString())
            << "the dialog was on the screen at " << seen.bounds.toString() << " before it was placed";
    }

    EXPECT_GT (timesShown, 0) << "it was shown";
}

TEST_F (ColourDialog, OkRecoloursEverySelectedTrackAsOneUndoStepAndMarksTheDocument)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // Tracks 0, 2 and 3 are selected and track 1 is not, so the test also checks that a track in
    // the gap is skipped.
    for (size_t i : { 0u, 2u, 3u })
        track (i).selected = true;
    track (1).selected = false;

    ASSERT_NE (open ({ 400, 400 }, juce::Colour (0x80ff8000)), nullptr);
    // Made after open, so it records only what pressing OK notifies.
    RecordingDocListener listener (*doc);
    pressOk();

    // The applied colour is 0xffff8000: the 0x80 alpha passed to open is dropped.
    for (size_t i : { 0u, 2u, 3u })
        EXPECT_EQ (track (i).trackColour, juce::Colour (0xffff8000)) << i;
    EXPECT_EQ (track (1).trackColour, juce::Colours::grey);

    EXPECT_EQ (guitest::numModals(), 0) << "OK closes the dialog";
    EXPECT_EQ (picker().getParentComponent(), nullptr) << "the window let go of the picker";
    // All three recolourings are pushed as a single action, so one undo and one redo cover them
    // together.
    ASSERT_EQ (doc->actionManager.getNumActions(), 1u);
    EXPECT_TRUE (doc->modified) << "quitting now asks to save";
    EXPECT_EQ (listener.categories.front(), DocInfoUpdateListener::PatternPropertiesChanged);

    // One undo brings all three colours back, one redo applies them again.
    doc->actionManager.undo();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (track (i).trackColour, juce::Colours::grey) << i;

    doc->actionManager.redo();
    for (size_t i : { 0u, 2u, 3u })
        EXPECT_EQ (track (i).trackColour, juce::Colour (0xffff8000)) << i;

    // The panels draw the new colour in their strip.
    guitest::pumpMessages();
    auto& panel = *root->getPatternView()->getTrackPanels().at (2);
    // Pixel (4, 10) of the third panel falls inside its colour strip.
    const auto image = guitest::render (panel);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (4, 10), juce::Colour (0xffff8000)));
}

TEST_F (ColourDialog, OkWithoutASelectedTrackChangesNoTrackButLeavesAnEmptyStep)
{
    GUI_TEST_REQUIRES_DISPLAY();
    for (auto& t : doc->selectedPattern->tracks)
        t->selected = false;

    ASSERT_NE (open ({ 400, 400 }, juce::Colours::red), nullptr);
    pressOk();

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (track (i).trackColour, juce::Colours::grey);
    // Even with no selected track, OK still pushes one action that changes nothing and leaves the
    // modified flag clear.
    EXPECT_EQ (doc->actionManager.getNumActions(), 1u);
    EXPECT_FALSE (doc->modified) << "nothing saved has changed";
}

TEST_F (ColourDialog, EscapeAppliesNothing)
{
    GUI_TEST_REQUIRES_DISPLAY();
    track (0).selected = true;
    auto* window = open ({ 400, 400 }, juce::Colours::red);
    ASSERT_NE (window, nullptr);

    // True means the window handled Escape itself; it closes without touching any track or the
    // history.
    EXPECT_TRUE (window->escapeKeyPressed());
    guitest::pumpMessages();

    EXPECT_EQ (guitest::numModals(), 0);
    EXPECT_EQ (track (0).trackColour, juce::Colours::grey);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
    EXPECT_FALSE (doc->modified);

    // The next showing starts from the colour it is given.
    ASSERT_NE (open ({ 400, 400 }, juce::Colours::blue), nullptr);
    EXPECT_EQ (picker().getChosenColour(), juce::Colours::blue);
}

TEST_F (ColourDialog, TracksThatWentWhileItStoodAreLeftAlone)
{
    GUI_TEST_REQUIRES_DISPLAY();
    auto& pattern = *doc->selectedPattern;
    for (auto& t : pattern.tracks)
        t->selected = true;

    // The track the dialog was opened for goes, by an undo, before OK.
    const auto [uuid, position] = pattern.addTrack ("E");
    doc->actionManager.push (new TrackAdditionAction (*doc, pattern.uuid, *pattern.getTrackByUuid (uuid), position));
    pattern.getTrackByUuid (uuid)->selected = true;
    guitest::pumpMessages();

    // Opened with E's own colour while E is selected, like opening the dialog from E's panel.
    ASSERT_NE (open ({ 400, 400 }, pattern.getTrackByUuid (uuid)->trackColour), nullptr);
    picker().selector.setCurrentColour (juce::Colours::green);
    // This undo removes E while the dialog stands; the green chosen at 642 is still waiting for
    // OK.
    doc->actionManager.undo();
    guitest::pumpMessages();
    ASSERT_EQ (pattern.getTrackByUuid (uuid), nullptr);

    pressOk();
    // The four remaining tracks, all selected, take green, and the single undo below turns them
    // all back to grey.
    ASSERT_EQ (pattern.tracks.size(), 4u);
    for (auto& t : pattern.tracks)
        EXPECT_EQ (t->trackColour, juce::Colours::green) << t->name;

    doc->actionManager.undo();
    for (auto& t : pattern.tracks)
        EXPECT_EQ (t->trackColour, juce::Colours::grey) << t->name;
}

TEST_F (ColourDialog, GoesWithTheEditorRoot)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // A SafePointer, so the window's deletion along with the root reads as null here instead of
    // leaving a dangling pointer.
    const juce::Component::SafePointer<juce::DialogWindow> window (open ({ 400, 400 }, juce::Colours::red));
    ASSERT_NE (window, nullptr);

    root.reset();
    EXPECT_EQ (window, nullptr) << "no window may show a picker that is gone";
    guitest::pumpMessages();
    EXPECT_EQ (guitest::numModals(), 0);
}
