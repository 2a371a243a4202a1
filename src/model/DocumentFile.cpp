// The document file (".sng"): its writer and reader, saving, and the save, load
// and discard flows of the open/save dialog. Everything here runs on the message
// thread, except that the plug-in's state calls use the writer and the reader on
// whatever thread the host calls them.

#include "model/TempelloDocument.h"

#include "model/AlertSeam.h"
#include "model/DocumentFileFormat.h"
#include "model/FileReplacement.h"
#include "model/FreedMemory.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Track.h"
#include "model/Waiter.h"
#include "model/XmlTextWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

using ScopedTrackLock = std::lock_guard<RecursivePriorityMutex>;

namespace
{
    // What a file without a usable tempo plays at: the tempo of a new document.
    constexpr double defaultDocumentTempo = 80.0;

    constexpr size_t fileBufferSize = 16384;

    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }

    juce::XmlElement* firstChildElement (const juce::XmlElement& parent)
    {
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement())
                return child;

        return nullptr;
    }

    // Lengths the engine divides by (a pattern's beats, a track's steps) never stay
    // below 1, nor go beyond what a track can hold, whatever a damaged or hand-edited
    // file says. Steps per beat are the
    // track reader's own business.
    void makeLengthsUsable (juce::XmlElement& patternElement)
    {
        // Stray text between tracks is not a track.
        for (int i = patternElement.getNumChildElements(); --i >= 0;)
            if (patternElement.getChildElement (i)->isTextElement())
                patternElement.removeChildElement (patternElement.getChildElement (i), true);

        // No track can be longer than Track::maxSteps, so neither can a loop be
        // (at the steps per beat every track is made with).
        const auto numBeats = patternElement.getStringAttribute ("numBeats").getIntValue();
        const auto maxBeats = Track::maxSteps / 4;

        if (numBeats < 1 || numBeats > maxBeats)
            patternElement.setAttribute ("numBeats", juce::jlimit (1, maxBeats, numBeats));

        for (auto* track : patternElement.getChildIterator())
            if (! track->isTextElement() && track->getIntAttribute ("size", 0) < 1)
                track->setAttribute ("size", 1);
    }

    // The framework's parser is forgiving where a damaged file needs strictness: it
    // closes whatever is still open when the text runs out, does not compare a
    // closing tag with the element it closes, and quietly ends an element at an
    // attribute without quotes, re-parenting what follows. A file cut short or
    // with a damaged tag would then read as a different, valid-looking document.
    // This checks the markup itself: every tag well formed, every closing tag
    // matching its element, and one root element followed by nothing but blanks.
    //
    // On the way it measures the text against the budget, so that a hostile file
    // is refused before anything is built from it: the depth of nesting (the
    // parser recurses once per level and overflows the stack some ten thousand
    // levels down), the size of the tree the parser would build, and the patterns,
    // tracks, steps, modulators and song entries the document reader would make.
    // Those are found by the same names the reader looks for.
    class MarkupCheck
    {
    public:
        using ReadProblem = documentfile::ReadProblem;

        // The text must be well-formed UTF-8; it is read in place, as bytes where
        // only ASCII matters (every byte of a longer sequence is above 0x7f).
        MarkupCheck (const char* text, size_t numBytes) : p (text), end (text + numBytes) {}

        ReadProblem check()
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

                    if ((size_t) (p - runStart) > documentfile::budget::maxValueBytes
                        || (hasContent (runStart, p) && ! countNode()))
                        return ReadProblem::tooLarge;

                    if (open.back().role == Role::memo && ! addToMemo (memoBytesOfRun (runStart, p)))
                        return ReadProblem::tooLarge;

                    continue;
                }

                if (startsWith ("<?"))
                {
                    if (! open.empty() || rootDone || skipPast ("?>") < 0)
                        return ReadProblem::unreadable;
                }
                else if (startsWith ("<!--"))
                {
                    if (skipPast ("-->") < 0)
                        return ReadProblem::unreadable;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (open.empty())
                        return ReadProblem::unreadable;

                    p += 9;
                    const auto length = skipPast ("]]>");

                    if (length < 0)
                        return ReadProblem::unreadable;

                    if ((size_t) length > documentfile::budget::maxValueBytes || ! countNode())
                        return ReadProblem::tooLarge;

                    // Character data is taken as it stands.
                    if (open.back().role == Role::memo && ! addToMemo ((size_t) length))
                        return ReadProblem::tooLarge;
                }
                else if (startsWith ("</"))
                {
                    p += 2;
                    const auto name = readName();
                    skipBlanks();

                    if (p >= end || *p != '>' || open.empty() || ! (open.back().name == name))
                        return ReadProblem::unreadable;

                    ++p;
                    open.pop_back();
                    rootDone = open.empty();
                }
                else
                {
                    if (rootDone)
                        return ReadProblem::unreadable;

                    ++p;
                    const auto name = readName();

                    if (name.length == 0 || (int) open.size() >= documentfile::budget::maxNestingDepth)
                        return ReadProblem::unreadable;

                    const auto role = enterElement (name);

                    bool selfClosing = false;
                    Name size;
                    const auto problem = readAttributes (selfClosing, role == Role::track ? &size : nullptr);

                    if (problem != ReadProblem::none)
                        return problem;

                    if (role == Role::track)
                        steps += stepsOfTrack (size);

                    if (overBudget || ! countNode() || steps > documentfile::budget::maxTotalSteps)
                        return ReadProblem::tooLarge;

                    if (selfClosing)
                        rootDone = open.empty();
                    else
                        open.push_back ({ name, role });
                }
            }

            return rootDone && open.empty() ? ReadProblem::none : ReadProblem::unreadable;
        }

    private:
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
            modulators,     // the first "Modulators" in a track, in any letter case
            songs,          // the first "Songs" in the root, in any letter case
            song,           // the first element in it; every element in it is an entry
            memo            // the first "Memo" in the root, in any letter case, and every element in it
        };

        struct OpenElement
        {
            Name name;
            Role role = Role::other;
            // Whether the child the reader takes (the first of a name, or the
            // first at all) has been met.
            bool patternsMet = false, songsMet = false, memoMet = false, firstMet = false;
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

                    if (! parent.memoMet && nameIs (name, "Memo"))
                    {
                        parent.memoMet = true;
                        return Role::memo;
                    }

                    return Role::other;

                case Role::memo:
                    return Role::memo;

                case Role::patterns:
                    overBudget = overBudget || ++patterns > documentfile::budget::maxPatterns;
                    return Role::pattern;

                case Role::pattern:
                    overBudget = overBudget || ++tracks > documentfile::budget::maxTracks;
                    return Role::track;

                case Role::track:
                    if (! parent.firstMet && nameIs (name, "Modulators"))
                    {
                        parent.firstMet = true;
                        return Role::modulators;
                    }

                    return Role::other;

                case Role::modulators:
                    overBudget = overBudget || ++modulators > documentfile::budget::maxModulators;
                    return Role::other;

                case Role::songs:
                    if (! parent.firstMet)
                    {
                        parent.firstMet = true;
                        return Role::song;
                    }

                    return Role::other;

                case Role::song:
                    overBudget = overBudget || ++songEntries > documentfile::budget::maxSongEntries;
                    return Role::other;

                case Role::other:
                default:
                    return Role::other;
            }
        }

        // An attribute value as the framework's parser reads it, with its
        // character references and predefined entities replaced. Nothing for any
        // other reference, or one the parser would read differently; the value is
        // then left to the exact count on the parsed tree.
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

        // The steps a track is made with from its "size", read as the reader reads
        // it; 0 when that is left to the exact count on the parsed tree.
        static juce::int64 stepsOfTrack (const Name& size)
        {
            if (size.start == nullptr)
                return 1;

            if (std::memchr (size.start, '&', size.length) == nullptr)
                return juce::jlimit (1, Track::maxSteps, juce::String::fromUTF8 (size.start, (int) size.length).getIntValue());

            const auto decoded = decodedValue (size);
            return decoded.has_value() ? juce::jlimit (1, Track::maxSteps, decoded->getIntValue()) : 0;
        }

        // The framework's comparison that the reader uses, for names short enough to match.
        static bool nameIs (const Name& name, const char* expected)
        {
            return name.length <= 4 * std::strlen (expected)
                   && juce::String::fromUTF8 (name.start, (int) name.length).equalsIgnoreCase (expected);
        }

        bool countNode() noexcept
        {
            return ++nodes <= documentfile::budget::maxNodes;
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

        // The memo is all the text in it, gathered from its runs. Counted here as
        // far as it is certain (a run the parser would read differently counts
        // nothing), so that a memo over the budget is refused before the parse;
        // the exact count on the parsed tree stays.
        bool addToMemo (size_t bytes) noexcept
        {
            memoBytes += bytes;
            return memoBytes <= documentfile::budget::maxValueBytes;
        }

        static size_t memoBytesOfRun (const char* from, const char* to)
        {
            if (! hasContent (from, to))
                return 0;

            if (std::memchr (from, '&', (size_t) (to - from)) == nullptr)
                return (size_t) (to - from);

            const auto decoded = decodedValue ({ from, (size_t) (to - from) });
            return decoded.has_value() ? decoded->getNumBytesAsUTF8() : 0;
        }

        static bool hasContent (const char* from, const char* to)
        {
            for (size_t numBytes = 0; from < to; from += numBytes)
                if (! isBlank (characterAt (from, numBytes)))
                    return true;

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

            while (p < end && isBlank (characterAt (p, numBytes)))
                p += numBytes;
        }

        Name readName()
        {
            const auto* start = p;
            size_t numBytes = 0;

            while (p < end && isNameChar (characterAt (p, numBytes)))
                p += numBytes;

            return { start, (size_t) (p - start) };
        }

        // name="value" pairs up to ">" or "/>". When `size` is given, it receives
        // the first value of an attribute named "size".
        ReadProblem readAttributes (bool& selfClosing, Name* size)
        {
            for (;;)
            {
                size_t numBytes = 0;
                const bool separated = p < end && isBlank (characterAt (p, numBytes));
                skipBlanks();

                if (p < end && *p == '>')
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

                if (attributeName.length == 0)
                    return ReadProblem::unreadable;

                skipBlanks();

                if (p >= end || *p != '=')
                    return ReadProblem::unreadable;

                ++p;
                skipBlanks();

                if (p >= end || (*p != '"' && *p != '\''))
                    return ReadProblem::unreadable;

                const auto quote = *p++;
                const auto* valueStart = p;

                while (p < end && *p != quote)
                {
                    if (*p == '<' || *p == 0)
                        return ReadProblem::unreadable;

                    ++p;
                }

                if (p >= end)
                    return ReadProblem::unreadable;

                const Name value { valueStart, (size_t) (p - valueStart) };
                ++p;

                if (value.length > documentfile::budget::maxValueBytes || ! countNode())
                    return ReadProblem::tooLarge;

                if (size != nullptr && size->start == nullptr
                    && attributeName.length == 4 && std::memcmp (attributeName.start, "size", 4) == 0)
                    *size = value;
            }
        }

        const char* p;
        const char* const end;
        std::vector<OpenElement> open;
        juce::int64 nodes = 0, steps = 0;
        size_t memoBytes = 0;
        int patterns = 0, tracks = 0, modulators = 0, songEntries = 0;
        bool overBudget = false;
    };

    // The steps the reader will make of a pattern's tracks.
    juce::int64 stepsOfPattern (const juce::XmlElement& patternElement)
    {
        juce::int64 steps = 0;

        for (auto* trackElement : patternElement.getChildIterator())
            if (! trackElement->isTextElement())
                steps += juce::jlimit (1, Track::maxSteps, trackElement->getIntAttribute ("size", 0));

        return steps;
    }

    // What the markup check leaves open, counted on the parsed tree the way the
    // reader will take it: steps whose length is spelled with character
    // references, and a memo gathered from many runs of text.
    bool fitsBudgetExactly (const juce::XmlElement& root)
    {
        if (auto* memoElement = findChildIgnoringCase (root, "Memo"))
            if ((size_t) memoElement->getAllSubText().getNumBytesAsUTF8() > documentfile::budget::maxValueBytes)
                return false;

        juce::int64 steps = 0;

        if (auto* patternsElement = findChildIgnoringCase (root, "Patterns"))
            for (auto* patternElement : patternsElement->getChildIterator())
                if (! patternElement->isTextElement())
                    steps += stepsOfPattern (*patternElement);

        return steps <= documentfile::budget::maxTotalSteps;
    }

    // Everything a document text holds, read and checked before any of it is used.
    struct ReadDocument
    {
        bool on = true;
        double bpm = defaultDocumentTempo;
        bool bypassAllMod = false;
        int version = 0;
        int mainWindowWidth = 880;
        int mainWindowHeight = 600;
        double shiftPpq = 0.0;
        bool patternMode = true;
        bool shrinkModCtrl = false;
        juce::String memo;

        // Only for the current version.
        std::vector<std::shared_ptr<Pattern>> patterns;
        std::unique_ptr<juce::XmlElement> song;
    };

    void alertUser (const juce::String& title, const juce::String& message)
    {
        AlertRequest request;
        request.icon = juce::MessageBoxIconType::WarningIcon;
        request.title = title;
        request.message = message;
        request.buttons = { "OK" };
        AlertPresenter::get().show (request, {});
    }

    // The prompts of the flows have neither title nor icon.
    void ask (const juce::String& message, juce::StringArray buttons, std::function<void (int)> onResult)
    {
        AlertRequest request;
        request.message = message;
        request.buttons = std::move (buttons);
        AlertPresenter::get().show (request, std::move (onResult));
    }
}

