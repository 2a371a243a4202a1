#include "model/PlainPatternReader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
    // What each byte is to the plain form, looked up once per byte.
    struct PlainCharacterClasses
    {
        constexpr PlainCharacterClasses()
        {
            for (int c = 0; c < 256; ++c)
            {
                // The framework's name characters below 128 (its parser's table);
                // anything else in a name leaves the plain form.
                name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '_' || c == '-' || c == ':' || c == '.';
                // The framework's white space below 128.
                blank[c] = c == ' ' || (c >= '\t' && c <= '\r');
            }
        }

        bool name[256] {};
        bool blank[256] {};
    };

    constexpr PlainCharacterClasses plainCharacterClasses;

    bool isPlainNameChar (unsigned char c) noexcept     { return plainCharacterClasses.name[c]; }
    bool isPlainBlank (unsigned char c) noexcept        { return plainCharacterClasses.blank[c]; }

    struct TextSlice
    {
        const char* start = nullptr;
        size_t length = 0;

        bool is (const char* literal, size_t literalLength) const noexcept
        {
            return length == literalLength && std::memcmp (start, literal, length) == 0;
        }

        template <size_t N>
        bool is (const char (&literal)[N]) const noexcept    { return is (literal, N - 1); }

        // As the framework compares a tag with equalsIgnoreCase, for ASCII names.
        bool isIgnoringCase (const char* literal) const noexcept
        {
            const auto literalLength = std::strlen (literal);

            if (length != literalLength)
                return false;

            for (size_t i = 0; i < length; ++i)
            {
                auto a = (unsigned char) start[i], b = (unsigned char) literal[i];

                if (a >= 'A' && a <= 'Z') a = (unsigned char) (a + 32);
                if (b >= 'A' && b <= 'Z') b = (unsigned char) (b + 32);

                if (a != b)
                    return false;
            }

            return true;
        }

        juce::String toString() const
        {
            return juce::String::fromUTF8 (start, (int) length);
        }
    };

    // Reads the text of one pattern element, front to back. Every method returns
    // false as soon as the text leaves the plain form; what was built is then
    // dropped by the caller.
    class PlainPatternParser
    {
    public:
        PlainPatternParser (const char* text, size_t numBytes) : p (text), end (text + numBytes) {}

        std::optional<documentfile::PatternWithNotes> read()
        {
            documentfile::PatternWithNotes result;

            skipBlanks();
            bool selfClosing = false;
            result.element = readStartTag (selfClosing);

            if (result.element == nullptr)
                return {};

            if (! selfClosing)
            {
                std::vector<std::unique_ptr<juce::XmlElement>> tracks;

                const auto readTrack = [&]
                {
                    result.notesOfTracks.emplace_back();
                    auto track = readElement (&result.notesOfTracks.back());

                    if (track == nullptr)
                        return false;

                    tracks.push_back (std::move (track));
                    return true;
                };

                if (! readContent (readTrack))
                    return {};

                adoptChildren (*result.element, tracks);
            }

            skipBlanks();

            if (p != end)
                return {};

            result.notesReadFromText = true;
            return result;
        }

    private:
        void skipBlanks() noexcept
        {

            while (p < end && isPlainBlank ((unsigned char) *p))
                ++p;
        }

        bool readName (TextSlice& name) noexcept
        {
            name.start = p;

            while (p < end && isPlainNameChar ((unsigned char) *p))
                ++p;

            name.length = (size_t) (p - name.start);
            return name.length > 0;
        }

        // At "<" of a start tag: reads the name.
        bool startElement (TextSlice& name, bool& selfClosing) noexcept
        {
            selfClosing = false;

            if (p >= end || *p != '<')
                return false;

            ++p;
            return readName (name);
        }

        // The attributes of the start tag just named, up to its ">" or "/>"; each
        // with its value's references replaced.
        template <typename OnAttribute>
        bool readAttributes (bool& selfClosing, OnAttribute&& onAttribute)
        {
            for (;;)
            {
                skipBlanks();

                if (p >= end)
                    return false;

                if (*p == '>')
                {
                    ++p;
                    return true;
                }

                if (*p == '/')
                {
                    if (end - p < 2 || p[1] != '>')
                        return false;

                    p += 2;
                    selfClosing = true;
                    return true;
                }

                TextSlice name, value;

                if (! readName (name))
                    return false;

                skipBlanks();

                if (p >= end || *p != '=')
                    return false;

                ++p;
                skipBlanks();

                if (p >= end || (*p != '"' && *p != '\''))
                    return false;

                // Values are short: a byte at a time, looking out for references too.
                const auto quote = *p++;
                value.start = p;
                bool hasReferences = false;

                while (p < end && *p != quote)
                    hasReferences = (*p++ == '&') || hasReferences;

                if (p >= end)
                    return false;

                value.length = (size_t) (p - value.start);
                ++p;

                if (hasReferences)
                {
                    if (! decodeReferences (value))
                        return false;

                    value = { decoded.data(), decoded.size() };
                }

                if (! onAttribute (name, value))
                    return false;
            }
        }

        // The references this program writes: the five named entities and decimal
        // character numbers, replaced as the framework's parser replaces them.
        bool decodeReferences (TextSlice value)
        {
            decoded.clear();
            const auto* v = value.start;
            const auto* vEnd = value.start + value.length;

            while (v < vEnd)
            {
                const auto* amp = static_cast<const char*> (std::memchr (v, '&', (size_t) (vEnd - v)));
                decoded.append (v, (size_t) ((amp != nullptr ? amp : vEnd) - v));

                if (amp == nullptr)
                    break;

                const auto* semicolon = static_cast<const char*> (std::memchr (amp, ';', (size_t) (vEnd - amp)));

                if (semicolon == nullptr)
                    return false;

                const TextSlice reference { amp + 1, (size_t) (semicolon - amp - 1) };
                v = semicolon + 1;

                if (reference.is ("amp"))         decoded += '&';
                else if (reference.is ("quot"))   decoded += '"';
                else if (reference.is ("apos"))   decoded += '\'';
                else if (reference.is ("lt"))     decoded += '<';
                else if (reference.is ("gt"))     decoded += '>';
                else if (reference.length >= 2 && reference.length <= 8 && reference.start[0] == '#')
                {
                    juce::uint32 code = 0;

                    for (size_t i = 1; i < reference.length; ++i)
                    {
                        const auto c = reference.start[i];

                        if (c < '0' || c > '9')
                            return false;

                        code = code * 10 + (juce::uint32) (c - '0');
                    }

                    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                        return false;

                    char bytes[4];
                    const auto numBytes = juce::CharPointer_UTF8 (bytes).getBytesRequiredFor ((juce::juce_wchar) code);
                    juce::CharPointer_UTF8 writer (bytes);
                    writer.write ((juce::juce_wchar) code);
                    decoded.append (bytes, numBytes);
                }
                else
                {
                    return false;
                }
            }

            return true;
        }

        // After the ">" of a start tag: the children, each read by onChild (which is
        // at its "<"), up to and past the closing tag. Only blanks between them.
        template <typename OnChild>
        bool readContent (OnChild&& onChild)
        {
            for (;;)
            {
                skipBlanks();

                if (end - p < 2 || *p != '<')
                    return false;

                if (p[1] == '/')
                {
                    // The markup check has matched it with its start tag.
                    const auto* closing = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));

                    if (closing == nullptr)
                        return false;

                    p = closing + 1;
                    return true;
                }

                if (p[1] == '!' || p[1] == '?')
                    return false;

                if (! onChild())
                    return false;
            }
        }

        // The name of the element whose start tag is at p, without moving on.
        TextSlice peekName() const noexcept
        {
            TextSlice name { p + 1, 0 };

            while (name.start + name.length < end && isPlainNameChar ((unsigned char) name.start[name.length]))
                ++name.length;

            return name;
        }

        void setFirstAttribute (juce::XmlElement& element, TextSlice name, TextSlice value)
        {
            // The framework keeps every attribute and finds the first of a name;
            // the readers only ever look attributes up by name.
            const auto& identifier = identifierFor (name);

            if (! element.hasAttribute (identifier))
                element.setAttribute (identifier, value.toString());
        }

        // Names made once per pattern: a few dozen names make up every element
        // and attribute, and making one from text looks it up in the framework's
        // shared pool, under its lock.
        const juce::Identifier& identifierFor (TextSlice name)
        {
            const std::string_view key (name.start, name.length);
            auto found = identifiers.find (key);

            if (found == identifiers.end())
            {
                juce::Identifier identifier (name.toString());
                const std::string_view stored (identifier.getCharPointer().getAddress(), name.length);
                found = identifiers.emplace (stored, identifier).first;
            }

            return found->second;
        }

        std::unique_ptr<juce::XmlElement> makeElement (TextSlice name)
        {
            return std::make_unique<juce::XmlElement> (identifierFor (name));
        }

        // Children in order, without walking the list for each one.
        static void adoptChildren (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>>& children)
        {
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                parent.prependChildElement (it->release());

            children.clear();
        }

        // A whole element as the framework's parser builds it. Given `notes`, it is a
        // track: its first "Notes" child is made without children, and its notes are
        // read into the list instead.
        // At "<": the element with its name and attributes, without its children.
        std::unique_ptr<juce::XmlElement> readStartTag (bool& selfClosing)
        {
            TextSlice name;

            if (! startElement (name, selfClosing))
                return {};

            auto element = makeElement (name);

            if (! readAttributes (selfClosing, [&] (TextSlice attribute, TextSlice value)
                                  {
                                      setFirstAttribute (*element, attribute, value);
                                      return true;
                                  }))
                return {};

            return element;
        }

        std::unique_ptr<juce::XmlElement> readElement (std::vector<NoteElementValues>* notes)
        {
            bool selfClosing = false;
            auto element = readStartTag (selfClosing);

            if (element == nullptr || selfClosing)
                return element;

            std::vector<std::unique_ptr<juce::XmlElement>> children;
            bool notesMet = false;

            const auto readChild = [&]
            {
                std::unique_ptr<juce::XmlElement> child;

                if (notes != nullptr && ! notesMet && peekName().isIgnoringCase ("Notes"))
                {
                    notesMet = true;
                    child = readNotes (*notes);
                }
                else
                {
                    child = readElement (nullptr);
                }

                if (child == nullptr)
                    return false;

                children.push_back (std::move (child));
                return true;
            };

            if (! readContent (readChild))
                return {};

            adoptChildren (*element, children);
            return element;
        }

        // A track's notes element, made empty, with its children read as notes:
        // every child, whatever its name.
        std::unique_ptr<juce::XmlElement> readNotes (std::vector<NoteElementValues>& notes)
        {
            bool selfClosing = false;
            auto element = readStartTag (selfClosing);

            if (element == nullptr)
                return {};

            if (! selfClosing && ! readContent ([&] { notes.emplace_back(); return readNote (notes.back()); }))
                return {};

            return element;
        }

        bool readNote (NoteElementValues& values)
        {
            TextSlice name;
            bool selfClosing = false;

            if (! startElement (name, selfClosing))
                return false;

            const auto readInt = [] (TextSlice value, std::optional<int>& target)
            {
                if (! target.has_value())
                    target = documentfile::frameworkIntValue (value.start, value.length);
            };

            const auto readDouble = [] (TextSlice value, std::optional<double>& target)
            {
                if (! target.has_value())
                    target = documentfile::frameworkDoubleValue (value.start, value.length);
            };

            const auto readBool = [] (TextSlice value, std::optional<bool>& target)
            {
                if (! target.has_value())
                    target = documentfile::frameworkBoolValue (value.start, value.length);
            };

            const bool attributesRead = readAttributes (selfClosing, [&] (TextSlice attribute, TextSlice value)
            {
                if (attribute.is ("Index"))                 readInt (value, values.index);
                else if (attribute.is ("NoteNo"))           readInt (value, values.noteNo);
                else if (attribute.is ("DurationTick"))     readInt (value, values.durationTick);
                else if (attribute.is ("Velocity"))         readDouble (value, values.velocity);
                else if (attribute.is ("SubstepDiv"))       readInt (value, values.substepDiv);
                else if (attribute.is ("ssDivMethod"))      readInt (value, values.ssDivMethod);
                else if (attribute.is ("selected"))         readBool (value, values.selected);
                else if (attribute.is ("muted"))            readBool (value, values.muted);
                else if (attribute.is ("Probability"))      readDouble (value, values.probability);

                return true;
            });

            if (! attributesRead)
                return false;

            if (selfClosing)
                return true;

            // Every child is a sub-note, whatever its name; what lies below one is not read.
            return readContent ([&]
            {
                TextSlice subName;
                bool subSelfClosing = false;

                if (! startElement (subName, subSelfClosing))
                    return false;

                const auto index = values.numChildren++;

                const bool read = readAttributes (subSelfClosing, [&] (TextSlice attribute, TextSlice value)
                {
                    if (index < CoreNoteEvent::maxSubNotes && attribute.is ("DeltaVelRelAdditive"))
                        readDouble (value, values.subNoteDeltas[(size_t) index]);

                    return true;
                });

                return read && (subSelfClosing || skipContent());
            });
        }

        // Children not read, checked to be plain all the same.
        bool skipContent()
        {
            return readContent ([&]
            {
                TextSlice name;
                bool selfClosing = false;

                if (! startElement (name, selfClosing))
                    return false;

                const bool read = readAttributes (selfClosing, [] (TextSlice, TextSlice) { return true; });
                return read && (selfClosing || skipContent());
            });
        }

        const char* p;
        const char* const end;
        std::string decoded;
        // Keyed by the identifiers' own text, which the framework's pool keeps.
        std::unordered_map<std::string_view, juce::Identifier> identifiers;
    };

    // Copies a value into a terminated buffer for the framework's own conversions.
    template <typename Convert>
    auto convertTerminated (const char* value, size_t numBytes, Convert&& convert)
    {
        char local[64];

        if (numBytes < sizeof (local))
        {
            std::memcpy (local, value, numBytes);
            local[numBytes] = 0;
            return convert (juce::CharPointer_UTF8 (local));
        }

        const std::string copy (value, numBytes);
        return convert (juce::CharPointer_UTF8 (copy.c_str()));
    }
}

