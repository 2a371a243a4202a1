#include "mainwindow/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "mainwindow/TempelloMainComponent.h"

TempelloPluginAudioProcessorEditor::TempelloPluginAudioProcessorEditor (TempelloPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p)
{
    editorRoot = std::make_unique<TempelloMainComponent> (pluginProcessor.document);
    addAndMakeVisible (*editorRoot);

    setSize (pluginProcessor.document.mainWindowWidth, pluginProcessor.document.mainWindowHeight);

    // Resizable by the host, with the framework's corner resizer; no limits.
    setResizable (true, true);
}

TempelloPluginAudioProcessorEditor::~TempelloPluginAudioProcessorEditor()
{
    editorRoot.reset();
}

juce::AudioProcessorEditor* TempelloPluginAudioProcessorEditor::create (TempelloPluginAudioProcessor& processor)
{
    return new TempelloPluginAudioProcessorEditor (processor);
}

void TempelloPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void TempelloPluginAudioProcessorEditor::resized()
{
    // The size travels with the document; resizing alone does not make it modified.
    pluginProcessor.document.mainWindowWidth = getWidth();
    pluginProcessor.document.mainWindowHeight = getHeight();

    if (editorRoot != nullptr)
        editorRoot->setBounds (getLocalBounds());
}