//==============================================================================
namespace documentfile
{
    juce::MemoryBlock readUpToZeroByte (juce::InputStream& stream, size_t maxBytes)
    {
        juce::MemoryBlock bytes;
        char buffer[8192];

        {
            // Grows its storage ahead of the writes, where appending to the block
            // would reallocate it for every buffer read.
            juce::MemoryOutputStream out (bytes, false);

            const auto remaining = stream.getTotalLength() - stream.getPosition();

            if (remaining > 0)
                out.preallocate ((size_t) std::min ((juce::int64) remaining, (juce::int64) maxBytes + 1));

            while (out.getDataSize() <= maxBytes)
            {
                const auto wanted = std::min (sizeof (buffer), maxBytes + 1 - out.getDataSize());
                const auto numRead = stream.read (buffer, (int) wanted);

                if (numRead <= 0)
                    break;

                if (const auto* zero = static_cast<const char*> (std::memchr (buffer, 0, (size_t) numRead)))
                {
                    out.write (buffer, (size_t) (zero - buffer));
                    break;
                }

                out.write (buffer, (size_t) numRead);
            }
        }

        return bytes;
    }

    bool isWellFormedUtf8 (const void* data, size_t numBytes)
    {
        auto* p = static_cast<const juce::uint8*> (data);
        const auto* end = p + numBytes;

        while (p < end)
        {
            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            int extra = 0;
            juce::uint32 code = 0, smallest = 0;

            if ((lead & 0xe0) == 0xc0)       { extra = 1; code = lead & 0x1fu; smallest = 0x80; }
            else if ((lead & 0xf0) == 0xe0)  { extra = 2; code = lead & 0x0fu; smallest = 0x800; }
            else if ((lead & 0xf8) == 0xf0)  { extra = 3; code = lead & 0x07u; smallest = 0x10000; }
            else                             return false;

            if (end - p < extra)
                return false;

            for (int i = 0; i < extra; ++i)
            {
                const auto next = *p++;

                if ((next & 0xc0) != 0x80)
                    return false;

                code = (code << 6) | (next & 0x3fu);
            }

            if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
        }

        return true;
    }

