#include "mainwindow/PluginEditor.h"

#include "engine/PluginProcessor.h"

TempelloPluginAudioProcessorEditor::TempelloPluginAudioProcessorEditor (TempelloPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p)
{
    setSize (juce::jmax (1, (int) pluginProcessor.document.mainWindowWidth),
             juce::jmax (1, (int) pluginProcessor.document.mainWindowHeight));
    setResizable (true, true);
}

TempelloPluginAudioProcessorEditor::~TempelloPluginAudioProcessorEditor() = default;

juce::AudioProcessorEditor* TempelloPluginAudioProcessorEditor::create (TempelloPluginAudioProcessor& processor)
{
    return new TempelloPluginAudioProcessorEditor (processor);
}

void TempelloPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawText ("Pulsewright", getLocalBounds(), juce::Justification::centred);
}

void TempelloPluginAudioProcessorEditor::resized()
{
    pluginProcessor.document.mainWindowWidth = getWidth();
    pluginProcessor.document.mainWindowHeight = getHeight();
}
