/*
 * Builds, lays out and wires the control panel of one DefaultTimingGenerator, plus the window that
 * holds it. The constructor connects each child so that it writes straight into the generator. The
 * tool buttons switch the grid between Edit and Erase. The arrows copy a stored preset into the
 * arpeggio or duration pattern. The toggle sets octaveUnison, and the put button calls the
 * generator's onPutSequence. resized stacks the parts from the top in a fixed order below a
 * full-width put strip. When listening, document notifications end in a repaint of the panel.
 */
#include "moduleditors/GeneratorView.h"

#include "engine/Generator.h"
#include "mainwindow/MessageThreadNotification.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "resources/BarIcons.h"
#include "widgets/Palette.h"

namespace
{
    // Both tool icons go through this, so they share the same three drawing values.
    ContiguousSVGRadioButton::SVGSet generatorToolIcon (const juce::MemoryBlock& block)
    {
        return { block.getData(), (int) block.getSize(), 0.6f, 3.0f, 2.0f };
    }

    // Layout sizes of the panel, from the top.
    constexpr int generatorPutHeight = 40;
    // The inset is taken from every side of what is left above the put button, so the content is
    // 10 pixels narrower than the panel.
    constexpr int generatorInset = 5;
    constexpr int generatorGap = 5;
    constexpr int generatorRowHeight = 20;
    constexpr int generatorArrowWidth = 22;
    constexpr int generatorToolsWidth = 44;
    constexpr int generatorGridHeight = 200;
    constexpr int generatorDurationHeight = 16;
    // All parts fit at full size only if the panel is at least 421 pixels tall: 40 for the put
    // button, 10 of inset, five gaps of 5, three rows of 20, 200, 16 and 50. Below that,
    // removeFromTop hands the lowest parts less height or none.
    constexpr int generatorWeightsHeight = 50;
}

// Each count becomes one "N beats" item, in this order. -1 is kept for "Full beats", so it must
// not appear here, or two items would be ticked together.
const int GeneratorComponent::beatChoices[14] = { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 64, 128 };

// The initializer list follows the declaration order in the header. The grid, duration strip and
// weights hold references into gen, so the generator must outlive the panel.
GeneratorComponent::GeneratorComponent (TempelloDocument& doc, DefaultTimingGenerator& gen, bool listen)
    : putButton (std::make_unique<TextButtonWithMenu> ("Put Sequence", "Put Sequence")),
      divisionView (gen.divisionWeights),
      generator (gen),
      arpeggioView (std::make_unique<ArpegioPatternView> (gen)),
      durationView (std::make_unique<DurationPatternView> (gen.duration)),
      editToolButtons (std::make_unique<ContiguousSVGRadioButton> (
          2, 1,
          std::vector<ContiguousSVGRadioButton::SVGSet> { generatorToolIcon (BarIcons::penIconSVG()),
                                                          generatorToolIcon (BarIcons::eraseIconSVG()) },
          0, 0, 4.0f, false,
          ContiguousSVGRadioButton::DrawProp { juce::Colour (0x00000000), juce::Colour (0xFF808080),
                                               juce::Colours::white, juce::Colours::white })),
      document (doc)
{
    // paint fills every pixel, which lets JUCE skip drawing whatever lies behind the panel.
    setOpaque (true);

    // Each of the 13 children is added once here and placed in resized, so a new child needs both
    // places.
    for (auto* child : std::initializer_list<juce::Component*> {
             &arpeggioLabel, &durationLabel, &divisionLabel, putButton.get(), &octaveUnisonButton, &divisionView,
             arpeggioView.get(), durationView.get(), &previousArpeggioButton, &nextArpeggioButton,
             &previousDurationButton, &nextDurationButton, editToolButtons.get() })
        addAndMakeVisible (child);

    editToolButtons->tooltipProvider = [] (int col, int) -> juce::String
    {
        switch (col)
        {
            case 0:  return "Edit";
            case 1:  return "Erase";
            default: return {};
        }
    };

    // Only a state of 1 on column 0 or column 1 changes the mode: column 0 sets Edit and column 1
    // sets Erase. Any other state leaves the mode as it was.
    editToolButtons->onStateChanged = [this] (int state, int col, int)
    {
        if (state != 1 || (col != 0 && col != 1))
            return;

        arpeggioView->editMode = col == 0;
    };

    previousArpeggioButton.onClick = [this] { showArpeggioPreset (-1); };
    nextArpeggioButton.onClick = [this] { showArpeggioPreset (1); };
    previousDurationButton.onClick = [this] { showDurationPreset (-1); };
    nextDurationButton.onClick = [this] { showDurationPreset (1); };

    // The toggle is set from the generator before its handler exists and without notification, so
    // nothing is written back during setup.
    octaveUnisonButton.setToggleState (generator.octaveUnison, juce::dontSendNotification);
    octaveUnisonButton.onClick = [this] { generator.octaveUnison = octaveUnisonButton.getToggleState(); };

    putButton->button.onClick = [this]
    {
        // With no callback set, the button does nothing.
        if (generator.onPutSequence != nullptr)
            generator.onPutSequence();
    };

    putButton->menuButton.onClick = [this]
    {
        // The menu is built on every click, so its ticks show the generator's values at that
        // moment.
        auto menu = createOptionsMenu();
        menu.setLookAndFeel (&getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
    };

    if (listen)
        document.addListener (this);
}

GeneratorComponent::~GeneratorComponent()
{
    // Also when it never registered: removing an absent listener does nothing.
    document.removeListener (this);
}

void GeneratorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));
}

