#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The upper bar's handle for dragging the current material out as a MIDI file.
// Only its place and tooltip exist so far; the drag itself is not built yet.
class MidiDnDComponent : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    explicit MidiDnDComponent (TempelloDocument& document) : doc (document) {}
    ~MidiDnDComponent() override = default;

    TempelloDocument& doc;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDnDComponent)
};
