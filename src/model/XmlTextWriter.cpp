/*
 * Writes XML text straight to an output stream, spelled the way the framework's writer spells it:
 * a header, elements indented by two spaces per level, attributes wrapped once a line grows long,
 * and special characters turned into references. Bytes gather in `buffer` and go out in flush().
 * For a file stream, BackgroundWrites writes one buffer on its own thread while the other fills,
 * and the two are swapped in hand(). Open elements sit in `open`, indexed by `depth`. A caller
 * calls startElement, then its attributes, then text or children, then endElement, and finally
 * finish() at depth 0. `position` counts every byte put, which is how attribute line lengths are
 * measured.
 */
#include "model/XmlTextWriter.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
    // 64 KiB, used when the bytes are written on the calling thread.
    constexpr size_t xmlWriterBufferSize = 1 << 16;
    // 1 MiB for each of the two buffers of a file stream, so that the threads wait on each other
    // rarely.
    constexpr size_t backgroundBufferSize = 1 << 20;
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

            // NUL is never safe, so the scanning loops in writeEscaped and escapedLength stop at
            // the string's terminator.
            safe[0] = false;
        }

        bool safe[128] {};
    };

    const SafeCharacters safeCharacters;

    bool isSafe (juce::uint8 c) noexcept
    {
        // Bytes of 128 and above, which means every byte of a multi-byte UTF-8 sequence, are never
        // safe. Such characters therefore go through the decoder and come out as numeric
        // references.
        return c < 128 && safeCharacters.safe[c];
    }
}

//==============================================================================
//==============================================================================
// A file's bytes go to the system on a thread of their own while the next ones
// are spelled: handing a large document's text over takes the system about a
// third as long as spelling it. One buffer is written while the other fills.
struct XmlTextWriter::BackgroundWrites
{
    // The thread starts inside the initializer list; because it is declared last, every member it
    // touches already exists.
    BackgroundWrites (juce::OutputStream& destinationToUse, size_t bufferSize)
        : destination (destinationToUse),
          chunk (bufferSize),
          thread ([this] { run(); })
    {
    }

    ~BackgroundWrites()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // run() checks `pending` before `stopping`, so a chunk handed over before destruction
            // is still written before the thread ends.
            stopping = true;
        }

        ready.notify_one();
        thread.join();
    }

    // Takes the filled buffer, giving back the one written before, once that has
    // been written.
    void hand (std::vector<char>& filled, size_t numBytes)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Waits for the previous chunk to finish. The swap then gives the caller back the buffer
        // the thread has just written, so the caller can fill it again without allocating.
        done.wait (lock, [this] { return ! pending; });
        filled.swap (chunk);
        chunkBytes = numBytes;
        pending = true;
        ready.notify_one();
    }

    void waitUntilWritten()
    {
        std::unique_lock<std::mutex> lock (mutex);
        done.wait (lock, [this] { return ! pending; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            ready.wait (lock, [this] { return pending || stopping; });

            if (pending)
            {
                // The lock is released during the slow write, so hand() blocks only if the caller
                // fills its next buffer before this write ends.
                lock.unlock();
                destination.write (chunk.data(), chunkBytes);
                lock.lock();
                pending = false;
                done.notify_all();
                continue;
            }

            // Reached only when `stopping` is set and nothing is pending.
            return;
        }
    }

    juce::OutputStream& destination;
    std::vector<char> chunk;
    size_t chunkBytes = 0;
    bool pending = false, stopping = false;
    std::mutex mutex;
    std::condition_variable ready, done;
    std::thread thread;     // last: it runs as soon as it is made
};

XmlTextWriter::XmlTextWriter (juce::OutputStream& destination)
    : out (destination),
      buffer (xmlWriterBufferSize)
{
    // Only a file is worth a thread; a memory stream takes the bytes at once. Its
    // buffers are larger, so that the threads meet seldom.
    if (dynamic_cast<juce::FileOutputStream*> (&destination) != nullptr)
    {
        try
        {
            // Either step may throw. If the resize succeeds but the thread cannot be made, the
            // larger buffer is simply used on this thread.
            buffer.resize (backgroundBufferSize);
            background = std::make_unique<BackgroundWrites> (destination, backgroundBufferSize);
        }
        catch (...)
        {
            // No thread to be had: the bytes go on this one.
        }
    }

    // The header goes first, through the same buffer as every other byte.
    put (xmlHeader, std::strlen (xmlHeader));
}

XmlTextWriter::~XmlTextWriter()
{
    // Writes out what is still buffered but adds no final line end; only finish() adds that.
    flush();

    // Waits for the last bytes handed over.
    background.reset();
}