    // A byte scan: a case-insensitive search of the whole text costs a large
    // document several hundred milliseconds.
    bool declaresDoctype (const char* text, size_t numBytes)
    {
        static constexpr char keyword[] = "DOCTYPE";
        constexpr size_t keywordLength = sizeof (keyword) - 1;
        const auto* end = text + numBytes;

        for (auto* p = text; p < end;)
        {
            const auto* open = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));

            if (open == nullptr)
                return false;

            if ((size_t) (end - open) >= 2 + keywordLength && open[1] == '!')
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

    namespace
    {
        struct CheckedRange
        {
            const char* text;
            size_t numBytes;
        };

        // The checks before any parsing; where the text to parse lies in the bytes
        // (past any byte-order mark, up to any zero byte), or nothing with the reason.
        std::optional<CheckedRange> checkedRange (const void* data, size_t numBytes, ReadProblem& why)
        {
            why = ReadProblem::unreadable;
            auto* text = static_cast<const char*> (data);

            if (text == nullptr || numBytes == 0)
                return {};

            if (numBytes >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
            {
                text += 3;
                numBytes -= 3;
            }

            // The text ends at a zero byte, as the document reader reads it.
            if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
                numBytes = (size_t) (zero - text);

            if (numBytes > budget::maxTextBytes)
            {
                why = ReadProblem::tooLarge;
                return {};
            }

            if (numBytes == 0 || ! isWellFormedUtf8 (text, numBytes))
                return {};

            if (declaresDoctype (text, numBytes))
                return {};

            // Checked before the framework's parser sees the text: that parser never
            // returns from some damaged texts (a processing instruction followed by
            // text inside an element), which the check refuses, and recurses into
            // every level of nesting.
            if (const auto markupProblem = MarkupCheck (text, numBytes).check(); markupProblem != ReadProblem::none)
            {
                why = markupProblem;
                return {};
            }

            return CheckedRange { text, numBytes };
        }

        // The same checks; the text to parse, or nothing with the reason.
        std::optional<juce::String> checkedText (const void* data, size_t numBytes, ReadProblem& why)
        {
            if (const auto range = checkedRange (data, numBytes, why))
                return juce::String::fromUTF8 (range->text, (int) range->numBytes);

            return {};
        }

        std::unique_ptr<juce::XmlElement> parseCheckedText (const juce::String& content, ReadProblem& why)
        {
            why = ReadProblem::unreadable;
            auto root = juce::XmlDocument (content).getDocumentElement();

            if (root == nullptr)
                return {};

            if (! fitsBudgetExactly (*root))
            {
                why = ReadProblem::tooLarge;
                return {};
            }

            why = ReadProblem::none;
            return root;
        }
    }

