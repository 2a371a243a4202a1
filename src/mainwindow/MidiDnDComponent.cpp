/*
 * Draws a handle that lets the user drag the document's audible notes out as a MIDI file. Each
 * press collects the notes, builds the file's bytes and writes them into the private folder. Each
 * following drag passes that file's path to startExternalDrag, which by default starts the
 * platform's file drag and tells dragWatch when it starts and ends.
 */
#include "mainwindow/MidiDnDComponent.h"

#include "mainwindow/MidiDragOut.h"

MidiDnDComponent::MidiDnDComponent (TempelloDocument& document)
    : doc (document),
      folder (mididragout::defaultFolder())
{
    startExternalDrag = [this] (const juce::StringArray& files)
    {
        // Keeps the end callback harmless if the component is deleted before the platform's drag
        // finishes.
        const juce::Component::SafePointer<MidiDnDComponent> safe (this);

        // Refused while a drag is still on: every move of the held button asks again.
        if (juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, this, [safe]
            {
                if (safe != nullptr)
                    safe->dragWatch.dragEnded();
            }))
            dragWatch.dragStarted (*this);
    };
}

MidiDnDComponent::~MidiDnDComponent() = default;

void MidiDnDComponent::mouseDown (const juce::MouseEvent&)
{
    const auto bytes = mididragout::buildFile (mididragout::collectNotes (doc));
    juce::String why;
    midiFile = mididragout::writePrivately (folder, mididragout::fileName, bytes, &why);

    // A failed write leaves juce::File(), which stops mouseDrag from offering anything.
    if (midiFile == juce::File())
        DBG ("MIDI drag-out: no file written: " << why);
}

void MidiDnDComponent::mouseDrag (const juce::MouseEvent&)
{
    if (midiFile != juce::File() && startExternalDrag)
        startExternalDrag ({ midiFile.getFullPathName() });
}

void MidiDnDComponent::mouseUp (const juce::MouseEvent&)
{
}

void MidiDnDComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Keeps the outline one pixel inside the shorter side: for a 24x20 handle, d = 19 and the
    // centre is (12, 10).
    const auto d = juce::jmin (width, height) - 1.0f;
    const auto cx = width / 2.0f;
    const auto cy = height / 2.0f;

    g.setColour (juce::Colour (0xffffffff));
    g.drawEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d, 1.0f);
    g.drawEllipse (cx - d / 4.0f, cy - d / 4.0f, d / 2.0f, d / 2.0f, 1.0f);
    g.drawHorizontalLine ((int) cy, cx - d / 2.0f, cx + d / 2.0f);
    g.drawVerticalLine ((int) cx, cy - d / 2.0f, cy + d / 2.0f);
}