//==============================================================================
void XmlTextWriter::startElement (juce::StringRef tag)
{
    // The tag is copied because the StringRef's text need not outlive this call.
    startElementBytes (tag.text.getAddress(), std::strlen (tag.text.getAddress()), true);
}

void XmlTextWriter::startElementBytes (const char* tag, size_t tagBytes, bool copyTag)
{
    auto indentation = 0;

    if (depth > 0)
    {
        auto& parent = open[depth - 1];
        // The parent's start tag gets its '>' only now, when it turns out to have content.
        closeStartTag (parent);

        // After text no line break is added, so the text's content stays untouched. Otherwise the
        // child goes two spaces deeper than its parent: a parent at 4 puts its child at 6.
        if (parent.lastWasText)
            indentation = 0;
        else
            writeNewLineAndSpaces (indentation = parent.indentation + 2);
    }

    put ('<');
    put (tag, tagBytes);

    // Entries are reused from one element to the next at the same depth; the vector only ever
    // grows.
    if (depth == open.size())
        open.emplace_back();

    auto& element = open[depth++];
    element.owned = copyTag;
    element.tagBytes = tagBytes;

    // Without a copy only the pointer is kept, so the caller must keep the tag alive until
    // endElement.
    if (copyTag)
        element.ownedTag.assign (tag, tagBytes);
    else
        element.tag = tag;

    element.indentation = indentation;
    element.lineLength = 0;
    element.startTagOpen = true;
    element.lastWasText = false;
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
    intAttribute (name.text.getAddress(), std::strlen (name.text.getAddress()), value);
}

void XmlTextWriter::attribute (juce::StringRef name, double value)
{
    doubleAttribute (name.text.getAddress(), std::strlen (name.text.getAddress()), value);
}

void XmlTextWriter::intAttribute (const char* name, size_t nameBytes, int value)
{
    // 16 characters hold any int, since the longest one, sign included, takes 11.
    char digits[16];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value);
    rawAttribute (name, nameBytes, digits, (size_t) (result.ptr - digits));
}

void XmlTextWriter::doubleAttribute (const char* name, size_t nameBytes, double value)
{
    char text[xmlnumbers::maxDoubleChars];

    // Infinities and NaN get no spelling here and fall back to the framework's text, which is
    // escaped like any string.
    if (const auto length = xmlnumbers::spellDouble (value, text); length > 0)
        rawAttribute (name, nameBytes, text, length);
    else
        attribute (juce::StringRef (juce::CharPointer_UTF8 (name)), juce::var (value).toString());
}

void XmlTextWriter::rawAttribute (const char* name, size_t nameBytes, const char* value, size_t valueBytes)
{
    jassert (depth > 0);
    auto& element = open[depth - 1];
    jassert (element.startTagOpen);

    // The wrap happens before an attribute only once the line has already passed
    // attributeWrapLength, so the attribute that crosses the limit stays on that line.
    if (element.lineLength > attributeWrapLength)
        wrapAttributes (element);

    // ' name="value"' in one piece.
    const auto total = nameBytes + valueBytes + 4;

    // Flushing first leaves the whole piece contiguous in the buffer.
    if (total > buffer.size() - used)
        flush();

    // A piece larger than the whole buffer goes through the byte-by-byte path instead.
    if (total > buffer.size())
    {
        const auto start = beginAttribute (juce::StringRef (juce::CharPointer_UTF8 (name)));
        put (value, valueBytes);
        endAttribute (start);
        return;
    }

    auto* p = buffer.data() + used;
    *p++ = ' ';
    std::memcpy (p, name, nameBytes);
    p += nameBytes;
    *p++ = '=';
    *p++ = '"';
    std::memcpy (p, value, valueBytes);
    p += valueBytes;
    *p = '"';

    // The bytes were copied by hand, so the counters that put() would keep are updated here.
    used += total;
    position += (juce::int64) total;
    element.lineLength += (int) total;
}

juce::int64 XmlTextWriter::beginAttribute (juce::StringRef name)
{
    jassert (depth > 0);
    auto& element = open[depth - 1];
    jassert (element.startTagOpen);

    if (element.lineLength > attributeWrapLength)
        wrapAttributes (element);

    // `position` is taken before the leading space, so endAttribute measures the attribute from
    // the space to its closing quote.
    const auto start = position;
    put (' ');
    put (name.text.getAddress(), std::strlen (name.text.getAddress()));
    put ("=\"", 2);
    return start;
}

void XmlTextWriter::wrapAttributes (OpenElement& element)
{
    writeNewLineAndSpaces (attributeIndentation (element));
    element.lineLength = 0;
}

