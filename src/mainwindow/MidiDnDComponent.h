#pragma once

#include <JuceHeader.h>

#include "mainwindow/ExternalDragWatch.h"

#include <functional>

class TempelloDocument;

// The upper bar's handle for dragging what is audible out as a MIDI file (onto
// a host's track, or the desktop). Pressing it writes the file, dragging from
// it hands the file to the platform's drag and drop. It changes nothing in the
// document.
class MidiDnDComponent : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    explicit MidiDnDComponent (TempelloDocument& document);
    ~MidiDnDComponent() override;

    // Writes the file anew on every press, whatever the button.
    void mouseDown (const juce::MouseEvent& e) override;
    // Offers the file the last press wrote; nothing when that press could not write it.
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    TempelloDocument& doc;
    // What the last press wrote; no file before the first press and after one
    // that failed, so that a drag never offers an old or missing file.
    juce::File midiFile;
    // Where the file goes: a private folder of the user's (tests choose their own).
    juce::File folder;
    // Starts the platform's drag of the files (tests watch it instead).
    std::function<void (const juce::StringArray& files)> startExternalDrag;
    // Sees that the release ending a drag started here reaches the program.
    ExternalDragWatch dragWatch;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDnDComponent)
};
