#pragma once

#include <JuceHeader.h>

// Icon outlines of the upper bar and the pattern bar, drawn on a 24 x 24 grid
// and kept in the framework's serialised path format, which is what the icon
// buttons take. Each block is built on first use and lives until exit.
namespace BarIcons
{
    // Upper bar
    const juce::MemoryBlock& bypassIconSVG();          // a crossed-out wave
    const juce::MemoryBlock& infoIconSVG();            // an "i" in a ring
    const juce::MemoryBlock& importIconSVG();          // an arrow into a tray

    // Pattern bar
    const juce::MemoryBlock& separateByPitchIconSVG(); // one bar splitting into three rows
    const juce::MemoryBlock& chordIconSVG();           // three stacked note heads on a stem
    const juce::MemoryBlock& autoScrollXIconSVG();     // a double-headed horizontal arrow
    const juce::MemoryBlock& pointerIconSVG();         // a mouse pointer
    const juce::MemoryBlock& penIconSVG();             // a pencil
    const juce::MemoryBlock& eraseIconSVG();           // an eraser
}