int XmlTextWriter::attributeIndentation (const OpenElement& element) noexcept
{
    // Wrapped attributes line up under the first one: the tag's width in characters.
    const auto* tag = element.owned ? element.ownedTag.data() : element.tag;
    int tagCharacters = 0;

    // Only UTF-8 lead bytes are counted (not 10xxxxxx continuations). For indentation 4 and tag
    // "note" this gives 9 spaces; with the attribute's own leading space, the name starts at
    // column 10, as the first attribute does.
    for (size_t i = 0; i < element.tagBytes; ++i)
        if (((juce::uint8) tag[i] & 0xc0) != 0x80)
            ++tagCharacters;

    return element.indentation + tagCharacters + 1;
}

void XmlTextWriter::endAttribute (juce::int64 start)
{
    put ('"');
    // The length is taken from `position`, so it also covers escaped characters and any bytes that
    // passed through a flush.
    open[depth - 1].lineLength += (int) (position - start);
}

void XmlTextWriter::text (const juce::String& content)
{
    auto& element = open[depth - 1];
    closeStartTag (element);
    // In text, line ends are written raw; attribute values have them turned into references
    // instead.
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
    jassert (depth > 0);
    auto& element = open[depth - 1];

    // An element that got neither attributes' content nor children closes itself as "<tag .../>".
    if (element.startTagOpen)
    {
        put ("/>", 2);
    }
    else
    {
        if (! element.lastWasText)
            writeNewLineAndSpaces (element.indentation);

        put ("</", 2);
        put (element.owned ? element.ownedTag.data() : element.tag, element.tagBytes);
        put ('>');
    }

    --depth;

    // Once a child ends, the parent's next child or its end tag goes on a new line, even if text
    // came before.
    if (depth > 0)
        open[depth - 1].lastWasText = false;
}

void XmlTextWriter::finish()
{
    // All elements must be closed. finish() ends the last line, hands over the rest, and waits
    // until the background thread has written it.
    jassert (depth == 0);
    writeNewLine();
    flush();

    if (background != nullptr)
        background->waitUntilWritten();
}

//==============================================================================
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
        // Decodes one whole UTF-8 character, so a multi-byte character becomes a single reference.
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
                // The character's code point in decimal, so a tab is written as "&#9;".
                const auto result = std::to_chars (digits, digits + sizeof (digits), (int) character);
                put ("&#", 2);
                put (digits, (size_t) (result.ptr - digits));
                put (';');
                break;
            }
        }
    }
}

// Counts exactly the bytes writeEscaped would put for the same content and flag, case by case; the
// two must be changed together.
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
                // "&#" and ";" make the 3, plus the digits: a tab (9) counts 4.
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

void XmlTextWriter::writeNewLineAndSpaces (int count)
{
    static const char lineStart[] = "\r\n                                                                "
                                    "                                                                ";
    // The count leaves out the NUL and the leading "\r\n".
    constexpr int mostSpaces = (int) sizeof (lineStart) - 3;

    if (count > mostSpaces)
    {
        writeNewLine();
        writeSpaces (count);
        return;
    }

    // Copied whole (a fixed size, done inline) where there is room, then cut.
    if (sizeof (lineStart) <= buffer.size() - used)
    {
        std::memcpy (buffer.data() + used, lineStart, sizeof (lineStart));
        used += (size_t) count + 2;
        position += count + 2;
        return;
    }

    put (lineStart, (size_t) count + 2);
}

void XmlTextWriter::writeSpaces (int count)
{
    static const char spaces[] = "                                                                ";
    constexpr int available = (int) sizeof (spaces) - 1;

    // Writes the spaces in blocks of at most `available`, for indentation deeper than the
    // line-start literal holds.
    for (; count > 0; count -= available)
        put (spaces, (size_t) std::min (count, available));
}

void XmlTextWriter::putThroughFlush (const char* bytes, size_t numBytes)
{
    // Emptying the buffer first keeps the bytes in order. `position` is advanced once for all of
    // them, whichever way they go out.
    flush();
    position += (juce::int64) numBytes;

    if (numBytes > buffer.size())
    {
        if (background == nullptr)
        {
            out.write (bytes, numBytes);
            return;
        }

        // The destination is the other thread's: the bytes go through the buffers.
        while (numBytes > buffer.size())
        {
            // The stream belongs to the thread here, so the bytes go through in whole-buffer
            // blocks. The remainder, at most one buffer, stays behind in `buffer`.
            std::memcpy (buffer.data(), bytes, buffer.size());
            used = buffer.size();
            flush();
            bytes += buffer.size();
            numBytes -= buffer.size();
        }
    }

    std::memcpy (buffer.data(), bytes, numBytes);
    used = numBytes;
}

void XmlTextWriter::flush()
{
    if (used > 0)
    {
        if (background != nullptr)
            background->hand (buffer, used);
        else
            out.write (buffer.data(), used);
    }

    // After hand() the buffer is the one swapped back, so the caller always fills from its start.
    used = 0;
}
