// The first step of every read of a document's text: check its markup and
// count what it declares, before anything is parsed or built from it, and judge
// that against the document budget. Saving runs the same step over the text it
// is about to write, so the program never writes a file its reader refuses.

#include "model/DocumentFileFormat.h"

#include "model/Track.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace documentfile
{
    namespace
    {
        // The framework's parser is forgiving where a damaged file needs
        // strictness: it closes whatever is still open when the text runs out,
        // does not compare a closing tag with the element it closes, and quietly
        // ends an element at an attribute without quotes, re-parenting what
        // follows. A file cut short or with a damaged tag would then read as a
        // different, valid-looking document. This checks the markup itself:
        // every tag well formed, every closing tag matching its element, one root
        // element followed by nothing but blanks, and no nesting deeper than the
        // budget allows (the parser recurses once per level).
        //
        // On the way it counts what the document reader would make of the text,
        // by the same names the reader looks for: patterns, tracks with their
        // steps and modulators, notes with their sub-notes, song entries, and the
        // nodes the parser would build, for the document as a whole and for the
        // parts the reader holds parsed together (the document without its
        // patterns, and one pattern at a time). Counting allocates nothing, and
        // runs over the whole text (which the text limit keeps to a fraction of a
        // second), so a refusal can say how much the file asks for.
        // What each ASCII byte is to the measure, looked up once per byte: a
        // document has tens of millions of them.
        struct MeasureAsciiClasses
        {
            constexpr MeasureAsciiClasses()
            {
                for (int c = 0; c < 128; ++c)
                {
                    blank[c] = c == ' ' || (c >= '\t' && c <= '\r');
                    name[c] = c > ' ' && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'';
                    nameStart[c] = c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                    nameBody[c] = nameStart[c] || c == '-' || c == '.' || (c >= '0' && c <= '9');
                }
            }

            bool blank[256] {};     // bytes from 128 are parts of longer characters
            bool name[256] {};
            bool nameStart[256] {}; // the ASCII characters the framework's names may start with
            bool nameBody[256] {};  // and go on with
        };

        constexpr MeasureAsciiClasses measureAsciiClasses {};

        // The framework's rule for element and attribute names (its element and
        // attribute constructors assert it): a letter, '_' or ':' first, then
        // also digits, '-', '.' and a few marks. Its parser takes a name's
        // first characters, never more than the markup's name holds, so any
        // leading part of a name that passes also passes. The bytes must be
        // well-formed UTF-8.
        bool isFrameworkXmlName (const char* name, size_t numBytes)
        {
            const auto isStart = [] (juce::juce_wchar c)
            {
                return (c >= 0 && c < 0x80 && measureAsciiClasses.nameStart[(size_t) c])
                    || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
                    || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
                    || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
                    || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
            };

            const auto isBody = [&isStart] (juce::juce_wchar c)
            {
                return (c >= 0 && c < 0x80 && measureAsciiClasses.nameBody[(size_t) c]) || isStart (c) || c == 0xb7
                    || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
            };

            const auto* p = name;
            const auto* end = name + numBytes;

            if (numBytes == 0)
                return false;

            // Nearly every name is ASCII, and read by table.
            if ((juce::uint8) *p < 0x80)
            {
                if (! measureAsciiClasses.nameStart[(juce::uint8) *p])
                    return false;

                ++p;

                while (p < end && measureAsciiClasses.nameBody[(juce::uint8) *p])
                    ++p;
            }

            for (bool first = p == name; p < end; first = false)
            {
                juce::juce_wchar c = (juce::uint8) *p;

                if (c < 0x80)
                {
                    ++p;
                }
                else
                {
                    juce::CharPointer_UTF8 decoder (p);
                    c = decoder.getAndAdvance();
                    p = decoder.getAddress();
                }

                if (! (first ? isStart (c) : isBody (c)))
                    return false;
            }

            return p == end;
        }

        class DocumentTextMeasurer
        {
        public:
            // The text must be well-formed UTF-8; it is read in place, as bytes where
            // only ASCII matters (every byte of a longer sequence is above 0x7f).
            // `cutShort`: the text is the beginning of a longer one, so running
            // out of it is no fault; what is there is checked.
            DocumentTextMeasurer (const char* text, size_t numBytes, bool cutShort = false)
                : p (text), start (text), end (text + numBytes), endIsCut (cutShort)
            {
                size.textBytes = (juce::int64) numBytes;
            }

            ReadProblem run()
            {
                const auto problem = runUntilFault();
                return problem == ReadProblem::unreadable && ranOut && endIsCut ? ReadProblem::none : problem;
            }

            DocumentSize size;
            std::vector<TextSpan> patternSpans;

        private:
            ReadProblem runUntilFault()
            {
                bool rootDone = false;

                while (p < end)
                {
                    if (*p != '<')
                    {
                        if (open.empty())
                        {
                            if (! isBlank (next()))
                                return ReadProblem::unreadable;

                            continue;
                        }

                        // A run of character data, up to the next tag.
                        const auto* runStart = p;
                        const auto* tag = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
                        p = tag != nullptr ? tag : end;

                        if (const auto references = checkReferences (runStart, p); references != References::sound)
                            return references == References::cut && p == end ? outOfText() : ReadProblem::unreadable;

                        if (hasContent (runStart, p))
                            countNode();

                        continue;
                    }

                    if (startsWith ("<?"))
                    {
                        if (! open.empty() || rootDone)
                            return ReadProblem::unreadable;

                        if (skipPast ("?>") < 0)
                            return outOfText();
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (skipPast ("-->") < 0)
                            return outOfText();
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        if (open.empty())
                            return ReadProblem::unreadable;

                        p += 9;

                        if (skipPast ("]]>") < 0)
                            return outOfText();

                        countNode();
                    }
                    else if (startsWith ("</"))
                    {
                        p += 2;
                        const auto name = readName();
                        skipBlanks();

                        if (p >= end)
                            return outOfText();

                        if (*p != '>' || open.empty() || ! (open.back().name == name))
                            return ReadProblem::unreadable;

                        ++p;
                        leaveElement (open.back());
                        open.pop_back();
                        rootDone = open.empty();
                    }
                    else
                    {
                        if (rootDone)
                            return ReadProblem::unreadable;

                        const auto* tagStart = p++;
                        const auto name = readName();

                        // The name may go on (and "<!-" be a comment).
                        if (p >= end)
                            return outOfText();

                        if (name.length == 0 || ! isFrameworkXmlName (name.start, name.length)
                            || (int) open.size() >= documentbudget::maxNestingDepth)
                            return ReadProblem::unreadable;

                        OpenElement element { name, enterElement (name) };

                        if (element.role == Role::pattern)
                            patternStart = tagStart;

                        bool selfClosing = false;
                        Name wanted;
                        const auto problem = readAttributes (selfClosing, wantedAttribute (element.role), wanted);

                        if (problem != ReadProblem::none)
                            return problem;

                        countNode();
                        countElement (element, wanted);

                        if (selfClosing)
                        {
                            leaveElement (element);
                            rootDone = open.empty();
                        }
                        else
                        {
                            open.push_back (element);
                        }

                    }
                }

                if (! rootDone || ! open.empty())
                    return outOfText();

                // The document without its patterns stays parsed while each pattern
                // is parsed in turn.
                size.parsedAtOnceNodes = (size.nodes - patternNodesInAll) + largestPatternNodes;
                size.parsedAtOnceBytes = (size.textBytes - patternBytesInAll) + largestPatternBytes;
                return ReadProblem::none;
            }

            enum class References
            {
                sound,
                broken,
                cut         // the last one runs to the end of the bytes
            };

            // The framework's parser reads a reference from "&" to the first ";"
            // after it wherever that is, and a numeric one that goes wrong takes
            // the next character with it, tags and quotes included: it would then
            // read markup that this check never saw. So every reference in
            // character data or a value must end there: "&#x" with up to eight
            // hex digits, "&#" with one to twelve decimal digits, or any other
            // name, each followed by ";".
            static References checkReferences (const char* from, const char* to) noexcept
            {
                for (;;)
                {
                    const auto* amp = static_cast<const char*> (std::memchr (from, '&', (size_t) (to - from)));

                    if (amp == nullptr)
                        return References::sound;

                    const auto* q = amp + 1;

                    if (q < to && *q == '#')
                    {
                        ++q;
                        const bool hex = q < to && (*q == 'x' || *q == 'X');
                        const auto* digits = hex ? ++q : q;

                        while (q < to && q - digits <= (hex ? 8 : 12)
                               && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) *q) >= 0
                                       : (*q >= '0' && *q <= '9')))
                            ++q;

                        if (q == to)
                            return References::cut;

                        if (*q != ';' || q - digits > (hex ? 8 : 12) || (! hex && q == digits))
                            return References::broken;
                    }
                    else
                    {
                        q = static_cast<const char*> (std::memchr (q, ';', (size_t) (to - q)));

                        if (q == nullptr)
                            return References::cut;
                    }

                    from = q + 1;
                }
            }

            // A fault only when the text is all there is.
            ReadProblem outOfText() noexcept
            {
                ranOut = true;
                return ReadProblem::unreadable;
            }

            // A name as it stands in the text, compared in place: a document has
            // hundreds of thousands of tags.
            struct Name
            {
                const char* start = nullptr;
                size_t length = 0;      // bytes

                bool operator== (const Name& other) const noexcept
                {
                    return length == other.length && std::memcmp (start, other.start, length) == 0;
                }
            };

            // What an element is to the document reader.
            enum class Role
            {
                other,
                root,
                patterns,       // the first "Patterns" in the root, in any letter case
                pattern,        // every element in it
                track,          // every element in a pattern
                notes,          // the first "Notes" in a track, in any letter case
                note,           // every element in it
                modulators,     // the first "Modulators" in a track, in any letter case
                modulator,      // every element in it
                songs,          // the first "Songs" in the root, in any letter case
                song,           // the first element in it
                songEntry       // every element in the song
            };

            struct OpenElement
            {
                Name name;
                Role role = Role::other;
                // Whether the child the reader takes (the first of a name, or the
                // first at all) has been met.
                bool patternsMet = false, songsMet = false, firstMet = false, notesMet = false;
                // A track's listed modulators, and which of the kinds they are.
                int modulatorsListed = 0;
                juce::uint32 kindsListed = 0;
            };

            Role enterElement (const Name& name)
            {
                if (open.empty())
                    return Role::root;

                auto& parent = open.back();

                switch (parent.role)
                {
                    case Role::root:
                        if (! parent.patternsMet && nameIs (name, "Patterns"))
                        {
                            parent.patternsMet = true;
                            return Role::patterns;
                        }

                        if (! parent.songsMet && nameIs (name, "Songs"))
                        {
                            parent.songsMet = true;
                            return Role::songs;
                        }

                        return Role::other;

                    case Role::patterns:    return Role::pattern;
                    case Role::pattern:     return Role::track;

                    case Role::track:
                        if (! parent.notesMet && nameIs (name, "Notes"))
                        {
                            parent.notesMet = true;
                            return Role::notes;
                        }

                        if (! parent.firstMet && nameIs (name, "Modulators"))
                        {
                            parent.firstMet = true;
                            return Role::modulators;
                        }

                        return Role::other;

                    case Role::notes:       return Role::note;
                    case Role::modulators:  return Role::modulator;

                    case Role::songs:
                        if (! parent.firstMet)
                        {
                            parent.firstMet = true;
                            return Role::song;
                        }

                        return Role::other;

                    case Role::song:        return Role::songEntry;

                    case Role::other:
                    case Role::note:
                    case Role::modulator:
                    case Role::songEntry:
                    default:
                        return Role::other;
                }
            }

            // The attribute whose value the count of an element needs.
            static const char* wantedAttribute (Role role) noexcept
            {
                if (role == Role::track)        return "size";
                if (role == Role::note)         return "SubstepDiv";
                if (role == Role::modulator)    return "name";
                return nullptr;
            }

            void countElement (const OpenElement& element, const Name& wanted)
            {
                if (element.role == Role::pattern)
                {
                    ++size.patterns;
                }
                else if (element.role == Role::track)
                {
                    ++size.tracks;
                    size.steps += stepsOfTrack (wanted);
                }
                else if (element.role == Role::note)
                {
                    ++size.notes;
                    size.subNotes += subNotesOf (wanted);
                }
                else if (element.role == Role::songEntry)
                {
                    ++size.songEntries;
                }
                else if (element.role == Role::modulator)
                {
                    // Listed for the track it is in.
                    for (auto it = open.rbegin(); it != open.rend(); ++it)
                    {
                        if (it->role == Role::track)
                        {
                            ++it->modulatorsListed;
                            it->kindsListed |= kindOf (wanted);
                            break;
                        }
                    }
                }
            }

            void leaveElement (const OpenElement& element)
            {
                if (element.role == Role::track)
                {
                    // The reader fills in every kind the file does not list.
                    size.modulators += element.modulatorsListed + numKinds - countBits (element.kindsListed);
                }
                else if (element.role == Role::pattern)
                {
                    patternSpans.push_back ({ (size_t) (patternStart - start), (size_t) (p - start) });
                    const auto bytes = (juce::int64) (p - patternStart);
                    largestPatternNodes = std::max (largestPatternNodes, currentPatternNodes);
                    largestPatternBytes = std::max (largestPatternBytes, bytes);
                    patternNodesInAll += currentPatternNodes;
                    patternBytesInAll += bytes;
                    currentPatternNodes = 0;
                    patternStart = nullptr;
                }
            }

            void countNode() noexcept
            {
                ++size.nodes;

                if (patternStart != nullptr)
                    ++currentPatternNodes;
            }

            //------------------------------------------------------------------
            // The eleven kinds of a chain, by every name the modulator factory
            // takes for them.
            static constexpr int numKinds = 11;

            static juce::uint32 kindOf (const Name& value)
            {
                static const std::pair<const char*, int> names[] = {
                    { "GainVelocity", 0 }, { "VolumeVelocity", 0 }, { "AccentModulator", 1 },
                    { "TransformationVelocity", 2 }, { "LargeFluctuationVelocity", 2 }, { "HumanizeVelocity", 3 },
                    { "ShiftModulator", 4 }, { "SwingModulator", 5 }, { "TransformationTiming", 6 },
                    { "LargeFluctuationTiming", 6 }, { "HumanizeTiming", 7 }, { "Strum", 8 }, { "Strumming", 8 },
                    { "Cycle", 9 }, { "Arbitral", 9 }, { "Gate", 10 }
                };

                if (value.start == nullptr)
                    return 0;

                const auto text = decodedText (value);

                if (! text.has_value())
                    return 0;

                for (const auto& [name, kind] : names)
                    if (*text == name)
                        return 1u << kind;

                return 0;
            }

            static int countBits (juce::uint32 bits) noexcept
            {
                int count = 0;

                for (; bits != 0; bits &= bits - 1)
                    ++count;

                return count;
            }

            // The steps a track is made with from its "size", read as the reader
            // reads it: at least one, at most a track's longest.
            static juce::int64 stepsOfTrack (const Name& value)
            {
                if (value.start == nullptr)
                    return 1;

                const auto number = integerOf (value);
                return number.has_value() ? juce::jlimit (1, Track::maxSteps, *number) : Track::maxSteps;
            }

            // The whole number the framework reads from the value (leading blanks,
            // a sign, digits), or nothing when a reference hides what it says.
            // Short values are read from a copy on the stack: the text is not
            // ended where the value ends, and a string for every track would be
            // most of what counting a large file allocates.
            static std::optional<int> integerOf (const Name& value)
            {
                if (std::memchr (value.start, '&', value.length) == nullptr)
                {
                    char copy[64];

                    if (value.length < sizeof (copy))
                    {
                        std::memcpy (copy, value.start, value.length);
                        copy[value.length] = 0;
                        return juce::CharPointer_UTF8 (copy).getIntValue32();
                    }

                    return juce::String::fromUTF8 (value.start, (int) value.length).getIntValue();
                }

                const auto text = decodedValue (value);
                return text.has_value() ? std::optional<int> (text->getIntValue()) : std::nullopt;
            }

            // The sub-notes a note is played as, from its "SubstepDiv", as the
            // reader reads it.
            static juce::int64 subNotesOf (const Name& value)
            {
                if (value.start == nullptr)
                    return 1;

                const auto number = integerOf (value);
                return number.has_value() ? juce::jlimit (1, CoreNoteEvent::maxSubNotes, *number)
                                          : CoreNoteEvent::maxSubNotes;
            }

            static std::optional<juce::String> decodedText (const Name& value)
            {
                if (std::memchr (value.start, '&', value.length) == nullptr)
                    return juce::String::fromUTF8 (value.start, (int) value.length);

                return decodedValue (value);
            }

            // An attribute value as the framework's parser reads it, with its
            // character references and predefined entities replaced. Nothing for
            // any other reference, or one the parser would read differently; the
            // count then takes the most the value could ask for.
            static std::optional<juce::String> decodedValue (const Name& value)
            {
                juce::String decoded;
                const auto* from = value.start;
                const auto* to = value.start + value.length;

                while (from < to)
                {
                    const auto* amp = static_cast<const char*> (std::memchr (from, '&', (size_t) (to - from)));
                    decoded += juce::String::fromUTF8 (from, (int) ((amp != nullptr ? amp : to) - from));

                    if (amp == nullptr)
                        break;

                    const auto* semicolon = static_cast<const char*> (std::memchr (amp, ';', (size_t) (to - amp)));

                    if (semicolon == nullptr)
                        return {};

                    const std::string_view reference (amp + 1, (size_t) (semicolon - amp - 1));
                    from = semicolon + 1;

                    if (reference == "amp")         decoded << '&';
                    else if (reference == "quot")   decoded << '"';
                    else if (reference == "apos")   decoded << '\'';
                    else if (reference == "lt")     decoded << '<';
                    else if (reference == "gt")     decoded << '>';
                    else if (reference.size() >= 2 && reference[0] == '#')
                    {
                        const bool hex = reference[1] == 'x' || reference[1] == 'X';
                        const auto digits = reference.substr (hex ? 2 : 1);
                        juce::int64 code = 0;

                        if (digits.empty() || digits.size() > (hex ? 8u : 12u))
                            return {};

                        for (const auto c : digits)
                        {
                            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c)
                                                   : (c >= '0' && c <= '9' ? c - '0' : -1);

                            if (digit < 0)
                                return {};

                            code = code * (hex ? 16 : 10) + digit;
                        }

                        if (code <= 0 || code > 0x10ffff)
                            return {};

                        decoded += juce::String::charToString ((juce::juce_wchar) code);
                    }
                    else
                    {
                        return {};
                    }
                }

                return decoded;
            }

            // The framework's comparison that the reader uses, for names short enough to match.
            static bool nameIs (const Name& name, const char* expected)
            {
                return name.length <= 4 * std::strlen (expected)
                       && juce::String::fromUTF8 (name.start, (int) name.length).equalsIgnoreCase (expected);
            }

            // The framework's whitespace test, answered without a library call for
            // the ASCII characters that make up nearly all of a document.
            static bool isBlank (juce::juce_wchar c)
            {
                if ((juce::uint32) c < 0x80)
                    return c == ' ' || (c >= '\t' && c <= '\r');

                return juce::CharacterFunctions::isWhitespace (c);
            }

            static bool isNameChar (juce::juce_wchar c)
            {
                return c != 0 && ! isBlank (c)
                       && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'';
            }

            // The character at `at` and, in `numBytes`, its length.
            static juce::juce_wchar characterAt (const char* at, size_t& numBytes)
            {
                if ((juce::uint8) *at < 0x80)
                {
                    numBytes = 1;
                    return (juce::juce_wchar) *at;
                }

                juce::CharPointer_UTF8 decoder (at);
                const auto c = decoder.getAndAdvance();
                numBytes = (size_t) (decoder.getAddress() - at);
                return c;
            }

            juce::juce_wchar next()
            {
                size_t numBytes = 0;
                const auto c = characterAt (p, numBytes);
                p += numBytes;
                return c;
            }

            static bool hasContent (const char* from, const char* to)
            {
                for (size_t numBytes = 0; from < to; from += numBytes)
                {
                    // The indentation between tags: ASCII blanks.
                    if (measureAsciiClasses.blank[(juce::uint8) *from])
                    {
                        numBytes = 1;
                        continue;
                    }

                    if ((juce::uint8) *from < 0x80 || ! isBlank (characterAt (from, numBytes)))
                        return true;
                }

                return false;
            }

            bool startsWith (const char* text) const
            {
                const auto length = std::strlen (text);
                return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
            }

            // Moves past the next occurrence of the text and returns the number of
            // bytes in front of it, or -1 when there is none.
            juce::int64 skipPast (const char* text)
            {
                const std::string_view rest (p, (size_t) (end - p));
                const auto index = rest.find (text);

                if (index == std::string_view::npos)
                    return -1;

                p += index + std::strlen (text);
                return (juce::int64) index;
            }


            void skipBlanks()
            {
                size_t numBytes = 0;

                for (;;)
                {
                    // ASCII, nearly all of a document, without decoding.
                    while (p < end && measureAsciiClasses.blank[(juce::uint8) *p])
                        ++p;

                    if (p >= end || (juce::uint8) *p < 0x80 || ! isBlank (characterAt (p, numBytes)))
                        return;

                    p += numBytes;
                }
            }

            Name readName()
            {
                const auto* nameStart = p;
                size_t numBytes = 0;

                for (;;)
                {
                    while (p < end && measureAsciiClasses.name[(juce::uint8) *p])
                        ++p;

                    if (p >= end || (juce::uint8) *p < 0x80 || ! isNameChar (characterAt (p, numBytes)))
                        break;

                    p += numBytes;
                }

                return { nameStart, (size_t) (p - nameStart) };
            }

            // name="value" pairs up to ">" or "/>". When `wantedName` is given,
            // `wanted` receives the first value of the attribute of that name.
            ReadProblem readAttributes (bool& selfClosing, const char* wantedName, Name& wanted)
            {
                const auto wantedLength = wantedName != nullptr ? std::strlen (wantedName) : 0;

                for (;;)
                {
                    size_t numBytes = 0;
                    const bool separated = p < end && isBlank (characterAt (p, numBytes));
                    skipBlanks();

                    if (end - p < 2 && (p == end || *p == '/'))
                        return outOfText();

                    if (*p == '>')
                    {
                        ++p;
                        return ReadProblem::none;
                    }

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        selfClosing = true;
                        return ReadProblem::none;
                    }

                    const auto attributeName = separated ? readName() : Name();
                    skipBlanks();

                    if (p >= end)
                        return outOfText();

                    if (attributeName.length == 0 || ! isFrameworkXmlName (attributeName.start, attributeName.length))
                        return ReadProblem::unreadable;

                    if (*p != '=')
                        return ReadProblem::unreadable;

                    ++p;
                    skipBlanks();

                    if (p >= end)
                        return outOfText();

                    if (*p != '"' && *p != '\'')
                        return ReadProblem::unreadable;

                    const auto quote = *p++;
                    const auto* valueStart = p;

                    // The text ends at its first zero byte, so only "<" can end a value early.
                    while (p < end && *p != quote)
                        if (*p++ == '<')
                            return ReadProblem::unreadable;

                    if (p >= end)
                        return outOfText();

                    if (checkReferences (valueStart, p) != References::sound)
                        return ReadProblem::unreadable;

                    const Name value { valueStart, (size_t) (p - valueStart) };
                    ++p;
                    countNode();

                    if (wantedName != nullptr && wanted.start == nullptr
                        && attributeName.length == wantedLength
                        && std::memcmp (attributeName.start, wantedName, wantedLength) == 0)
                        wanted = value;
                }
            }

            const char* p;
            const char* const start;
            const char* const end;
            const bool endIsCut;
            bool ranOut = false;
            std::vector<OpenElement> open;

            const char* patternStart = nullptr;     // of the pattern element being read
            juce::int64 currentPatternNodes = 0;
            juce::int64 largestPatternNodes = 0, largestPatternBytes = 0;
            juce::int64 patternNodesInAll = 0, patternBytesInAll = 0;
        };

        // The tag of the root element, found in the text's first bytes: only
        // blanks, the declaration, processing instructions and comments may come
        // before it (a DOCTYPE is refused by the reader), and its name must end
        // within the text and be one the framework takes. Enough to tell a
        // document from other files without reading it all; empty otherwise.
        juce::String firstElementName (const char* text, size_t numBytes)
        {
            const auto* p = text;
            const auto* end = text + numBytes;

            const auto skipPast = [end] (const char* from, std::string_view marker) -> const char*
            {
                const std::string_view rest (from, (size_t) (end - from));
                const auto found = rest.find (marker);
                return found == std::string_view::npos ? nullptr : from + found + marker.size();
            };

            for (;;)
            {
                while (p < end && measureAsciiClasses.blank[(juce::uint8) *p])
                    ++p;

                if (end - p < 2 || *p != '<')
                    return {};

                if (p[1] == '?')
                    p = skipPast (p + 2, "?>");
                else if (end - p >= 4 && p[1] == '!' && p[2] == '-' && p[3] == '-')
                    p = skipPast (p + 4, "-->");
                else if (p[1] == '!')
                    return {};
                else
                    break;

                if (p == nullptr)
                    return {};
            }

            const auto* nameStart = ++p;

            while (p < end && *p != '>' && *p != '/' && ! measureAsciiClasses.blank[(juce::uint8) *p])
                ++p;

            const auto nameBytes = (size_t) (p - nameStart);

            // Cut off by the end of what was read, the name may go on.
            if (p == end || ! isWellFormedUtf8 (nameStart, nameBytes) || ! isFrameworkXmlName (nameStart, nameBytes))
                return {};

            return juce::String::fromUTF8 (nameStart, (int) nameBytes);
        }

        // A byte scan: a case-insensitive search of the whole text costs a large
        // document several hundred milliseconds.
        bool declaresDoctype (const char* text, size_t numBytes)
        {
            static constexpr char keyword[] = "DOCTYPE";
            constexpr size_t keywordLength = sizeof (keyword) - 1;
            const auto* textEnd = text + numBytes;

            for (auto* p = text; p < textEnd;)
            {
                const auto* open = static_cast<const char*> (std::memchr (p, '<', (size_t) (textEnd - p)));

                if (open == nullptr)
                    return false;

                if ((size_t) (textEnd - open) >= 2 + keywordLength && open[1] == '!')
                {
                    size_t i = 0;

                    while (i < keywordLength && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) open[2 + i]) == (juce::juce_wchar) keyword[i])
                        ++i;

                    if (i == keywordLength)
                        return true;
                }

                p = open + 1;
            }

            return false;
        }
    }

    namespace
    {
        void skipByteOrderMark (const char*& text, size_t& numBytes) noexcept
        {
            if (numBytes >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
            {
                text += 3;
                numBytes -= 3;
            }
        }
    }

    TextMeasure measureHead (const void* data, size_t numBytes)
    {
        TextMeasure measure;
        auto* text = static_cast<const char*> (data);

        if (text == nullptr || numBytes == 0)
            return measure;

        skipByteOrderMark (text, numBytes);

        // A text that ends within its head is measured whole.
        if (std::memchr (text, 0, numBytes) != nullptr)
            return measureText (data, static_cast<size_t> (text - static_cast<const char*> (data)) + numBytes);

        // The head may end inside a character.
        size_t whole = numBytes;

        for (size_t back = 1; back <= 3 && back <= numBytes; ++back)
        {
            const auto byte = (juce::uint8) text[numBytes - back];

            if ((byte & 0xc0) == 0x80)
                continue;

            const size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;

            if (length > back)
                whole = numBytes - back;

            break;
        }

        measure.textOffset = (size_t) (text - static_cast<const char*> (data));
        measure.textBytes = whole;
        measure.rootTag = firstElementName (text, whole);

        if (whole == 0 || ! isWellFormedUtf8 (text, whole) || declaresDoctype (text, whole))
            return measure;

        DocumentTextMeasurer measurer (text, whole, true);
        measure.problem = measurer.run();
        return measure;
    }

    TextMeasure measureText (const void* data, size_t numBytes)
    {
        TextMeasure measure;
        auto* text = static_cast<const char*> (data);

        if (text == nullptr || numBytes == 0)
            return measure;

        skipByteOrderMark (text, numBytes);

        // The text ends at a zero byte, as the document reader reads it.
        if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
            numBytes = (size_t) (zero - text);

        measure.textOffset = (size_t) (text - static_cast<const char*> (data));
        measure.textBytes = numBytes;
        measure.rootTag = firstElementName (text, numBytes);
        measure.size.textBytes = (juce::int64) numBytes;

        if ((juce::int64) numBytes > documentbudget::textLimit())
        {
            measure.problem = ReadProblem::tooLarge;
            measure.verdict = documentbudget::judge (measure.size);
            return measure;
        }

        if (numBytes == 0 || ! isWellFormedUtf8 (text, numBytes))
            return measure;

        // Refused: this program never writes one, and the parser would expand the
        // entities it declares without any bound.
        if (declaresDoctype (text, numBytes))
            return measure;

        DocumentTextMeasurer measurer (text, numBytes);
        measure.problem = measurer.run();
        measure.size = measurer.size;
        measure.patternSpans = std::move (measurer.patternSpans);

        if (measure.problem == ReadProblem::none)
        {
            measure.verdict = documentbudget::judge (measure.size);

            if (! measure.verdict.fits())
                measure.problem = ReadProblem::tooLarge;
        }

        return measure;
    }
}
