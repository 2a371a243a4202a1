#pragma once

#include <JuceHeader.h>

#include <vector>

#include "editors/SongTimelineParts.h"
#include "model/DocumentInterfaces.h"
#include "model/Song.h"

class TempelloDocument;

// The song's arrangement lane: the entries as blocks one after the other along
// a beat axis, under a 20 px ruler strip. A click in the ruler moves playback
// there; a click on a block selects that entry and its pattern; dragging a
// block moves it; a pattern tile dropped on the lane becomes a new entry where
// it lands; the right button offers "Delete" and "Duplicate"; the wheel
// scrolls, and with Cmd zooms around the mouse. The song view's scroll bar
// scrolls it, and it sets that bar's range.
class SongStructureView : public juce::Component,
                          public juce::DragAndDropTarget,
                          public SongInfoUpdateListener,
                          public DocInfoUpdateListener,
                          public juce::ScrollBar::Listener
{
public:
    SongStructureView (TempelloDocument& document, juce::ScrollBar& scrollBar);
    ~SongStructureView() override;

    void songInfoUpdated() override;
    void onDocInfoUpdate (UpdateCategory category) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // Where a dragged block or tile would land for the point's x: sets
    // insertIndex and centres the marker on that boundary.
    void dragMove (juce::Point<int> point);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The menu of the right button: "Delete" and "Duplicate" with their keys.
    juce::PopupMenu createMenu();

    double pixelsPerBeat() const;
    double scrollStart() const;
    int originX() const;

    static constexpr const char* emptySongHint = "Drag and drop the patterns here to construct a song.";

    TempelloDocument& document;
    PatternInsertIndicator insertIndicator;
    int insertIndex = -1;
    juce::ScrollBar* scrollBar;
    TimeIndicatorInSong playCursor;

private:
    std::vector<double> entryLengths() const;
    void setScrollStart (double start);

    const juce::Component::SafePointer<SongStructureView> messageThreadSelf { this };
    int mouseDownY = 0;
    bool pressedWithLeftButton = false;
    bool pressedWithRightButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongStructureView)
};