void GeneratorComponent::resized()
{
    auto area = getLocalBounds();

    // The put strip is cut before the inset is applied, so it spans the full width with no margin.
    putButton->setBounds (area.removeFromBottom (generatorPutHeight));

    area.reduce (generatorInset, generatorInset);
    // A label takes at most half the content width. For example, a 300-pixel panel gives a content
    // width of 290 and a label 145 wide. The arrows and tools then take the right 88 pixels,
    // starting 207 pixels into the content.
    const auto halfWidth = area.getWidth() / 2;

    // A label on the left, the preset arrows (and, when given, the tools) at the right end.
    const auto headerRow = [&] (juce::Label& label, juce::TextButton& previous, juce::TextButton& next,
                                juce::Component* tools)
    {
        auto row = area.removeFromTop (generatorRowHeight);
        // The label is measured on the whole row before the arrows and tools are cut from its
        // right end.
        label.setBounds (row.withWidth (juce::jmin (halfWidth, row.getWidth())));
        next.setBounds (row.removeFromRight (generatorArrowWidth));
        previous.setBounds (row.removeFromRight (generatorArrowWidth));

        if (tools != nullptr)
            tools->setBounds (row.removeFromRight (generatorToolsWidth));
    };

    // Each section is a gap followed by its rows, taken from the top. Reordering these lines
    // reorders the parts on screen.
    area.removeFromTop (generatorGap);
    headerRow (arpeggioLabel, previousArpeggioButton, nextArpeggioButton, editToolButtons.get());
    arpeggioView->setBounds (area.removeFromTop (generatorGridHeight));

    area.removeFromTop (generatorGap);
    headerRow (durationLabel, previousDurationButton, nextDurationButton, nullptr);
    durationView->setBounds (area.removeFromTop (generatorDurationHeight));

    area.removeFromTop (generatorGap);
    divisionLabel.setBounds (area.removeFromTop (generatorRowHeight));

    area.removeFromTop (generatorGap);
    divisionView.setBounds (area.removeFromTop (generatorWeightsHeight));

    area.removeFromTop (generatorGap);
    octaveUnisonButton.setBounds (area.removeFromTop (generatorRowHeight));
}

void GeneratorComponent::onDocInfoUpdate (UpdateCategory category)
{
    // The rest of this method runs only when postUnlessOnMessageThread returns false. That helper
    // is given the panel's SafePointer, not this.
    if (postUnlessOnMessageThread (messageThreadSelf, category))
        return;

    const auto pattern = document.selectedPattern;

    // Every category leads to the same check: a repaint happens only when a pattern is selected
    // and its last selected track still exists.
    if (pattern != nullptr && pattern->getTrackByUuid (pattern->lastSelectedTrack) != nullptr)
        repaint();
}

