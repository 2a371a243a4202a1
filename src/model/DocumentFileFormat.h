#pragma once

#include <JuceHeader.h>
#include <memory>

// The pieces of the ".sng" format that the document reader and the open/save
// dialog's file test share.
namespace documentfile
{
    // The tag of a document root, and the older tag that is still read.
    inline const juce::String rootTag { "Pulsewright" };
    inline const juce::String legacyRootTag { "Tempello" };

    // The format version whose patterns and song are read.
    constexpr int currentVersion = 1;

    // Reads from the stream's position up to the next zero byte or the end.
    juce::MemoryBlock readUpToZeroByte (juce::InputStream& stream);

    // Whether the bytes are UTF-8 as the standard defines it: no broken or cut
    // sequences, no overlong forms (the framework decodes an overlong zero as the
    // end of the text while copying on to the real one), no surrogates.
    bool isWellFormedUtf8 (const void* data, size_t numBytes);

    // Parses document bytes (UTF-8, an optional byte-order mark) into an element
    // tree; null when they are not well-formed UTF-8 XML. Documents carrying a
    // DOCTYPE are refused: this program never writes one, and the parser would
    // otherwise expand the entities it declares without any bound.
    std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes);

    // Whether the element's tag, without any namespace prefix, names a document.
    // The comparison is exact, letter case included.
    bool hasDocumentRootName (const juce::XmlElement& element);
}
