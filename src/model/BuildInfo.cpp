/*
 * Turns the build's version macro into a string.
 */
#include "model/BuildInfo.h"

juce::String getBuildVersionString()
{
    return juce::String (PULSEWRIGHT_VERSION_STRING);
}
