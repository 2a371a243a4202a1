#include "model/XmlTextWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
    constexpr size_t xmlWriterBufferSize = 1 << 16;
    constexpr const char* xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    // The characters the framework's writer leaves as they are; everything else,
    // every byte of a longer sequence included, becomes a reference.
    struct SafeCharacters
    {
        SafeCharacters()
        {
            for (int c = 0; c < 128; ++c)
                safe[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", c) != nullptr;

            safe[0] = false;
        }

        bool safe[128] {};
    };

    const SafeCharacters safeCharacters;

    bool isSafe (juce::uint8 c) noexcept
    {
        return c < 128 && safeCharacters.safe[c];
    }
}

XmlTextWriter::XmlTextWriter (juce::OutputStream& destination)
    : out (destination),
      buffer (xmlWriterBufferSize)
{
    put (xmlHeader, std::strlen (xmlHeader));
}

XmlTextWriter::~XmlTextWriter()
{
    flush();
}

//==============================================================================
void XmlTextWriter::startElement (juce::StringRef tag)
{
    beginChild();

    auto indentation = 0;

    if (! open.empty())
        indentation = open.back().lastWasText ? 0 : open.back().indentation + 2;

    writeSpaces (indentation);
    put ('<');
    const auto tagBytes = std::strlen (tag.text.getAddress());
    put (tag.text.getAddress(), tagBytes);

    OpenElement element;
    element.tag = juce::String (tag.text);
    element.indentation = indentation;
    element.attributeIndentation = indentation + element.tag.length() + 1;
    open.push_back (std::move (element));
}

void XmlTextWriter::startElement (const juce::XmlElement& element)
{
    jassert (! element.isTextElement());
    startElement (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        attribute (element.getAttributeName (i), element.getAttributeValue (i));
}

void XmlTextWriter::attribute (juce::StringRef name, const juce::String& value)
{
    const auto start = beginAttribute (name);
    writeEscaped (value, true);
    endAttribute (start);
}

void XmlTextWriter::attribute (juce::StringRef name, int value)
{
    // Whole numbers hold nothing that needs escaping.
    char digits[16];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value);
    const auto start = beginAttribute (name);
    put (digits, (size_t) (result.ptr - digits));
    endAttribute (start);
}

void XmlTextWriter::attribute (juce::StringRef name, double value)
{
    // The two values nearly every note holds, spelled once.
    static const juce::String zero = juce::var (0.0).toString();
    static const juce::String one = juce::var (1.0).toString();

    if (value == 0.0 && ! std::signbit (value))
        attribute (name, zero);
    else if (value == 1.0)
        attribute (name, one);
    else
        attribute (name, juce::var (value).toString());
}

juce::int64 XmlTextWriter::beginAttribute (juce::StringRef name)
{
    auto& element = open.back();
    jassert (element.startTagOpen);

    if (element.lineLength > attributeWrapLength)
    {
        writeNewLine();
        writeSpaces (element.attributeIndentation);
        element.lineLength = 0;
    }

    const auto start = position;
    put (' ');
    put (name.text.getAddress(), std::strlen (name.text.getAddress()));
    put ("=\"", 2);
    return start;
}

void XmlTextWriter::endAttribute (juce::int64 start)
{
    put ('"');
    open.back().lineLength += (int) (position - start);
}

void XmlTextWriter::text (const juce::String& content)
{
    auto& element = open.back();
    closeStartTag (element);
    writeEscaped (content, false);
    element.lastWasText = true;
}

void XmlTextWriter::writeElement (const juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        text (element.getText());
        return;
    }

    startElement (element);

    for (auto* child : element.getChildIterator())
        writeElement (*child);

    endElement();
}

void XmlTextWriter::endElement()
{
    jassert (! open.empty());
    auto& element = open.back();

    if (element.startTagOpen)
    {
        put ("/>", 2);
    }
    else
    {
        if (! element.lastWasText)
        {
            writeNewLine();
            writeSpaces (element.indentation);
        }

        put ("</", 2);
        put (element.tag.toRawUTF8(), element.tag.getNumBytesAsUTF8());
        put ('>');
    }

    open.pop_back();

    if (! open.empty())
        open.back().lastWasText = false;
}

