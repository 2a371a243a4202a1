/*
 * Checks that the pattern view keeps one TrackPanel per track of the selected pattern. Panels are
 * stacked in track order, kept across refreshes and reorders, and replaced only when their Track
 * object changes or another pattern is selected. Resizing goes through each panel's bottom and
 * header handles. The fixture builds a plug-in document with four tracks (the one it starts with
 * plus B, C and D) inside a named root, so every test starts from four 108-pixel panels and an
 * unmodified document. Its helpers list panels, shown tracks and heights in stacking order, so
 * tests compare whole vectors.
 */
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "editors/LevelView.h"
#include "mainwindow/SkeltonResizerComponent.h"
#include "model/Action.h"

#include <algorithm>

using namespace mainwindowtest;

namespace
{
    // A pattern view inside a stand-in for the editor root, on a plug-in document with
    // four tracks in its selected pattern.
    struct PatternViewFixture : public ::testing::Test
    {
        void SetUp() override
        {
            // true makes a plug-in document, with no device manager.
            doc = std::make_unique<TempelloDocument> (true);

            for (auto name : { "B", "C", "D" })
                doc->selectedPattern->addTrack (name);

            root.setName ("TempelloMainComponent");
            root.setSize (1000, 800);
            view = std::make_unique<PatternViewComponent> (*doc);
            root.addAndMakeVisible (*view);
            view->setTopLeftPosition (0, 0);
            view->synchronizeGUItoTrack();
            // Cleared after setup so a test can tell whether its own gesture marked the document
            // modified.
            doc->modified = false;
        }

        void TearDown() override
        {
            // The view is destroyed first because it was built on *doc; pumping messages
            // afterwards runs whatever the teardown left queued.
            view.reset();
            doc.reset();
            guitest::pumpMessages();
        }

        std::vector<TrackPanel*> panels() const
        {
            std::vector<TrackPanel*> result;
            for (auto& p : view->getTrackPanels())
                result.push_back (p.get());
            return result;
        }

        std::vector<Track*> shownTracks() const
        {
            std::vector<Track*> result;
            for (auto& p : view->getTrackPanels())
                result.push_back (p->track.get());
            return result;
        }

        std::vector<Track*> patternTracks() const
        {
            std::vector<Track*> result;
            for (auto& t : doc->selectedPattern->tracks)
                result.push_back (t.get());
            return result;
        }

        std::vector<int> heights() const
        {
            std::vector<int> result;
            for (auto& p : view->getTrackPanels())
                result.push_back (p->getHeight());
            return result;
        }

        Track& track (size_t i) { return *doc->selectedPattern->tracks[i]; }

        std::unique_ptr<TempelloDocument> doc;
        juce::Component root;
        std::unique_ptr<PatternViewComponent> view;
    };
}

TEST_F (PatternViewFixture, StacksOnePanelPerTrackInOrderAndKeepsThemAcrossRefreshes)
{
    ASSERT_EQ (shownTracks(), patternTracks());
    // Four tracks at the default 108 pixels give 432.
    EXPECT_EQ (view->getHeight(), 4 * 108);
    EXPECT_EQ (panels()[2]->getBounds(), juce::Rectangle<int> (0, 216, view->getWidth(), 108));

    const auto before = panels();
    // A zoom change must refresh the panels in place, keeping the same objects.
    doc->notifyListeners (DocInfoUpdateListener::ZoomChanged);
    EXPECT_EQ (panels(), before);

    // Reordering keeps every panel and only changes their order.
    std::swap (doc->selectedPattern->tracks[0], doc->selectedPattern->tracks[3]);
    doc->notifyListeners (DocInfoUpdateListener::TrackListChanged);
    EXPECT_EQ (shownTracks(), patternTracks());
    // Swapping tracks 0 and 3 swaps only panels 0 and 3; the middle two stay where they are.
    EXPECT_EQ (panels(), (std::vector<TrackPanel*> { before[3], before[1], before[2], before[0] }));
    EXPECT_EQ (panels()[0]->getY(), 0);
}

