#include "mainwindow/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "mainwindow/TempelloMainComponent.h"
#include "mainwindow/UpperBar.h"

TempelloPluginAudioProcessorEditor::TempelloPluginAudioProcessorEditor (TempelloPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p)
{
    editorRoot = std::make_unique<TempelloMainComponent> (pluginProcessor.document);
    addAndMakeVisible (*editorRoot);

    setSize (pluginProcessor.document.mainWindowWidth, pluginProcessor.document.mainWindowHeight);

    // Resizable by the host, with the framework's corner resizer, down to the
    // width at which the bars fit (a narrower size kept from before widens to
    // it); any height, as before (the framework asks for at least a pixel).
    setResizable (true, true);
    const juce::ComponentBoundsConstrainer unlimited;
    setResizeLimits (minimumWidth(), 1, unlimited.getMaximumWidth(), unlimited.getMaximumHeight());
}

int TempelloPluginAudioProcessorEditor::minimumWidth()
{
    // The upper bar is the widest of the bars.
    return UpperBar::minimumWidth (true, TempelloMainComponent::upperBarHeight);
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
