#pragma once

#include <JuceHeader.h>

#include <memory>

#include "model/DocumentInterfaces.h"
#include "moduleditors/GeneratorPatternViews.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/SmallButtons.h"

class TempelloDocument;
class DefaultTimingGenerator;

// The control panel of one pattern generator: the arpeggio grid with its
// Edit/Erase tools and preset arrows, the duration strip with its preset arrows,
// the division weights, "Octave Unison", and "Put Sequence" with the options
// that say where and how much a put writes. The panel edits only the generator;
// the writing is the generator's own put callback. Its owner sizes it.
class GeneratorComponent : public juce::Component,
                           public DocInfoUpdateListener
{
public:
    // With listen set the panel repaints on the document's notifications, so
    // that the grid's note names follow the target track.
    GeneratorComponent (TempelloDocument& document, DefaultTimingGenerator& generator, bool listen);
    ~GeneratorComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void onDocInfoUpdate (UpdateCategory category) override;

    // The index a preset arrow moves to: one back (direction -1) or on (+1),
    // wrapping over a list of `count` presets.
    static int stepPresetIndex (int index, int count, int direction);

    void showArpeggioPreset (int direction);
    void showDurationPreset (int direction);

    // The options of the put button's triangle, built afresh for every click.
    juce::PopupMenu createOptionsMenu();

    // The beat counts offered under "Duration" besides "Full beats".
    static const int beatChoices[14];

    //==========================================================================
    juce::Label arpeggioLabel { "Arpeggio Pattern", "Arpeggio Pattern" };
    juce::Label durationLabel { "Duration Pattern", "Duration Pattern" };
    juce::Label divisionLabel { "Step division probability", "Step division probability" };
    std::unique_ptr<TextButtonWithMenu> putButton;
    juce::ToggleButton octaveUnisonButton { "Octave Unison" };
    RadiationComp divisionView;
    DefaultTimingGenerator& generator;
    std::unique_ptr<ArpegioPatternView> arpeggioView;
    std::unique_ptr<DurationPatternView> durationView;
    int arpeggioPresetIndex = 0;
    int durationPresetIndex = 0;
    juce::TextButton previousArpeggioButton { "<" };
    juce::TextButton nextArpeggioButton { ">" };
    juce::TextButton previousDurationButton { "<" };
    juce::TextButton nextDurationButton { ">" };
    std::unique_ptr<ContiguousSVGRadioButton> editToolButtons;
    TempelloDocument& document;

private:
    const juce::Component::SafePointer<GeneratorComponent> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorComponent)
};

// The floating "Arpeggiator" window. Its close button only hides it, so the
// panel inside is found as it was when the window is shown again.
class GeneratorWindow : public juce::DocumentWindow
{
public:
    GeneratorWindow (const juce::String& title, juce::Colour background, DefaultTimingGenerator& generator);
    ~GeneratorWindow() override;

    void closeButtonPressed() override;

    DefaultTimingGenerator* const generator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorWindow)
};
