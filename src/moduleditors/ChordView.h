#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

#include "moduleditors/ChordAudition.h"
#include "moduleditors/ChordViewBase.h"
#include "widgets/SmallButtons.h"

class TempelloDocument;
class GeneratorComponent;
class Pattern;
class Track;

// The content of the floating "Chord" window. On the left a chord chooser (the
// chord builder or the guitar voicings) with Listen, the step buttons and "Put
// chord", which writes the chord into the target track at the play position; on
// the right the generator panel of the document's chord-panel generator, whose
// grid rows come from the chosen chord. It gives itself its size; the window
// follows it.
class ChordInputView : public juce::Component
{
public:
    explicit ChordInputView (TempelloDocument& document);
    ~ChordInputView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The chooser box's items.
    enum ChooserKind { defaultChooser = 1, guitarChooser = 2 };

    // Replaces the chooser by a new one of that kind (its choices start afresh)
    // and sizes the panel for it; any other id does nothing.
    void switchChooser (int chooserId);

    // The current chord's notes, in the chord's order.
    std::vector<int> getChordNotes() const;

    // The chord-panel generator's rows for a chord: the chord in the middle rows,
    // repeated an octave span lower below and higher above. Empty without notes.
    static std::vector<int> rowNotesForChord (const std::vector<int>& chordNotes);

    // The chord's middle note (index n / 2), or 0 without notes.
    static int rootNoteForChord (const std::vector<int>& chordNotes);

    // The step buttons: the play position moves one step of the target track
    // back or on, wrapping around the track.
    void jumpSteps (int delta);

    void pressPutChord();
    void releasePutChord();

    //==========================================================================
    std::unique_ptr<ChordView> chordView;
    juce::ComboBox chooserBox;
    TextButtonWithMouseState listenButton { "Listen", "Listen" };
    juce::TextButton previousStepButton { "<", "Previous step" };
    juce::TextButton nextStepButton { ">", "Next step" };
    TextButtonWithMouseState putChordButton { "Put chord", "Put chord" };
    TempelloDocument& document;
    std::unique_ptr<GeneratorComponent> generatorPanel;
    const int leftWidth = 300;
    const int rightWidth = 220;
    // The play position (beats) at the last press of "Put chord" made while the
    // transport ran.
    double pressPosition = 0.0;

    // The hold of "Put chord" under way: pressed while the transport ran, with
    // the target track of that moment. Only such a press is written on release,
    // and only into that very track.
    struct Hold
    {
        bool active = false;
        juce::String patternUuid;
        juce::String trackUuid;
    };

    Hold hold;

    static constexpr int putChordTicks = 120;       // a chord entered step by step
    static constexpr double maxHoldBeats = 128.0;

private:
    // The selected pattern and its target track, or nulls.
    std::pair<std::shared_ptr<Pattern>, std::shared_ptr<Track>> findTarget() const;

    // Writes the notes at the step as one undo step and tells the track's listeners.
    void writeChord (Pattern& pattern, Track& track, int step, int durationTicks);

    void updateSizeForChooser();

    // Listen and "Put chord" sound the chord on the target track while held; a
    // hold whose release never comes (the window closes, the panel goes) still
    // ends its notes.
    ChordAudition audition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordInputView)
};