    std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes, ReadProblem* problem)
    {
        ReadProblem unused;
        auto& why = problem != nullptr ? *problem : unused;

        const auto content = checkedText (data, numBytes, why);
        return content.has_value() ? parseCheckedText (*content, why) : nullptr;
    }

    std::unique_ptr<juce::XmlElement> parseDocument (juce::MemoryBlock&& bytes, ReadProblem* problem)
    {
        ReadProblem unused;
        auto& why = problem != nullptr ? *problem : unused;

        const auto content = checkedText (bytes.getData(), bytes.getSize(), why);
        bytes.reset();
        return content.has_value() ? parseCheckedText (*content, why) : nullptr;
    }

    namespace
    {
        // Finds the elements inside the first "Patterns" element below the root of a
        // text the markup check has passed. Nothing when the text holds markup this
        // does not follow; the text is then parsed whole.
        std::optional<std::vector<DocumentParts::Span>> findPatternSpans (const char* text, size_t numBytes)
        {
            std::vector<DocumentParts::Span> spans;
            const auto* end = text + numBytes;
            int depth = 0;                  // elements open before the tag at p
            bool inPatterns = false, patternsSeen = false;
            size_t patternStart = 0;

            const auto skipPast = [end] (const char* from, const char* marker) -> const char*
            {
                const std::string_view rest (from, (size_t) (end - from));
                const auto found = rest.find (marker);
                return found == std::string_view::npos ? nullptr : from + found + std::strlen (marker);
            };

            for (auto* p = text; p < end;)
            {
                const auto* open = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));

