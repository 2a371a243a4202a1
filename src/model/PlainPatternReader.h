#pragma once

#include <JuceHeader.h>

#include "model/NoteEvent.h"

#include <memory>
#include <optional>
#include <vector>

// The fast way through the bulk of a document: a pattern element read straight from
// its text, in the form this program writes, without the framework's element tree
// of its notes (most of a document, and most of the time its parse took).
namespace documentfile
{
    // A pattern element as the pattern reader takes it: the element with everything
    // but the notes of its tracks (the first "Notes" of each track is left empty),
    // and those notes read from the text into their values, one list per track
    // element, in order.
    struct PatternWithNotes
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::vector<NoteElementValues>> notesOfTracks;
        bool notesReadFromText = false;     // otherwise the element holds them
    };

    // Reads one pattern element from text the document's markup check has passed.
    // The elements and values come out as the framework's parser makes them of the
    // same text; the text must hold nothing but what this program writes: names of
    // ASCII letters, digits and "_-:.", blanks of ASCII white space, references
    // only of the five named entities and decimal characters, no character data,
    // comments, CDATA sections or processing instructions. For any other text the
    // answer is nothing, and the caller has the framework parse it.
    std::optional<PatternWithNotes> readPlainPattern (const char* text, size_t numBytes);

    // An attribute value read as the framework's element reads it, from the bytes of
    // the value (references already replaced).
    int frameworkIntValue (const char* value, size_t numBytes);
    double frameworkDoubleValue (const char* value, size_t numBytes);
    bool frameworkBoolValue (const char* value, size_t numBytes);
}
