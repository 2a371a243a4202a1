#pragma once

#include <JuceHeader.h>

// The program's version, as the build names it.
juce::String getBuildVersionString();