                if (open == nullptr)
                    break;

                const std::string_view tag (open, (size_t) (end - open));

                if (tag.rfind ("<!--", 0) == 0)         p = skipPast (open + 4, "-->");
                else if (tag.rfind ("<![CDATA[", 0) == 0)  p = skipPast (open + 9, "]]>");
                else if (tag.rfind ("<?", 0) == 0)     p = skipPast (open + 2, "?>");
                else if (tag.rfind ("<!", 0) == 0)     return {};
                else if (tag.rfind ("</", 0) == 0)
                {
                    p = skipPast (open + 2, ">");
                    --depth;

                    if (p != nullptr && inPatterns && depth == 2)
                        spans.push_back ({ patternStart, (size_t) (p - text) });
                    else if (inPatterns && depth == 1)
                        inPatterns = false;
                }
                else
                {
                    // A start tag: its name, then its attributes up to the closing
                    // bracket, whose quoted values may hold any bracket.
                    auto* q = open + 1;

                    while (q < end && *q != '>' && *q != '/' && ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) *q))
                        ++q;

                    const auto name = juce::String::fromUTF8 (open + 1, (int) (q - open - 1));
                    char quote = 0;
                    bool selfClosing = false;

                    for (; q < end; ++q)
                    {
                        if (quote != 0)
                        {
                            if (*q == quote)
                                quote = 0;
                        }
                        else if (*q == '"' || *q == '\'')
                            quote = *q;
                        else if (*q == '>')
                            break;
                        else
                            selfClosing = *q == '/';
                    }

                    if (q >= end)
                        return {};

                    p = q + 1;

                    if (depth == 1 && ! patternsSeen && name.equalsIgnoreCase ("Patterns"))
                    {
                        patternsSeen = true;
                        inPatterns = ! selfClosing;
                    }
                    else if (inPatterns && depth == 2)
                    {
                        patternStart = (size_t) (open - text);

                        if (selfClosing)
                            spans.push_back ({ patternStart, (size_t) (p - text) });
                    }

