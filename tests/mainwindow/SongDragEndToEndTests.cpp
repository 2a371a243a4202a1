// A pattern tile dragged into the song the way a user does it: presses, moves
// and the release delivered to a real window on the (virtual) display, the
// framework's drag-and-drop carrying the tile from the strip into the timeline.

#include "MainWindowTestSupport.h"

#include "editors/PatternStripEdits.h"
#include "editors/PatternThumbnail.h"
#include "editors/SongStructureView.h"
#include "model/Song.h"

using namespace mainwindowtest;

namespace
{
    // Delivers mouse events to a window's peer, at points of its content.
    class WindowMouse
    {
    public:
        explicit WindowMouse (juce::Component& contentIn) : content (contentIn) {}

        void moveTo (juce::Point<int> at, bool buttonHeld)
        {
            send (at, buttonHeld ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys());
        }

        void press (juce::Point<int> at)   { send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); }
        void release (juce::Point<int> at) { send (at, {}); }

        // A drag from one point to another in small steps, as a hand moves.
        void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12)
        {
            moveTo (from, false);
            press (from);

            for (int i = 1; i <= steps; ++i)
                moveTo (from + (to - from) * i / steps, true);

            release (to);
        }

    private:
        void send (juce::Point<int> at, juce::ModifierKeys mods)
        {
            auto* peer = content.getPeer();
            ASSERT_NE (peer, nullptr);

            const auto inPeer = peer->getComponent().getLocalPoint (&content, at).toFloat();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
            guitest::pumpMessages (5);
        }

        juce::Component& content;
    };

    juce::String songText (const TempelloDocument& doc)
    {
        juce::String text;
        for (auto& e : doc.song->entries)
            text << e.pattern->name << (e.selected ? "* " : " ");
        return text.trimEnd();
    }
}

TEST (SongDragAndDrop, ATileDraggedThroughARealWindowLandsInTheSongWhereItIsDropped)
{
    GUI_TEST_REQUIRES_DISPLAY();

    TempelloDocument doc (true);
    patternstrip::appendNewPattern (doc);
    doc.selectPattern (doc.patterns.front());
    doc.patternMode = false;

    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.song->entries.push_back ({ doc.patterns[0], "first", false, 0.0 });
        doc.song->entries.push_back ({ doc.patterns[0], "second", false, 0.0 });
        doc.song->reconstruct();
    }

    doc.actionManager.clear();
    auto root = makeRoot (doc);
    guitest::TestWindow window (*root);
    ASSERT_TRUE (root->songView->isVisible());

    auto& timeline = *root->songView->structureView;
    auto* tile = root->patternStrip->thumbnails.at (1);
    ASSERT_EQ (tile->pattern, doc.patterns[1]);

    // The blocks lie at x 10..90 and 90..170 of the timeline: a drop right of the
    // middle of the first block lands between the two.
    const auto from = root->getLocalPoint (tile, tile->getLocalBounds().getCentre());
    const auto to = root->getLocalPoint (&timeline, juce::Point<int> (70, 40));

    WindowMouse mouse (*root);
    mouse.drag (from, to);

    EXPECT_EQ (songText (doc), "Pattern1 Pattern2* Pattern1");
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_EQ (doc.selectedPattern, doc.patterns.front()) << "neither the drag nor the drop selects the tile's pattern";
    EXPECT_FALSE (timeline.insertIndicator.isVisible());
    EXPECT_EQ (timeline.insertIndex, -1);

    // Dropped back onto the strip, a tile adds nothing.
    mouse.drag (from, root->getLocalPoint (root->patternStrip.get(), juce::Point<int> (300, 20)));
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_EQ (doc.selectedPattern, doc.patterns.front());

    // A click, which starts a drag too, selects the tile's pattern and adds nothing.
    mouse.drag (from, from, 0);
    EXPECT_EQ (doc.selectedPattern, doc.patterns[1]);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);

    guitest::pumpMessages (200);      // the drag image fades out
}
