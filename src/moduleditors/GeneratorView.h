#pragma once

#include <JuceHeader.h>

#include "model/DocumentInterfaces.h"

class TempelloDocument;
class DefaultTimingGenerator;

// The pattern-generator panel for one of the document's generators. Its owner
// sizes it.
class GeneratorComponent : public juce::Component,
                           public DocInfoUpdateListener
{
public:
    // With listen set the panel follows the document's notifications.
    GeneratorComponent (TempelloDocument& document, DefaultTimingGenerator& generator, bool listen);
    ~GeneratorComponent() override;

    void paint (juce::Graphics& g) override;
    void onDocInfoUpdate (UpdateCategory category) override;

    TempelloDocument& document;
    DefaultTimingGenerator& generator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorComponent)
};

// A floating window holding a generator panel; its close button only hides it.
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
