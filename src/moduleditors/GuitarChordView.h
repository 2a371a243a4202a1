#pragma once

#include <JuceHeader.h>

#include "moduleditors/ChordAudition.h"
#include "moduleditors/ChordViewBase.h"
#include "moduleditors/GuitarChordDatabase.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/SmallButtons.h"
#include "widgets/TempelloDefaultLaF.h"

#include <vector>

class TempelloDocument;

// The guitar voicing chooser: a root, one of the chord types the guitar chord
// database holds for it, and one of its voicings ("1" to "5"). Every choice
// sounds the voicing on the target track while the button is held.
class GuitarChordView : public ChordView
{
    // Chord-type names as long as "sus2sus4" do not fit a seventh of the view in
    // the default caption font: the buttons draw with this look, which shrinks a
    // caption only as far as it must. Declared first, so it outlives the buttons.
    class CaptionLook : public TempelloDefaultLaF
    {
    public:
        void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    CaptionLook captionLook;

public:
    explicit GuitarChordView (TempelloDocument& document);
    ~GuitarChordView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const Chord* getCurrentChord() const override   { return &currentChord; }
    int getMinHeight() const override               { return 2 * margin + 376; }

    // Brings the chord type (changed 0: after a root change), the voicing number
    // and the enabled voicing cells back in line with the chosen root (changed 0)
    // or chord type (changed 1). Other values do nothing.
    void solveInconsistentParameter (int changed);

    // The voicings of a root and chord type, or null when the database has none.
    static const std::vector<GuitarChord>* findVoicings (const juce::String& root, const juce::String& suffix);

    // Whether the root has the chord type.
    static bool hasChordType (const juce::String& root, const juce::String& suffix);

    // Filled from the embedded database by the first chooser ever built and
    // shared by all later ones; never changed afterwards. A database that does
    // not read leaves them empty, and the chooser then offers no chord types.
    static GuitarChordTable chordlist;
    static std::vector<juce::String> suffixlist;

    // Set once the embedded database has been read (successfully or not), so
    // that it is read once per process.
    static bool databaseLoaded;

    GuitarChord currentChord;

    juce::OwnedArray<TextButtonWithMouseState> rootButtons;
    juce::OwnedArray<TextButtonWithMouseState> suffixButtons;

    juce::Label rootLabel { "Root", "Root" };
    juce::Label chordTypeLabel { "Chord Type", "Chord Type" };
    juce::Label positionLabel { "Position", "Position" };

    ContiguousTextRadioButton positionButtons { 5, 1, { "1", "2", "3", "4", "5" }, 0, 0, 0.0f, false };

    int margin = 2;
    TempelloDocument& document;

    juce::String currentRoot { "C" };
    juce::String currentSuffix { "M" };
    int currentPosition = 0;

private:
    static void loadDatabaseOnce();

    TextButtonWithMouseState* addChoiceButton (juce::OwnedArray<TextButtonWithMouseState>& group,
                                               const juce::String& text, int radioGroup,
                                               std::function<void()> choose);

    int voicingCount() const;
    void takeVoicing();

    void chooseRoot (const juce::String& root);
    void chooseSuffix (const juce::String& suffix);
    void choosePosition (int position);

    // The chosen voicing sounds on the target track; only then does the owner hear of it.
    void auditionChoice();

    ChordAudition audition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarChordView)
};