TEST_F (PatternViewFixture, AReplacedTrackGetsANewPanelAtTheSamePlace)
{
    const auto before = panels();

    // An undone track edit replaces the Track object.
    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (*doc, doc->selectedPattern->uuid);
    action->registerPreAction (&track (1));
    track (1).midiOutChannel = 5;
    action->registerPostAction (&track (1));
    doc->actionManager.push (std::move (action));
    // Undoing the action puts back a new Track object at index 1, so only that slot gets a new
    // panel, still at 1 × 108 = 108.
    doc->actionManager.undo();

    const auto after = panels();
    ASSERT_EQ (after.size(), 4u);
    EXPECT_EQ (shownTracks(), patternTracks());
    EXPECT_EQ (after[0], before[0]);
    EXPECT_NE (after[1], before[1]);
    EXPECT_EQ (after[2], before[2]);
    EXPECT_EQ (after[1]->getY(), 108);
}

TEST_F (PatternViewFixture, SelectingAnotherPatternReplacesEveryPanel)
{
    auto other = std::make_shared<Pattern> (*doc, "Other");
    other->addTrack ("X");
    other->addTrack ("Y");
    other->tracks[1]->showDetailView = true;
    doc->patterns.push_back (other);

    const auto before = panels();
    // Selecting the pattern must build panels for its tracks alone, none of them reused from the
    // old pattern.
    doc->selectPattern (other);

    ASSERT_EQ (shownTracks(), (std::vector<Track*> { other->tracks[0].get(), other->tracks[1].get() }));

    for (auto* p : panels())
        EXPECT_EQ (std::find (before.begin(), before.end(), p), before.end());

    // A track that shows its lanes has them from the start.
    EXPECT_EQ (heights(), (std::vector<int> { 108, 268 }));
    EXPECT_TRUE (panels()[1]->velocityLane->isVisible());
    // 108 for X plus 108 + 160 = 268 for Y, which shows its lanes.
    EXPECT_EQ (view->getHeight(), 376);
}

