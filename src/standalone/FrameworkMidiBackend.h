#pragma once

#include "engine/MidiDevices.h"

// The framework's MIDI devices (the ALSA sequencer on Linux). Without a
// sequencer the lists are empty and nothing opens.
MidiDeviceBackend& getFrameworkMidiBackend();