//==============================================================================
int GeneratorComponent::stepPresetIndex (int index, int count, int direction)
{
    if (count <= 0)
        return 0;

    // Adding count keeps a step back from 0 at or above zero. With 5 presets, index 0 and
    // direction -1 give (5+0-1)%5 = 4, and index 4 and +1 give 0. Any direction that is not
    // negative steps forward.
    const auto next = (count + index + (direction < 0 ? -1 : 1)) % count;
    // Only a very negative index can leave next below zero. For example, index -10 with 3 presets
    // and -1 gives -8%3 = -2, which becomes 0.
    return next < 0 ? 0 : next;
}

void GeneratorComponent::showArpeggioPreset (int direction)
{
    const auto count = (int) generator.arpeggioPresets.size();
    if (count <= 0)
        return;

    // The index starts at 0, so with 3 presets the first ">" shows preset 1 and the first "<"
    // shows preset 2.
    arpeggioPresetIndex = stepPresetIndex (arpeggioPresetIndex, count, direction);

    const auto& preset = generator.arpeggioPresets[(size_t) arpeggioPresetIndex];
    // Only cells and length are copied, so the generator's base note and its other settings stay
    // as they are.
    generator.arpeggio.cells = preset.cells;
    generator.arpeggio.length = preset.length;
    arpeggioView->repaint();
}

void GeneratorComponent::showDurationPreset (int direction)
{
    const auto count = (int) generator.durationPresets.size();
    if (count <= 0)
        return;

    durationPresetIndex = stepPresetIndex (durationPresetIndex, count, direction);
    // The whole durations vector is replaced, taking on the preset's size as well as its values.
    generator.duration.durations = generator.durationPresets[(size_t) durationPresetIndex].durations;
    durationView->repaint();
}

juce::PopupMenu GeneratorComponent::createOptionsMenu()
{
    // The menu is shown asynchronously: its items must not outlive the panel.
    juce::Component::SafePointer<GeneratorComponent> panel (this);
    const auto onGenerator = [panel] (std::function<void (DefaultTimingGenerator&)> change)
    {
        // Each item calls change on the generator only if the panel still exists when the item is
        // picked.
        return [panel, change]
        {
            if (panel != nullptr)
                change (panel->generator);
        };
    };

    juce::PopupMenu menu;

    // The two insert positions act as a pair, ticked by equality. If insertPosition holds any
    // other value, neither item is ticked.
    menu.addItem ("Insert at pattern start", true, generator.insertPosition == 1,
                  onGenerator ([] (DefaultTimingGenerator& g) { g.insertPosition = 1; }));
    menu.addItem ("Insert at play head", true, generator.insertPosition == 2,
                  onGenerator ([] (DefaultTimingGenerator& g) { g.insertPosition = 2; }));
    menu.addSeparator();
    // The flip reads the generator's value when the item is picked, not the value shown when the
    // menu was built.
    menu.addItem ("Clear before insertion", true, generator.clearBeforeInsertion,
                  onGenerator ([] (DefaultTimingGenerator& g) { g.clearBeforeInsertion = ! g.clearBeforeInsertion; }));
    menu.addItem ("Forward playhead after insertion", true, generator.forwardPlayheadAfterInsertion,
                  onGenerator ([] (DefaultTimingGenerator& g)
                               { g.forwardPlayheadAfterInsertion = ! g.forwardPlayheadAfterInsertion; }));
    menu.addSeparator();
    menu.addSectionHeader ("Duration");
    menu.addItem ("Full beats", true, generator.insertBeats == -1,
                  onGenerator ([] (DefaultTimingGenerator& g) { g.insertBeats = -1; }));

    // beats is captured by value, so each item keeps its own count after the loop ends.
    for (auto beats : beatChoices)
        menu.addItem (juce::String (beats) + " beats", true, generator.insertBeats == beats,
                      onGenerator ([beats] (DefaultTimingGenerator& g) { g.insertBeats = beats; }));

    return menu;
}

//==============================================================================
GeneratorWindow::GeneratorWindow (const juce::String& title, juce::Colour background, DefaultTimingGenerator& gen)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false),
      generator (&gen)
{
}

GeneratorWindow::~GeneratorWindow()
{
    // Whether the content is deleted depends on how it was set, owned or not. Either way it is
    // detached before the window is torn down.
    clearContentComponent();
}

void GeneratorWindow::closeButtonPressed()
{
    setVisible (false);
}
