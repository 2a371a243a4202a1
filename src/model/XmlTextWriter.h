#pragma once

#include <JuceHeader.h>

#include <vector>

// Writes an element tree as text, element by element, without the tree having to
// exist: saving the largest documents built their whole tree only to write it.
// The text is byte for byte what the framework's writer makes of the same tree
// with its default text format (the header, CR LF line ends, children indented
// by two spaces, attributes wrapped once a line of them passes 60 bytes, every
// character outside its small safe set written as a reference). Elements that
// are cheap to build as trees can be written whole with writeElement().
class XmlTextWriter
{
public:
    explicit XmlTextWriter (juce::OutputStream& destination);

    // Passes on what is still buffered; the destination then holds the text.
    ~XmlTextWriter();

    // Opens an element inside the one open (the root when none is).
    void startElement (juce::StringRef tag);

    // The element's tag and attributes, leaving it open for its children.
    void startElement (const juce::XmlElement& element);

    // Attributes of the element just opened, before any of its children. Numbers
    // are spelled as the framework's element spells them.
    void attribute (juce::StringRef name, const juce::String& value);
    void attribute (juce::StringRef name, int value);
    void attribute (juce::StringRef name, double value);

    // A run of text inside the open element.
    void text (const juce::String& content);

    // A whole element and everything inside it, as a child of the open one.
    void writeElement (const juce::XmlElement& element);

    void endElement();

    // The line end after the root. Call once the root is closed.
    void finish();

    // The bytes the content takes once escaped as attribute() (escapeLineEnds) or
    // text() writes it, without writing it.
    static juce::int64 escapedLength (const juce::String& content, bool escapeLineEnds);

    // The layout the writer gives every element, for those who reckon with it.
    static constexpr int attributeWrapLength = 60;
    static constexpr int indentationPerLevel = 2;

    XmlTextWriter (const XmlTextWriter&) = delete;
    XmlTextWriter& operator= (const XmlTextWriter&) = delete;

private:
    struct OpenElement
    {
        juce::String tag;
        int indentation = 0;
        int attributeIndentation = 0;
        int lineLength = 0;         // bytes of attributes on the tag's current line
        bool startTagOpen = true;   // no ">" yet: no children so far
        bool lastWasText = false;
    };

    void beginChild();
    void closeStartTag (OpenElement& element);
    juce::int64 beginAttribute (juce::StringRef name);
    void endAttribute (juce::int64 start);
    void writeEscaped (const juce::String& content, bool escapeLineEnds);
    void writeNewLine();
    void writeSpaces (int count);
    void put (char c);
    void put (const char* bytes, size_t numBytes);
    void flush();

    juce::OutputStream& out;
    std::vector<OpenElement> open;
    std::vector<char> buffer;
    size_t used = 0;
    juce::int64 position = 0;       // bytes written so far
};