                    if (! selfClosing)
                        ++depth;
                }

                if (p == nullptr)
                    return {};
            }

            return spans;
        }
    }

    DocumentParts DocumentParts::parse (juce::MemoryBlock&& bytes, ReadProblem* problem)
    {
        ReadProblem unused;
        auto& why = problem != nullptr ? *problem : unused;
        DocumentParts parts;

        const auto range = checkedRange (bytes.getData(), bytes.getSize(), why);

        if (! range.has_value())
        {
            bytes.reset();
            return parts;
        }

        const auto textOffset = (size_t) (range->text - static_cast<const char*> (bytes.getData()));
        const auto numBytes = range->numBytes;
        auto spans = findPatternSpans (range->text, numBytes);

        if (! spans.has_value() || spans->empty())
        {
            const auto content = juce::String::fromUTF8 (range->text, (int) numBytes);
            bytes.reset();
            parts.root = parseCheckedText (content, why);
            return parts;
        }

        // The document without its patterns, which are parsed one at a time as
        // they are built.
        juce::MemoryOutputStream skeleton;
        size_t from = 0;

        for (const auto& span : *spans)
        {
            skeleton.write (range->text + from, span.begin - from);
            from = span.end;
        }

        skeleton.write (range->text + from, numBytes - from);
        parts.root = parseCheckedText (skeleton.toUTF8(), why);

        if (parts.root == nullptr)
        {
            bytes.reset();
            return parts;
        }

        parts.textOffset = textOffset;
        parts.patternSpans = std::move (*spans);
        parts.bytes = std::move (bytes);
        return parts;
    }

    std::unique_ptr<juce::XmlElement> DocumentParts::takeNextPattern (juce::XmlElement& patternsElement, ReadProblem& why)
    {
        why = ReadProblem::unreadable;
        std::unique_ptr<juce::XmlElement> pattern;

        if (nextSpan < patternSpans.size())
        {
            const auto span = patternSpans[nextSpan++];
            const auto* text = static_cast<const char*> (bytes.getData()) + textOffset;
            pattern = juce::XmlDocument (juce::String::fromUTF8 (text + span.begin, (int) (span.end - span.begin)))
                          .getDocumentElement();

            // The text up to here is never read again. Given back now, a document
            // being replaced never sits beside the whole text of the new one and
            // all of its patterns at once.
            returnUnreadPagesToSystem (bytes.getData(), text + span.end);

            if (nextSpan == patternSpans.size())
                bytes.reset();

            if (pattern == nullptr)
            {
                failed = true;
                bytes.reset();
                return {};
            }
        }
        else
        {
            // A text parsed whole: its patterns are in the tree.
            for (auto* child = patternsElement.getFirstChildElement(); child != nullptr && pattern == nullptr;)
            {
                auto* next = child->getNextElement();
                patternsElement.removeChildElement (child, false);

                if (child->isTextElement())
                    delete child;
                else
                    pattern.reset (child);

                child = next;
            }

            if (pattern == nullptr)
                return {};
        }

        stepsTaken += stepsOfPattern (*pattern);

        if (stepsTaken > budget::maxTotalSteps)
        {
            why = ReadProblem::tooLarge;
            failed = true;
            return {};
        }

        why = ReadProblem::none;
        return pattern;
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, ReadProblem* problem)
    {
        if (problem != nullptr)
            *problem = ReadProblem::unreadable;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return {};

        return parseDocument (readUpToZeroByte (in), problem);
    }

    bool glanceFile (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return false;

        const auto bytes = readUpToZeroByte (in);
        ReadProblem why;
        const auto range = checkedRange (bytes.getData(), bytes.getSize(), why);

        if (! range.has_value())
            return false;

        // The markup is checked: the first tag that is neither a declaration, a
        // processing instruction nor a comment opens the root element.
        const auto* p = range->text;
        const auto* end = p + range->numBytes;

        const auto skipPast = [end] (const char* from, std::string_view marker) -> const char*
        {
            const std::string_view rest (from, (size_t) (end - from));
            const auto found = rest.find (marker);
            return found == std::string_view::npos ? nullptr : from + found + marker.size();
        };

        for (;;)
        {
            p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));

            if (p == nullptr || end - p < 2)
                return false;

            if (p[1] == '?')
                p = skipPast (p + 2, "?>");
            else if (p[1] == '!')
                p = skipPast (p + 2, end - p >= 4 && p[2] == '-' && p[3] == '-' ? "-->" : ">");
            else
                break;

            if (p == nullptr)
                return false;
        }

        const auto* nameStart = ++p;

        while (p < end && *p != '>' && *p != '/' && ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (juce::uint8) *p))
            ++p;

        auto name = juce::String::fromUTF8 (nameStart, (int) (p - nameStart));
        name = name.fromLastOccurrenceOf (":", false, false);
        return name == rootTag || name == legacyRootTag;
    }

    bool hasDocumentRootName (const juce::XmlElement& element)
    {
        const auto name = element.getTagNameWithoutNamespace();
        return name == rootTag || name == legacyRootTag;
    }
}

//==============================================================================
void TempelloDocument::exportAsXML (juce::OutputStream& stream) const
{
    // Written element by element: the tree of a large document would take longer
    // to build than its text takes to write.
    XmlTextWriter writer (stream);

    writer.startElement (documentfile::rootTag);
    writer.attribute ("on", on.load() ? 1 : 0);
    writer.attribute ("bpm", bpm.load());
    writer.attribute ("bypassAllMod", bypassAllMod.load() ? 1 : 0);
    writer.attribute ("xmlver", documentfile::currentVersion);
    writer.attribute ("mainWindowWidth", (int) mainWindowWidth);
    writer.attribute ("mainWindowHeight", (int) mainWindowHeight);
    writer.attribute ("shiftPpq", shiftPpq.load());
    writer.attribute ("viewMode", juce::String (patternMode ? "pattern" : "song"));
    writer.attribute ("shrinkModCtrl", shrinkModCtrl ? 1 : 0);

    writer.startElement ("Memo");
    writer.text (memo);
    writer.endElement();

    writer.startElement ("Patterns");

    for (auto& pattern : patterns)
        pattern->writeXml (writer);

    writer.endElement();

    writer.startElement ("Songs");
    const std::unique_ptr<juce::XmlElement> songElement (song->exportToXml());
    writer.writeElement (*songElement);
    writer.endElement();

    writer.endElement();
    writer.finish();
}