namespace documentfile
{
    std::optional<PatternWithNotes> readPlainPattern (const char* text, size_t numBytes)
    {
        return PlainPatternParser (text, numBytes).read();
    }

    int frameworkIntValue (const char* value, size_t numBytes)
    {
        // Up to nine digits with an optional minus: no overflow, the same number.
        const bool negative = numBytes > 0 && value[0] == '-';
        const auto digits = numBytes - (negative ? 1 : 0);

        if (digits > 0 && digits <= 9)
        {
            int result = 0;
            bool allDigits = true;

            for (size_t i = negative ? 1 : 0; i < numBytes && allDigits; ++i)
            {
                allDigits = value[i] >= '0' && value[i] <= '9';
                result = result * 10 + (value[i] - '0');
            }

            if (allDigits)
                return negative ? -result : result;
        }

        // The framework's strings read whole numbers with the C library's atoi.
        return convertTerminated (value, numBytes, [] (juce::CharPointer_UTF8 text)
        {
            return text.getIntValue32();
        });
    }

    double frameworkDoubleValue (const char* value, size_t numBytes)
    {
        // The form the writer spells numbers in: an optional minus, digits, and an
        // optional point with digits. The framework drops the leading zeros of the
        // whole part and keeps up to 18 digits after them (the fraction's zeros
        // count), then has the C library round them exactly, as from_chars does;
        // with no digit left it reads a positive zero.
        size_t i = value != nullptr && numBytes > 0 && value[0] == '-' ? 1 : 0;
        const auto firstDigit = i;
        int kept = 0;
        bool nonZeroSeen = false, pointSeen = false, plainForm = true;

        for (; i < numBytes && plainForm; ++i)
        {
            const auto c = value[i];

            if (c >= '0' && c <= '9')
            {
                nonZeroSeen = nonZeroSeen || c != '0' || pointSeen;

                if (nonZeroSeen)
                    ++kept;
            }
            else if (c == '.' && ! pointSeen && i > firstDigit && i + 1 < numBytes)
            {
                pointSeen = true;
            }
            else
            {
                plainForm = false;
            }
        }

        if (plainForm && numBytes > firstDigit && kept <= 17)
        {
            if (kept == 0)
                return 0.0;

            // Digits that make a whole number below 2^53 with at most 22 after the
            // point: that number and the power of ten are exact doubles, and one
            // division rounds their quotient exactly (what every exact reader gives).
            static constexpr double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
            std::uint64_t mantissa = 0;
            int fractionDigits = 0;
            bool inFraction = false;

            for (auto j = firstDigit; j < numBytes; ++j)
            {
                if (value[j] == '.')
                {
                    inFraction = true;
                    continue;
                }

                mantissa = mantissa * 10 + (std::uint64_t) (value[j] - '0');
                fractionDigits += inFraction ? 1 : 0;
            }

            if (mantissa < ((std::uint64_t) 1 << 53) && fractionDigits <= 22)
            {
                const auto magnitude = (double) mantissa / powersOfTen[fractionDigits];
                return firstDigit > 0 ? -magnitude : magnitude;
            }

            double result = 0.0;
            const auto parsed = std::from_chars (value, value + numBytes, result);

            if (parsed.ec == std::errc() && parsed.ptr == value + numBytes)
                return result;
        }

        return convertTerminated (value, numBytes, [] (juce::CharPointer_UTF8 text)
        {
            return juce::CharacterFunctions::getDoubleValue (text);
        });
    }

    bool frameworkBoolValue (const char* value, size_t numBytes)
    {
        // The framework looks at the first character past any white space.
        if (numBytes > 0 && (unsigned char) value[0] < 0x80 && ! isPlainBlank ((unsigned char) value[0]))
        {
            const auto c = value[0];
            return c == '1' || c == 't' || c == 'y' || c == 'T' || c == 'Y';
        }

        return convertTerminated (value, numBytes, [] (juce::CharPointer_UTF8 text)
        {
            const auto firstChar = *text.findEndOfWhitespace();
            return firstChar == '1' || firstChar == 't' || firstChar == 'y' || firstChar == 'T' || firstChar == 'Y';
        });
    }
}
