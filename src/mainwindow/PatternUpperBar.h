#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "model/DocumentInterfaces.h"
#include "widgets/ComboBoxWithValue.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/SVGButton.h"

class TempelloDocument;
class Pattern;
class Track;
class ActionGroup;

// The icon button that duplicates tracks: two overlapping boxes.
class DuplicateButton : public juce::TextButton
{
public:
    DuplicateButton();
    ~DuplicateButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
};

// The icon button that separates selected notes: a fork into two stacked boxes.
class SeparateButton : public juce::TextButton
{
public:
    SeparateButton();
    ~SeparateButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
};

// The bar between the pattern strip and the track list. It edits the selected
// pattern as a whole (length, adding, removing, duplicating and splitting
// tracks, each one undo step) and holds the piano roll's edit tool, the chord
// window button and the auto-scroll switch.
class PatternUpperBar : public juce::Component,
                        public DocInfoUpdateListener
{
public:
    explicit PatternUpperBar (TempelloDocument& document);
    ~PatternUpperBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void onDocInfoUpdate (UpdateCategory category) override;

    // The actions of the controls, one undo step each.
    void setPatternLength (int numBeats);
    void addTrack();
    void removeSelectedTracks();
    void duplicateSelectedTracks();
    void separateSelectedNotes();
    void separateByPitch();
    void showChordWindow();

    // The width of the track-header column for the narrow or wide setting.
    static constexpr int narrowHeaderWidth = 134;
    static constexpr int wideHeaderWidth = 384;

    TempelloDocument& document;
    std::unique_ptr<IntegerValueComboBox> lengthBox;
    std::unique_ptr<juce::TextButton> addButton;
    std::unique_ptr<juce::TextButton> removeButton;
    DuplicateButton duplicateButton;
    SeparateButton separateButton;
    SVGButton separateByPitchButton;
    ContiguousSVGRadioButton editToolButtons;
    SVGButton chordButton;
    SVGButton autoScrollButton;

private:
    void showSelectedPatternLength();

    // Runs an edit of the selected pattern's track list under the track lock,
    // then marks the document modified, announces the new list and pushes the
    // edit's actions as one step (also when there are none).
    void editTrackList (const std::function<void (Pattern&, std::vector<std::shared_ptr<Track>>&, ActionGroup&)>& edit);

    // Whether the document may take copies of the selected tracks (or, with
    // onePerPitch, an empty copy per pitch but one); tells the user when not.
    bool mayAddCopiesOfSelectedTracks (bool onePerPitch, const juce::String& refusal);

    const juce::Component::SafePointer<PatternUpperBar> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternUpperBar)
};