TEST_F (PatternViewFixture, DraggingASelectedPanelsEdgeResizesEverySelectedPanel)
{
    for (size_t i : { 0u, 2u, 3u })
        track (i).selected = true;

    track (1).selected = false;
    track (3).showDetailView = true;
    // Showing the lanes of panel 3 makes it 268 high, so the view is set to 3 × 108 + 268 = 592.
    panels()[3]->switchLevelView();
    view->setSize (view->getWidth(), 108 * 3 + 268);

    auto& handle = *panels()[0]->bottomHandle;
    handle.mouseDown (guitest::mouseAt (handle, 5, 2, guitest::leftButton()));
    // The mouse moves from y 2 to y 42, a drag of 40 pixels.
    handle.mouseDrag (guitest::mouseEvent (handle, { 5.0f, 42.0f }, { 5.0f, 2.0f }, 1, guitest::leftButton(), true));
    handle.mouseUp (guitest::mouseEvent (handle, { 5.0f, 42.0f }, { 5.0f, 2.0f }, 1, {}, true));

    // Each selected track grows by 40 to 148, and panel 3 keeps its 160 of lanes on top (308);
    // unselected track 1 stays 108.
    EXPECT_EQ (heights(), (std::vector<int> { 148, 108, 148, 308 }));
    EXPECT_EQ (track (0).trackHeight, 148);
    EXPECT_EQ (track (2).trackHeight, 148);
    EXPECT_EQ (track (3).trackHeight, 148);
    EXPECT_EQ (track (1).trackHeight, 108);
    EXPECT_EQ (view->getHeight(), 148 + 108 + 148 + 308);
    EXPECT_EQ (panels()[3]->getY(), 148 + 108 + 148);
    EXPECT_TRUE (doc->modified);
    // The document is marked modified, but no undo action is recorded.
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

TEST_F (PatternViewFixture, DoubleClickOnTheEdgeCollapsesAndRestoresTheHeight)
{
    auto& panel = *panels()[1];
    auto& handle = *panel.bottomHandle;

    panel.setSize (panel.getWidth(), 150);
    handle.mouseDoubleClick (guitest::mouseAt (handle, 5, 2));
    EXPECT_EQ (panel.getHeight(), 28);
    EXPECT_EQ (track (1).trackHeight, 28);
    EXPECT_EQ (view->getHeight(), 3 * 108 + 28);

    // Restores 108, not the 150 it had before collapsing.
    handle.mouseDoubleClick (guitest::mouseAt (handle, 5, 2));
    EXPECT_EQ (panel.getHeight(), 108);
    EXPECT_EQ (track (1).trackHeight, 108);

    // A selected panel takes the other selected ones with it, each keeping its lanes.
    track (0).selected = false;
    track (1).selected = true;
    track (2).selected = true;
    track (2).showDetailView = true;
    panels()[2]->switchLevelView();
    handle.mouseDoubleClick (guitest::mouseAt (handle, 5, 2));
    // Track 1 is collapsed again to 28, and track 2 to 28 plus its 160 of lanes, 188; unselected
    // tracks 0 and 3 keep 108.
    EXPECT_EQ (heights(), (std::vector<int> { 108, 28, 188, 108 }));
    EXPECT_EQ (track (2).trackHeight, 28);
    EXPECT_TRUE (doc->modified);
}

TEST_F (PatternViewFixture, HeaderHandleSwitchesTheColumnPastElevenPixelsEitherWay)
{
    auto& panel = *panels()[0];
    auto& handle = *panel.headerHandle;
    doc->shrinkModCtrl = true;
    doc->notifyListeners (DocInfoUpdateListener::HeaderWidthChanged);
    // With the narrow header column the piano roll starts at 135; the wide column moves it to 385.
    EXPECT_EQ (panel.pianoRoll->getX(), 135);

    const juce::Point<float> start (2.0f, 10.0f);
    auto dragTo = [&] (float dx)
    {
        handle.mouseDrag (guitest::mouseEvent (handle, start + juce::Point<float> (dx, 0.0f), start, 1,
                                               guitest::leftButton(), true));
    };

    handle.mouseDown (guitest::mouseEvent (handle, start, start, 1, guitest::leftButton()));
    // Drag distances are taken from the mouse-down point, so 10 pixels right leaves the column as
    // it is and the document unmodified.
    dragTo (10.0f);
    EXPECT_TRUE (doc->shrinkModCtrl);
    EXPECT_FALSE (doc->modified);

    dragTo (11.0f);
    EXPECT_FALSE (doc->shrinkModCtrl);
    EXPECT_EQ (panel.pianoRoll->getX(), 385);
    EXPECT_TRUE (doc->modified);

    dragTo (-10.0f);
    EXPECT_FALSE (doc->shrinkModCtrl);
    dragTo (-11.0f);
    EXPECT_TRUE (doc->shrinkModCtrl);
    // The change reaches every panel, not only the one whose handle was dragged.
    EXPECT_EQ (panels()[3]->pianoRoll->getX(), 135);
}

TEST_F (PatternViewFixture, HeaderHandleDoubleClickSwitchesTheColumnWithoutAnUndoStep)
{
    auto& handle = *panels()[0]->headerHandle;

    handle.mouseDoubleClick (guitest::mouseAt (handle, 2, 10));
    EXPECT_TRUE (doc->shrinkModCtrl);
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);

    // Nothing is on the undo stack, so undo leaves the column narrow.
    doc->actionManager.undo();
    EXPECT_TRUE (doc->shrinkModCtrl);

    handle.mouseDoubleClick (guitest::mouseAt (handle, 2, 10));
    EXPECT_FALSE (doc->shrinkModCtrl);
}

TEST_F (PatternViewFixture, TheInsertionMarkerStartsHiddenAndEmpty)
{
    auto& marker = view->getInsertIndicator();

    // Before any drag the marker is hidden, zero high, parented to the view and opaque.
    EXPECT_FALSE (marker.isVisible());
    EXPECT_EQ (marker.getHeight(), 0);
    EXPECT_EQ (marker.getParentComponent(), view.get());
    EXPECT_TRUE (marker.isOpaque());
}