bool TempelloDocument::importFromXML (juce::InputStream& stream, documentfile::ReadProblem* problem)
{
    // Last to go: the text, the tree and the patterns replaced have gone by then.
    const ScopedFreedMemoryReturn returnFreedMemory;

    documentfile::ReadProblem unused;
    auto& why = problem != nullptr ? *problem : unused;

    // Parse and check the whole text, and build the new patterns aside, before
    // anything of this document changes: a text that fails anywhere leaves the
    // document as it was.
    // The bytes are read once and given back as the patterns are taken from them:
    // a large document would otherwise hold them, the tree and the patterns built
    // from it all at once.
    auto parts = documentfile::DocumentParts::parse (documentfile::readUpToZeroByte (stream), &why);
    auto& root = parts.root;

    if (root == nullptr)
        return false;

    why = documentfile::ReadProblem::unreadable;

    if (! documentfile::hasDocumentRootName (*root))
        return false;

    ReadDocument read;
    read.on = root->getBoolAttribute ("on", true);
    read.version = root->getIntAttribute ("xmlver", 0);
    read.mainWindowWidth = root->getIntAttribute ("mainWindowWidth", 880);
    read.mainWindowHeight = root->getIntAttribute ("mainWindowHeight", 600);

    if (auto* memoElement = findChildIgnoringCase (*root, "Memo"))
        read.memo = memoElement->getAllSubText();

    // The tempo divides every position computation of the engine.
    read.bpm = root->getDoubleAttribute ("bpm", 0.0);
    if (! std::isnormal (read.bpm) || read.bpm <= 0.0)
        read.bpm = defaultDocumentTempo;

    read.bypassAllMod = root->getBoolAttribute ("bypassAllMod", false);
    // Added to every block position: a shift that is not a number would make every
    // position one, and could not be written back (nor could one too small for the
    // text form, which reads back as 0).
    read.shiftPpq = root->getDoubleAttribute ("shiftPpq", 0.0);
    if (! std::isfinite (read.shiftPpq) || std::fpclassify (read.shiftPpq) == FP_SUBNORMAL)
        read.shiftPpq = 0.0;
    read.patternMode = root->getStringAttribute ("viewMode", "pattern") == "pattern";
    read.shrinkModCtrl = root->getBoolAttribute ("shrinkModCtrl", false);

    const bool readsContent = read.version == documentfile::currentVersion;
    const bool previousBypassAllMod = bypassAllMod.load();

    if (readsContent)
    {
        auto* patternsElement = findChildIgnoringCase (*root, "Patterns");

        if (patternsElement == nullptr)
            return false;

        // Tracks render as they are built, with the document's bypass of all
        // modulation: they must render with the flag the file carries. Only the
        // message thread renders, so no other track sees the flag early; it goes
        // back should the file fail.
        bypassAllMod.exchange (read.bypassAllMod);
        bool built = true;

        try
        {
            // One pattern's tree at a time, gone once its pattern is built: the next
            // pattern is parsed and built in the room it leaves.
            while (auto patternElement = parts.takeNextPattern (*patternsElement, why))
            {
                makeLengthsUsable (*patternElement);
                read.patterns.push_back (std::make_shared<Pattern> (*this, patternElement.get()));
            }

            built = ! parts.failed;
        }
        catch (...)
        {
            // An unknown modulator kind ("Invalid modulator detected") or anything else
            // that stops a track from being built rejects the whole file.
            built = false;
        }

        if (! built || read.patterns.empty())
        {
            read.patterns.clear();
            bypassAllMod.exchange (previousBypassAllMod);
            return false;
        }

        if (auto* songsElement = findChildIgnoringCase (*root, "Songs"))
            if (auto* songElement = firstChildElement (*songsElement))
                read.song = std::make_unique<juce::XmlElement> (*songElement);
    }

    // Everything checked: adopt it.
    on.exchange (read.on);
    mainWindowWidth = read.mainWindowWidth;
    mainWindowHeight = read.mainWindowHeight;
    memo = read.memo;

    std::vector<std::shared_ptr<Pattern>> previousPatterns;
    std::shared_ptr<Pattern> previousSelection;

    {
        ScopedTrackLock lock (trackLock);

        bpm.exchange (read.bpm);
        bypassAllMod.exchange (read.bypassAllMod);
        shiftPpq.exchange (read.shiftPpq);
        patternMode = read.patternMode;
        shrinkModCtrl = read.shrinkModCtrl;

        if (readsContent)
        {
            song->clear();
            previousPatterns.swap (patterns);
            patterns = std::move (read.patterns);
            tracksMayHaveLeft();

            // The song reader drops entries naming no pattern of the list just built.
            if (read.song != nullptr)
                song->importFromXml (*this, read.song.get());
        }

        previousSelection = std::move (selectedPattern);
        selectedPattern = patterns.empty() ? nullptr : patterns.front();
    }

    // The old patterns go outside the lock, so the real-time side does not wait
    // for their tracks and modulators to be taken apart.
    previousSelection.reset();
    previousPatterns.clear();

    // Patterns kept from before (a file of another version) were rendered with
    // the flag as it was.
    if (! readsContent && read.bypassAllMod != previousBypassAllMod)
        for (auto& pattern : patterns)
            for (auto& track : pattern->tracks)
                track->applyAllModulation (true);

    why = documentfile::ReadProblem::none;
    notifyListeners (DocInfoUpdateListener::PatternSelectionChanged);
    return true;
}

