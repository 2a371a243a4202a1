#pragma once

#include <JuceHeader.h>
#include <memory>

class TempelloPluginAudioProcessor;
class TempelloMainComponent;

// The window a host shows for the plug-in. It keeps its size in the document, so
// it opens again at the size the user last gave it, also in a reopened project;
// it cannot be made narrower than its bars.
class TempelloPluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TempelloPluginAudioProcessorEditor (TempelloPluginAudioProcessor& processor);
    ~TempelloPluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the plug-in's entry point installs as the processor's editor factory.
    static juce::AudioProcessorEditor* create (TempelloPluginAudioProcessor& processor);

    TempelloMainComponent& getEditorRoot() const noexcept     { return *editorRoot; }

    // The narrowest the editor can be made: its bars fit, nothing overlaps.
    static int minimumWidth();

private:
    std::unique_ptr<TempelloMainComponent> editorRoot;
    TempelloPluginAudioProcessor& pluginProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempelloPluginAudioProcessorEditor)
};
