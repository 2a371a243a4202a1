// Pictures of the pattern strip and the song view (scripts/pictures.sh): a strip
// of more patterns than fit, and a song of several entries with one selected, the
// play cursor inside it and a tile being dragged over it. Each checks what it
// painted.

#include "MainWindowTestSupport.h"

#include "editors/PatternStripEdits.h"
#include "editors/PatternThumbnail.h"
#include "editors/SongStructureView.h"
#include "editors/SongUpperBar.h"
#include "model/Song.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;

namespace
{
    // Patterns named as a user might, some longer than a tile, "Verse" selected.
    void nameManyPatterns (TempelloDocument& doc)
    {
        const char* names[] = { "Intro", "Verse", "Pre-chorus build", "Chorus", "Bridge", "Break",
                                "Verse 2", "Chorus 2", "Fill", "Outro", "Tag", "Spare" };

        while (doc.patterns.size() < std::size (names))
            patternstrip::appendNewPattern (doc);

        for (size_t i = 0; i < std::size (names); ++i)
            doc.patterns[i]->name = names[i];

        doc.patterns[3]->numBeats = 16;
        doc.patterns[4]->numBeats = 4;
        doc.selectPattern (doc.patterns[1]);
    }
}

TEST (Pictures, PatternStripWithMorePatternsThanFit)
{
    TempelloDocument doc (true);
    nameManyPatterns (doc);

    auto root = makeRoot (doc);
    auto& strip = *root->patternStrip;
    ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 54, 880, 50));
    ASSERT_EQ (strip.thumbnails.size(), 12u);

    strip.additionTile.mouseEnter (guitest::mouseAt (strip.additionTile, 5, 5));
    const auto image = guitest::render (strip, "pattern_strip_many_patterns");

    // Eleven tiles fill the 880 px; the twelfth and the "+" tile have no room.
    EXPECT_EQ (strip.thumbnails[10]->getBounds(), juce::Rectangle<int> (800, 0, 80, 48));
    EXPECT_EQ (strip.thumbnails[11]->getWidth(), 0);
    EXPECT_EQ (strip.additionTile.getWidth(), 0);

    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (120, 30), juce::Colour (0xFF454545), 3)) << "the selected tile";
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (120, 1), juce::Colour (gPatternSelBorder), 3));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (40, 30), juce::Colour (0xFF333333), 3));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (80, 30), juce::Colour (gCommonBG), 3)) << "between tiles";

    // Every name is drawn inside its tile; the long one ends in an ellipsis.
    for (int i = 0; i < 11; ++i)
        EXPECT_GT (guitest::countPixels (image, { i * 80 + 4, 12, 72, 24 }, juce::Colour (0xFFEEEEEE), 60), 8) << i;

    // With room, the "+" tile follows, hovered here.
    strip.setSize (1200, 50);
    EXPECT_EQ (strip.additionTile.getBounds(), juce::Rectangle<int> (960, 0, 80, 48));
    const auto wide = guitest::render (strip, "pattern_strip_with_addition_tile");
    EXPECT_EQ (guitest::countPixels (wide, { 960 + 29, 23, 22, 2 }, juce::Colour (0xFF4E4E4E), 2), 44);
}

TEST (Pictures, SongViewOfSeveralEntriesWithTheCursorAndATileBeingDropped)
{
    TempelloDocument doc (true);
    nameManyPatterns (doc);
    doc.patternMode = false;

    {
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        int n = 0;

        for (int index : { 0, 1, 3, 1, 3, 4, 5, 2, 3, 9 })
            doc.song->entries.push_back ({ doc.patterns[(size_t) index], "e" + juce::String (n++), false, 0.0 });

        doc.song->reconstruct();
    }

    doc.song->select ("e3");
    doc.songPixelsPerBeat = 8.0;
    doc.displayPpq.store (37.5);

    auto root = makeRoot (doc);
    auto& view = *root->songView;
    ASSERT_TRUE (view.isVisible());
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 500, 880, 100));

    auto& timeline = *view.structureView;
    timeline.resized();
    timeline.playCursor.timerCallback();

    // A tile over the boundary after the selected block.
    juce::DragAndDropTarget::SourceDetails over (doc.patterns[6]->uuid, nullptr, { 340, 40 });
    timeline.itemDragEnter (over);
    timeline.itemDragMove (over);

    const auto image = guitest::render (view, "song_view_several_entries");

    // Entries of 8, 8, 16, 8, 16, 4, 8, 8, 16 and 8 beats at 8 px per beat.
    EXPECT_DOUBLE_EQ (doc.song->totalLength, 100.0);
    EXPECT_EQ (timeline.insertIndex, 4);
    EXPECT_EQ (timeline.insertIndicator.getBounds().getCentreX(), 330);
    EXPECT_EQ (timeline.playCursor.getX(), 310);

    const auto laneTop = 32 + 20;
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (310, laneTop + 5), juce::Colours::white, 3)) << "the cursor";
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (300, laneTop + 3), juce::Colour (gCommonBGHighlighted), 3));
    EXPECT_GT (guitest::countPixels (image, { 266, laneTop, 1, 38 }, juce::Colours::white, 40), 30) << "selected frame";
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (850, laneTop + 20), juce::Colour (0xFF292929), 3)) << "the lane";
    EXPECT_GT (guitest::countPixels (image, { 20, 0, 30, 30 }, juce::Colours::white, 60), 10) << "the title";

    timeline.itemDragExit (over);
}
