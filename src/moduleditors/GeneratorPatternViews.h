#pragma once

// The three small views of a generator panel: the arpeggio grid, the duration
// strip and the division weights. Each writes straight into its generator's
// members on the message thread; nobody is notified and no undo step is made,
// because the generator is only read when the panel's "Put Sequence" runs.

#include <JuceHeader.h>

#include <memory>
#include <vector>

class DefaultTimingGenerator;
class ArpegioPattern;
class DurationPattern;

//==============================================================================
// The arpeggio grid: 16 rows (row 0 lowest) by 16 columns. Above it a white
// marker sets the figure's length; left of it a column names each row's note,
// and the mouse wheel over that column moves the generator's base note.
class ArpegioPatternView : public juce::Component
{
public:
    explicit ArpegioPatternView (DefaultTimingGenerator& generator);
    ~ArpegioPatternView() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Edits the cell under the event: a press toggles it (Edit) or unlights it
    // (Erase); a drag lights (Edit) or unlights (Erase) each cell it enters.
    void applyAtMousePosition (const juce::MouseEvent& e, bool isDrag);

    // The right-button menu: its one item "Clear" unlights every cell and keeps the length.
    juce::PopupMenu createContextMenu();

    // The cell under a point, in grid rows (row 0 at the bottom) and columns; a
    // point outside the grid gives a row or column outside the grid.
    struct Cell
    {
        int row = -1;
        int column = -1;
    };

    Cell cellAt (juce::Point<float> position) const;
    float columnWidth() const;
    float rowHeight() const;
    // Right edge of the length marker, in pixels.
    float markerRight() const;

    int numColumns() const;
    int numRows() const;

    // Cell colours, the unlit one and those of cells beyond the figure's length.
    static constexpr juce::uint32 litColour = 0xFF008000;
    static constexpr juce::uint32 unlitColour = 0xFF001900;
    static constexpr juce::uint32 labelColour = 0xFF000E00;
    static constexpr juce::uint32 labelTextColour = 0xFFA4A4A4;
    static juce::Colour cellColour (bool lit, bool beyondLength);

    DefaultTimingGenerator& generator;
    ArpegioPattern& arpeggioPattern;
    int lastRow = -1;
    int lastColumn = -1;
    const int lengthStripHeight = 8;
    const int labelColumnWidth = 25;
    int lengthDragStart = -1;
    bool draggingLength = false;
    std::unique_ptr<juce::MouseCursor> editCursor;
    std::unique_ptr<juce::MouseCursor> eraseCursor;
    bool editMode = true;        // true: Edit, false: Erase

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpegioPatternView)
};

//==============================================================================
// The generator's 16 note lengths as bars: a note as long as its value in bright
// green, a rest (a negative value) in dark green.
class DurationPatternView : public juce::Component
{
public:
    explicit DurationPatternView (DurationPattern& pattern);
    ~DurationPatternView() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    DurationPattern& durationPattern;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DurationPatternView)
};

//==============================================================================
// Eight vertical bars, the weights (0..1) of the step divisions 0 to 7. Dragging
// a bar up by the view's height raises its weight by 1; a double click sets it to 0.
class RadiationComp : public juce::Component
{
public:
    explicit RadiationComp (std::vector<double>& weights);
    ~RadiationComp() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // The bar under an x position; right of the last bar it is the last bar.
    int barAt (float x) const;

    // Green brightened more for each higher division.
    static juce::Colour barColour (int index);
    static constexpr juce::uint32 slotColour = 0xFF001900;

    std::vector<double>& weights;
    int dragIndex = -1;
    double dragStartValue = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadiationComp)
};
