#include "moduleditors/GeneratorView.h"

#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

GeneratorComponent::GeneratorComponent (TempelloDocument& doc, DefaultTimingGenerator& gen, bool listen)
    : document (doc), generator (gen)
{
    setOpaque (true);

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

void GeneratorComponent::onDocInfoUpdate (UpdateCategory)
{
}

//==============================================================================
GeneratorWindow::GeneratorWindow (const juce::String& title, juce::Colour background, DefaultTimingGenerator& gen)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false),
      generator (&gen)
{
}

GeneratorWindow::~GeneratorWindow()
{
    clearContentComponent();
}

void GeneratorWindow::closeButtonPressed()
{
    setVisible (false);
}