void XmlTextWriter::finish()
{
    jassert (open.empty());
    writeNewLine();
    flush();
}

//==============================================================================
void XmlTextWriter::beginChild()
{
    if (open.empty())
        return;

    auto& parent = open.back();
    closeStartTag (parent);

    if (! parent.lastWasText)
        writeNewLine();
}

void XmlTextWriter::closeStartTag (OpenElement& element)
{
    if (element.startTagOpen)
    {
        put ('>');
        element.startTagOpen = false;
    }
}

void XmlTextWriter::writeEscaped (const juce::String& content, bool escapeLineEnds)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (content.toRawUTF8());

    for (;;)
    {
        // A run of characters written as they are.
        const auto* runStart = p;

        while (isSafe (*p))
            ++p;

        if (p > runStart)
            put (reinterpret_cast<const char*> (runStart), (size_t) (p - runStart));

        if (*p == 0)
            return;

        juce::CharPointer_UTF8 decoder (reinterpret_cast<const char*> (p));
        const auto character = (juce::uint32) decoder.getAndAdvance();
        p = reinterpret_cast<const juce::uint8*> (decoder.getAddress());

        switch (character)
        {
            case '&':   put ("&amp;", 5); break;
            case '"':   put ("&quot;", 6); break;
            case '>':   put ("&gt;", 4); break;
            case '<':   put ("&lt;", 4); break;

            case '\n':
            case '\r':
                if (! escapeLineEnds)
                {
                    put ((char) character);
                    break;
                }
                [[fallthrough]];

            default:
            {
                char digits[16];
                const auto result = std::to_chars (digits, digits + sizeof (digits), (int) character);
                put ("&#", 2);
                put (digits, (size_t) (result.ptr - digits));
                put (';');
                break;
            }
        }
    }
}

juce::int64 XmlTextWriter::escapedLength (const juce::String& content, bool escapeLineEnds)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (content.toRawUTF8());
    juce::int64 length = 0;

    for (;;)
    {
        while (isSafe (*p))
        {
            ++p;
            ++length;
        }

        if (*p == 0)
            return length;

        juce::CharPointer_UTF8 decoder (reinterpret_cast<const char*> (p));
        const auto character = (juce::uint32) decoder.getAndAdvance();
        p = reinterpret_cast<const juce::uint8*> (decoder.getAddress());

        switch (character)
        {
            case '&':   length += 5; break;
            case '"':   length += 6; break;
            case '>':
            case '<':   length += 4; break;

            case '\n':
            case '\r':
                if (! escapeLineEnds)
                {
                    length += 1;
                    break;
                }
                [[fallthrough]];

            default:
            {
                char digits[16];
                const auto result = std::to_chars (digits, digits + sizeof (digits), (int) character);
                length += 3 + (result.ptr - digits);
                break;
            }
        }
    }
}

void XmlTextWriter::writeNewLine()
{
    put ("\r\n", 2);
}

void XmlTextWriter::writeSpaces (int count)
{
    static const char spaces[] = "                                                                ";
    constexpr int available = (int) sizeof (spaces) - 1;

    for (; count > 0; count -= available)
        put (spaces, (size_t) std::min (count, available));
}

void XmlTextWriter::put (char c)
{
    if (used == buffer.size())
        flush();

    buffer[used++] = c;
    ++position;
}

void XmlTextWriter::put (const char* bytes, size_t numBytes)
{
    position += (juce::int64) numBytes;

    if (numBytes > buffer.size() - used)
    {
        flush();

        if (numBytes > buffer.size())
        {
            out.write (bytes, numBytes);
            return;
        }
    }

    std::memcpy (buffer.data() + used, bytes, numBytes);
    used += numBytes;
}

void XmlTextWriter::flush()
{
    if (used > 0)
        out.write (buffer.data(), used);

    used = 0;
}