bool TempelloDocument::saveToFile (const juce::String& path, bool backup)
{
    bool saved = false;

    // The backups are read-only: a backup that was opened is saved under a new name.
    if (! backup && juce::File::isAbsolutePath (path) && isInBackupFolder (juce::File (path)))
    {
        alertUser ("Save", "Backups are read-only. Save the sequence under another name in \"User Data\".");
        return false;
    }

    if (juce::File::isAbsolutePath (path))
        saved = filereplacement::replaceFile (juce::File (path),
                                              [this] (juce::OutputStream& out)
                                              {
                                                  exportAsXML (out);
                                                  return true;
                                              },
                                              fileBufferSize);

    if (backup)
        return saved;

    if (! saved)
    {
        alertUser ("Save", "The sequence could not be saved to\n" + path);
        return false;
    }

    filePath = path;
    modified = false;
    notifyListeners (DocInfoUpdateListener::FileNameChanged | DocInfoUpdateListener::ModifiedChanged);
    return true;
}

//==============================================================================
void TempelloDocument::closeFileDialog()
{
    if (fileChooserSaver == nullptr)
        return;

    if (auto* window = fileChooserSaver->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void TempelloDocument::onSaveRequested (const juce::String& path)
{
    // A document that was never saved asks too: it has no file of its own.
    const bool overwritesAnotherFile = path != filePath
                                       && juce::File::isAbsolutePath (path)
                                       && juce::File (path).existsAsFile();

    if (overwritesAnotherFile)
    {
        ask ("You are about to overwrite a file that is different from the currently opened one. Continue ?",
             { "OK", "Cancel" },
             [this, token = fileFlowToken.alive, path] (int result)
             {
                 if (! token->load())
                     return;

                 // A save that failed keeps the dialog open, so another place can be chosen.
                 if (result == 1 && ! saveToFile (path, false))
                     return;

                 closeFileDialog();
             });
        return;
    }

    if (saveToFile (path, false))
        closeFileDialog();
}

void TempelloDocument::onLoadRequested (const juce::String& path)
{
    if (! modified)
    {
        startLoad (path);
        return;
    }

    ask ("Do you want to save changes ?", { "Yes", "No", "Cancel" },
         [this, token = fileFlowToken.alive, path] (int result)
         {
             if (! token->load())
                 return;

             if (result == 2)
             {
                 startLoad (path);
             }
             else if (result == 1)
             {
                 if (! mayOverwriteFilePath())
                 {
                     // Nothing to save to yet, or only a path a host handed back
                     // that no longer names one of our documents: let the user
                     // name the file first.
                     if (fileChooserSaver != nullptr)
                         fileChooserSaver->setSelectionByName (unnamedFileName);
                 }
                 else if (saveToFile (filePath, false))
                 {
                     startLoad (path);
                 }
                 // When the changes could not be saved, nothing is loaded over them.
             }
         });
}

void TempelloDocument::onDiscardRequested()
{
    fileDialogDiscarded = true;
    closeFileDialog();
}

void TempelloDocument::startLoad (const juce::String& path)
{
    flushHandshake.exchange (1);

    waiter->start ([this, path] { loadFromFile (path); },
                   [this]
                   {
                       return ! realtimeStarted.load() || (flushHandshake.load() >> 8) != 0;
                   });
}

bool TempelloDocument::loadFromFile (const juce::String& path)
{
    bool loaded = false;
    auto problem = documentfile::ReadProblem::unreadable;

    if (juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);

        if (file.existsAsFile())
        {
            if (auto in = file.createInputStream())
            {
                if (importFromXML (*in, &problem))
                {
                    filePath = path;
                    modified = false;
                    actionManager.clear();
                    notifyListeners (DocInfoUpdateListener::AllCategories);
                    loaded = true;
                }
            }
        }
    }

    flushHandshake.exchange (0);

    if (! loaded)
    {
        const auto reason = problem == documentfile::ReadProblem::tooLarge
                                ? "The sequence is too large to be opened."
                                : "It is missing, damaged or not a sequence.";

        alertUser ("Load", "The file could not be loaded:\n" + path + "\n\n" + reason
                               + " The current sequence is unchanged.");
        return false;
    }

    closeFileDialog();
    return true;
}
