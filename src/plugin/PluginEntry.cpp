// The processor-creation entry point that every plug-in wrapper calls, once per
// instance a host loads; the wrapper owns what it returns. The user interface is
// installed first: the processor builds its document at once.

#include "engine/PluginProcessor.h"
#include "mainwindow/MainWindowDocumentUi.h"
#include "mainwindow/PluginEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    MainWindowDocumentUi::install();
    TempelloPluginAudioProcessor::installEditorFactory (&TempelloPluginAudioProcessorEditor::create);

    return new TempelloPluginAudioProcessor();
}
