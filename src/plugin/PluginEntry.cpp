// The processor-creation entry point that every plug-in wrapper calls, once per
// instance a host loads; the wrapper owns what it returns.

#include "engine/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TempelloPluginAudioProcessor();
}
