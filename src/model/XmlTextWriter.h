#pragma once

#include <JuceHeader.h>

#include "model/XmlNumbers.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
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

    // Passes on what is still buffered; the destination then holds the text. A
    // file's bytes are written on a thread of the writer's own, which nothing else
    // may write the file with until the writer has gone.
    ~XmlTextWriter();

    // Opens an element inside the one open (the root when none is).
    void startElement (juce::StringRef tag);
    // The same for a tag that stays where it is until the element ends (a literal).
    template <size_t N>
    void startElement (const char (&tag)[N])                { startElementBytes (tag, N - 1, false); }

    // The element's tag and attributes, leaving it open for its children.
    void startElement (const juce::XmlElement& element);

    // Attributes of the element just opened, before any of its children. Numbers
    // are spelled as the framework's element spells them.
    void attribute (juce::StringRef name, const juce::String& value);
    void attribute (juce::StringRef name, int value);
    void attribute (juce::StringRef name, double value);

    // The same for names known when compiling, as a note's are: the writing of
    // notes is most of the time a save takes.
    template <size_t N>
    void attribute (const char (&name)[N], int value)
    {
        char digits[16];
        const auto* end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
        numberAttribute<N - 1> (name, digits, (size_t) (end - digits));
    }

    template <size_t N>
    void attribute (const char (&name)[N], double value)
    {
        char text[xmlnumbers::maxDoubleChars];

        if (const auto length = xmlnumbers::spellDouble (value, text); length > 0)
            numberAttribute<N - 1> (name, text, length);
        else
            attribute (juce::StringRef (name), juce::var (value).toString());
    }

    template <size_t N>
    void attribute (const char (&name)[N], const juce::String& value)   { attribute (juce::StringRef (name), value); }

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
        const char* tag = nullptr;  // a literal's bytes, or ownedTag's when owned
        size_t tagBytes = 0;
        std::string ownedTag;       // short tags stay inside the string, unallocated
        bool owned = false;
        int indentation = 0;
        int lineLength = 0;         // bytes of attributes on the tag's current line
        bool startTagOpen = true;   // no ">" yet: no children so far
        bool lastWasText = false;
    };

    void startElementBytes (const char* tag, size_t tagBytes, bool copyTag);
    static int attributeIndentation (const OpenElement& element) noexcept;
    // Starts a new line of attributes, lined up under the first.
    void wrapAttributes (OpenElement& element);
    void closeStartTag (OpenElement& element);
    juce::int64 beginAttribute (juce::StringRef name);
    void endAttribute (juce::int64 start);
    void intAttribute (const char* name, size_t nameBytes, int value);
    void doubleAttribute (const char* name, size_t nameBytes, double value);
    // An attribute whose value needs no escaping (a number).
    void rawAttribute (const char* name, size_t nameBytes, const char* value, size_t valueBytes);

    // The same, in one piece where the line need not wrap and the buffer has room.
    // The value's whole array is copied (a fixed size, which the compiler inlines)
    // and the end set by its length.
    template <size_t NameBytes, size_t ValueCapacity>
    void numberAttribute (const char* name, const char (&value)[ValueCapacity], size_t valueBytes)
    {
        auto& element = open[depth - 1];
        constexpr size_t mostBytes = NameBytes + ValueCapacity + 4;

        if (element.lineLength > attributeWrapLength)
            wrapAttributes (element);

        if (mostBytes > buffer.size() - used)
        {
            rawAttribute (name, NameBytes, value, valueBytes);
            return;
        }

        auto* p = buffer.data() + used;
        *p++ = ' ';
        std::memcpy (p, name, NameBytes);
        p += NameBytes;
        *p++ = '=';
        *p++ = '"';
        std::memcpy (p, value, ValueCapacity);
        p[valueBytes] = '"';

        const auto total = NameBytes + valueBytes + 4;
        used += total;
        position += (juce::int64) total;
        element.lineLength += (int) total;
    }

    void writeEscaped (const juce::String& content, bool escapeLineEnds);
    void writeNewLine();
    void writeSpaces (int count);
    // A line end and the indentation of the next line, in one piece.
    void writeNewLineAndSpaces (int count);
    void put (char c)
    {
        if (used == buffer.size())
            flush();

        buffer[used++] = c;
        ++position;
    }

    void put (const char* bytes, size_t numBytes)
    {
        if (numBytes > buffer.size() - used)
        {
            putThroughFlush (bytes, numBytes);
            return;
        }

        std::memcpy (buffer.data() + used, bytes, numBytes);
        used += numBytes;
        position += (juce::int64) numBytes;
    }

    void putThroughFlush (const char* bytes, size_t numBytes);
    void flush();

    struct BackgroundWrites;

    juce::OutputStream& out;
    std::unique_ptr<BackgroundWrites> background;     // for a file
    // Elements open now are the first `depth`; the rest are kept for their
    // strings' storage, so that opening an element allocates nothing.
    std::vector<OpenElement> open;
    size_t depth = 0;
    std::vector<char> buffer;
    size_t used = 0;
    juce::int64 position = 0;       // bytes written so far
};
