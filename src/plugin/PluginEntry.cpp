// The processor-creation entry point that every plug-in wrapper calls, once per
// instance a host loads; the wrapper owns what it returns. The user interface is
// installed first: the processor builds its document at once.

#include "engine/PluginProcessor.h"
#include "mainwindow/MainWindowDocumentUi.h"
#include "mainwindow/PluginEditor.h"
#include "mainwindow/UpdateFetch.h"

namespace
{
    // When the host unloads the plug-in's library, no update fetch thread may
    // still be running its code. Closing an editor has cancelled its fetch; the
    // thread gets a moment to return before the library goes.
    struct UpdateFetchesEndBeforeUnload
    {
        ~UpdateFetchesEndBeforeUnload() { BackgroundFetch::cancelAllAndWait (1000); }
    } updateFetchesEndBeforeUnload;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    MainWindowDocumentUi::install();
    TempelloPluginAudioProcessor::installEditorFactory (&TempelloPluginAudioProcessorEditor::create);

    return new TempelloPluginAudioProcessor();
}
