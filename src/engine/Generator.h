#pragma once

// Pattern generators: turn an arpeggio grid, a duration pattern and a set of
// division weights into the notes of one grid step. The note list the grid rows
// map onto, and the writing of the result into a track, come from whoever owns
// the generator through its callbacks; the generator itself never calls them.
// Everything here runs on the message thread.

#include <JuceHeader.h>

#include <functional>
#include <vector>

// One step's worth of generated notes.
struct GeneratedStep
{
    int substepDiv = 0;           // the drawn division 0..7; 0 means nothing sounds at this step
    bool ssDivMethod = true;      // sub-notes divide the note's length
    std::vector<int> notes;       // MIDI notes of the step, ascending (duplicates kept)
    bool octaveUnison = false;    // the generator's octave-unison flag at the time of the call
    double lengthSteps = 0.0;     // note length in grid steps
};

// Which rows of the note list sound in each column. cells[column][row]; any
// non-zero cell is on, row 0 maps to the lowest notes.
class ArpegioPattern
{
public:
    static constexpr int numColumns = 16;
    static constexpr int numRows = 16;

    ArpegioPattern();
    virtual ~ArpegioPattern() = default;

    ArpegioPattern (const ArpegioPattern&) = default;
    ArpegioPattern& operator= (const ArpegioPattern&) = default;
    ArpegioPattern (ArpegioPattern&&) = default;
    ArpegioPattern& operator= (ArpegioPattern&&) = default;

    std::vector<std::vector<int>> cells;
    int length = numColumns;      // columns used before the figure repeats, 1..16
};

// The length, in grid steps, of the notes of each of 16 steps; a value of 0 or
// less means the step stays silent.
class DurationPattern
{
public:
    static constexpr int numSteps = 16;

    DurationPattern();
    virtual ~DurationPattern() = default;

    DurationPattern (const DurationPattern&) = default;
    DurationPattern& operator= (const DurationPattern&) = default;
    DurationPattern (DurationPattern&&) = default;
    DurationPattern& operator= (DurationPattern&&) = default;

    std::vector<double> durations;
};

class TimingPatternGenerator
{
public:
    TimingPatternGenerator() = default;
    virtual ~TimingPatternGenerator() = default;

    // The notes of one step of the track being filled. Changes nothing in the generator.
    virtual GeneratedStep generate (int step, const std::vector<int>& notes) const = 0;

    std::function<int()> getBaseNote;               // base note the note list is built around
    std::function<std::vector<int>()> getNoteList;  // the list the arpeggio rows map onto
    std::function<void()> onPutSequence;            // writes a figure into the selected track

    int baseNote = 63;

    JUCE_DECLARE_NON_COPYABLE (TimingPatternGenerator)
};

class DefaultTimingGenerator : public TimingPatternGenerator
{
public:
    static constexpr int numDivisions = 8;
    static constexpr int numArpeggioPresets = 49;
    static constexpr int numDurationPresets = 10;

    DefaultTimingGenerator();
    ~DefaultTimingGenerator() override = default;

    GeneratedStep generate (int step, const std::vector<int>& notes) const override;

    // The division chosen by a uniform draw u in [0, 1): the smallest index whose
    // running weight sum exceeds u times the total, or -1 when no weight is positive.
    static int pickDivision (const std::vector<double>& weights, double u);

    std::vector<double> divisionWeights;
    ArpegioPattern arpeggio;
    DurationPattern duration;
    std::vector<ArpegioPattern> arpeggioPresets;
    std::vector<DurationPattern> durationPresets;

    bool octaveUnison = false;
    int insertPosition = 1;       // 1: from the track's start, 2: from the play position
    int insertBeats = -1;         // beats to fill; -1 fills the whole track
    bool clearBeforeInsertion = true;
    bool forwardPlayheadAfterInsertion = true;

private:
    void buildArpeggioPresets();
    void buildDurationPresets();

    JUCE_LEAK_DETECTOR (DefaultTimingGenerator)
};
