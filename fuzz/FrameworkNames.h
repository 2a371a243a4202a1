#pragma once

// The framework's own strings and folder iterator, given the bytes of names from
// outside (FolderNamesTarget.h calls these with each input). The framework makes
// a string of every raw name in a folder it lists: the font scan walks the font
// folders with its iterator and asks each name for its extension, the file
// chooser lists a folder through a wildcard. The build compiles the framework's
// core module with a mend (cmake/patches/juce_core-utf8-copies.patch) under which
// a string made of bytes that are not UTF-8 keeps them whole and stays within its
// buffer. What that promises is checked here:
//
//  - a string made of zero-terminated bytes holds exactly those bytes up to the
//    first zero, however it is made of them; one made by decoding them (from a
//    std::string, or up to a number of characters) holds no more bytes than
//    there were, and exactly them when they are UTF-8;
//  - every step of a walk with ++ lies within the bytes, and the framework never
//    counts more characters than such a walk steps over; parts cut by characters
//    are the bytes of those characters; appends and streams carry the bytes
//    unchanged; a copy into a buffer of the size the string asks for stays in it;
//  - a file of a path ending in the bytes keeps them, whenever the framework
//    reads no separator in them;
//  - the iterator lists every file below a folder, each by its own bytes: all
//    of them recursively as the font scan does, and those a wildcard takes as
//    the chooser does.
//
// Reads and writes outside a buffer are AddressSanitizer's to report: every
// buffer handed to the framework here is exactly as large as its bytes. Message
// thread.

#include <JuceHeader.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fuzztargets::frameworknames
{
    inline std::string bytesOf (const juce::String& text)
    {
        return text.toRawUTF8();
    }

    inline juce::String describe (const std::string& bytes)
    {
        juce::String text;

        for (auto c : bytes)
        {
            const auto byte = (unsigned char) c;

            if (byte >= 0x20 && byte < 0x7f && byte != '\\')
                text << (char) byte;
            else
                text << "\\x" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2);
        }

        return "\"" + text + "\"";
    }

    inline bool startsWith (const std::string& text, const std::string& start)
    {
        return text.compare (0, start.size(), start) == 0;
    }

    inline bool endsWith (const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
    }

    // Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
    // Counts the code points in `count`.
    inline bool isUtf8 (const std::string& bytes, size_t& count)
    {
        count = 0;

        for (size_t i = 0; i < bytes.size(); ++count)
        {
            const auto lead = (unsigned char) bytes[i];
            const size_t extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2
                               : lead >= 0xf0 && lead < 0xf5 ? 3 : 4;

            if (extra > 3 || i + extra >= bytes.size())
                return false;

            uint32_t value = extra == 0 ? lead : (lead & (0x3fu >> extra));

            for (size_t k = 1; k <= extra; ++k)
            {
                const auto next = (unsigned char) bytes[i + k];

                if ((next & 0xc0) != 0x80)
                    return false;

                value = (value << 6) | (next & 0x3fu);
            }

            static constexpr uint32_t shortest[] { 0, 0x80, 0x800, 0x10000 };

            if (value < shortest[extra] || value > 0x10ffff || (value >= 0xd800 && value < 0xe000))
                return false;

            i += extra + 1;
        }

        return true;
    }

    //==========================================================================
    // Some of the framework's debug assertions are raised on purpose here. Two
    // guard against slips of a caller that these checks make by design: a length
    // handed to String::fromUTF8() over bytes that are not UTF-8, and a string
    // indexed past a character that decodes to zero.
    //
    // While one of these lives, the assertions it names, and no others, are let
    // through: every other one still reaches the handler installed before it
    // (the harness's, which stops the run, or the test runner's, which fails the
    // test). Each is known by where the framework raises it, found by provoking
    // it once, rather than by a line number written down here. The framework
    // logs an assertion before any handler sees it, which for thousands of them
    // an input would take most of a run's time: its log is muted meanwhile.
    class ScopedKnownSlips
    {
    public:
        enum Slip
        {
            lengthOverBytesThatAreNotUtf8 = 1,
            indexPastACharacterThatDecodesToZero = 2,

            callersSlips = lengthOverBytesThatAreNotUtf8 | indexPastACharacterThatDecodesToZero
        };

        explicit ScopedKnownSlips (int slips = callersSlips)
        {
           #ifdef PULSEWRIGHT_ASSERTION_HOOK
            juce::ignoreUnused (knownSites());
            previouslyAllowed = allowed();
            allowed() |= slips;

            if (depth()++ == 0)
            {
                outer() = pulsewright::assertionHandler;
                pulsewright::assertionHandler = letKnownSlipsThrough;
                mutedLog() = std::cerr.rdbuf (nullptr);
            }
           #else
            juce::ignoreUnused (slips);
           #endif
        }

        ~ScopedKnownSlips()
        {
           #ifdef PULSEWRIGHT_ASSERTION_HOOK
            allowed() = previouslyAllowed;

            if (--depth() == 0)
            {
                pulsewright::assertionHandler = outer();
                std::cerr.rdbuf (mutedLog());
                std::cerr.clear();
            }
           #endif
        }

    private:
       #ifdef PULSEWRIGHT_ASSERTION_HOOK
        struct Site
        {
            int slip;
            const char* file;
            int line;
        };

        int previouslyAllowed = 0;

        static int& depth()                                { static int d = 0; return d; }
        static int& allowed()                              { static int a = 0; return a; }
        static pulsewright::AssertionHandler& outer()      { static pulsewright::AssertionHandler h = nullptr; return h; }
        static std::streambuf*& mutedLog()                 { static std::streambuf* b = nullptr; return b; }
        static std::vector<Site>& recorded()               { static std::vector<Site> r; return r; }

        static const std::vector<Site>& knownSites()
        {
            static const std::vector<Site> sites = []
            {
                struct Provocation
                {
                    int slip;
                    void (*provoke)();
                };

                const Provocation provocations[] {
                    { lengthOverBytesThatAreNotUtf8, [] { juce::ignoreUnused (juce::String::fromUTF8 ("\x80", 1)); } },
                    { indexPastACharacterThatDecodesToZero,
                      [] { juce::ignoreUnused (juce::String (juce::CharPointer_UTF8 ("x\xe0\x80\x80y"))[2]); } },
                };

                std::vector<Site> found;
                const auto before = pulsewright::assertionHandler;
                auto* const log = std::cerr.rdbuf (nullptr);

                for (const auto& provocation : provocations)
                {
                    recorded().clear();
                    pulsewright::assertionHandler = [] (const char* file, int line) { recorded().push_back ({ 0, file, line }); };
                    provocation.provoke();
                    pulsewright::assertionHandler = before;

                    // Only a provocation that raised exactly one assertion names its site.
                    if (recorded().size() == 1)
                        found.push_back ({ provocation.slip, recorded().front().file, recorded().front().line });
                }

                std::cerr.rdbuf (log);
                std::cerr.clear();
                return found;
            }();

            return sites;
        }

        static void letKnownSlipsThrough (const char* file, int line)
        {
            for (const auto& site : knownSites())
                if ((allowed() & site.slip) != 0 && site.line == line && std::strcmp (site.file, file) == 0)
                    return;

            if (auto handler = outer())
                handler (file, line);
        }
       #endif

        JUCE_DECLARE_NON_COPYABLE (ScopedKnownSlips)
    };

    //==========================================================================
    // The framework's strings made of `bytes` (which may hold zeros: text ends at
    // the first), and what each operation makes of them. Two of the calls assert
    // on such bytes (see ScopedKnownSlips) and then do what another call does
    // without asserting; each assertion costs the framework a read of
    // /proc/self/status, so only `throughAssertions` makes each of them once,
    // and the rest of their work goes through the calls that do not assert.
    inline juce::String checkText (const std::string& bytes, bool throughAssertions)
    {
        const std::string text (bytes.c_str());
        size_t codePoints = 0;
        const auto utf8 = isUtf8 (text, codePoints);
        const auto what = [&text] { return describe (text); };

        const juce::String s (juce::CharPointer_UTF8 (text.c_str()));

        if (bytesOf (s) != text || s.getNumBytesAsUTF8() != text.size())
            return "a string made of " + what() + " holds " + describe (bytesOf (s));

        if (bytesOf (juce::String::fromUTF8 (text.c_str())) != text)
            return "fromUTF8 without a length made " + describe (bytesOf (juce::String::fromUTF8 (text.c_str()))) + " of " + what();

        if (! bytes.empty())
        {
            // Over a buffer of exactly the bytes, with no zero after them. Past
            // its assertion fromUTF8() makes the string of the range.
            const std::vector<char> exact (bytes.begin(), bytes.end());

            for (const auto taken : { exact.size(), exact.size() - 1, exact.size() / 2, (size_t) 1 })
            {
                if (taken == 0)
                    continue;

                const std::string expected (std::string (exact.data(), taken).c_str());
                std::string made;

                if (taken == exact.size() && throughAssertions)
                {
                    const ScopedKnownSlips slips;
                    made = bytesOf (juce::String::fromUTF8 (exact.data(), (int) taken));
                }
                else
                {
                    made = bytesOf (juce::String (juce::CharPointer_UTF8 (exact.data()), juce::CharPointer_UTF8 (exact.data() + taken)));
                }

                if (made != expected)
                    return "fromUTF8 of the first " + juce::String ((int) taken) + " bytes of " + describe (bytes)
                           + " made " + describe (made);
            }
        }

        {
            const auto decoded = bytesOf (juce::String (bytes));

            if (decoded.size() > text.size() || (utf8 && decoded != text))
                return "a string made of the std::string " + what() + " holds " + describe (decoded);
        }

        //======================================================================
        // The walk, and the framework's count of characters.
        const auto* const start = s.toRawUTF8();
        const auto* const end = start + text.size();
        std::vector<size_t> offsets;

        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (p.getAddress() < start || p.getAddress() >= end)
                return "a walk along " + what() + " stepped outside its bytes, at " + juce::String ((juce::int64) (p.getAddress() - start));

            offsets.push_back ((size_t) (p.getAddress() - start));
        }

        const auto walked = (int) offsets.size();
        offsets.push_back (text.size());
        const auto length = s.length();
        // The characters up to the first one that decodes to zero, where decoding
        // copies stop.
        const auto decoded = (int) s.getCharPointer().lengthUpTo ((size_t) walked);

        if (length > walked || (utf8 && (size_t) length != codePoints))
            return "the framework counts " + juce::String (length) + " characters in " + what() + ", a walk "
                   + juce::String (walked);

        for (const size_t limit : { (size_t) 1, (size_t) 3, (size_t) length, (size_t) 1000 })
        {
            const auto limited = bytesOf (juce::String (juce::CharPointer_UTF8 (text.c_str()), limit));

            if (limited.size() > text.size() || (utf8 && ! startsWith (text, limited))
                || (utf8 && limit >= (size_t) length && limited != text))
                return "at most " + juce::String ((int) limit) + " characters of " + what() + " made " + describe (limited);
        }

        {
            // Indexing asserts past the first character that decodes to zero,
            // and then reads as the string's character pointer does.
            const auto decodable = juce::jmin (decoded, length);
            juce::juce_wchar sink = 0;

            for (int i = 0; i < length; ++i)
            {
                if (i <= decodable)
                {
                    sink ^= s[i];
                }
                else if (i == decodable + 1 && throughAssertions)
                {
                    const ScopedKnownSlips slips;
                    sink ^= s[i];
                }
                else
                {
                    sink ^= s.getCharPointer()[i];
                }
            }

            juce::ignoreUnused (sink);
        }

        //======================================================================
        // Substrings. Every start for a name; for a long input, enough of them to
        // reach each part of it without making the check quadratic.
        std::vector<int> starts;

        for (int from = 0; from < length; from += juce::jmax (1, length / 64))
            starts.push_back (from);

        starts.push_back (length);
        starts.push_back (length + 1);

        for (const auto from : starts)
        {
            const auto tail = bytesOf (s.substring (from));

            if (! endsWith (text, tail) || (from < length && tail != text.substr (offsets[(size_t) from])))
                return "substring (" + juce::String (from) + ") of " + what() + " is " + describe (tail);

            for (const auto to : { from, from + 1, from + 3, length + 1 })
            {
                const auto part = bytesOf (s.substring (from, to));
                const auto at = offsets[(size_t) juce::jmin (from, walked)];

                if (text.compare (at, part.size(), part) != 0)
                    return "substring (" + juce::String (from) + ", " + juce::String (to) + ") of " + what() + " is " + describe (part);
            }
        }

        for (const auto count : { 0, 1, 2, 3, length })
        {
            const auto last = bytesOf (s.getLastCharacters (count));
            const auto dropped = bytesOf (s.dropLastCharacters (count));

            if (! endsWith (text, last))
                return "the last " + juce::String (count) + " characters of " + what() + " are " + describe (last);

            if (dropped.size() > text.size() || (utf8 && ! startsWith (text, dropped)))
                return what() + " without its last " + juce::String (count) + " characters is " + describe (dropped);
        }

        // Trimming walks back from the end, also over text that starts with
        // stray continuation bytes ("\xa9  ", a Latin-1 copyright sign): it
        // keeps the start, and never steps before it.
        if (const auto trimmed = bytesOf (s.trimEnd()); ! startsWith (text, trimmed))
            return what() + " trimmed at its end is " + describe (trimmed);

        juce::ignoreUnused (s.toLowerCase(), s.hash(), s.hashCode64(), s.getLastCharacter());

        //======================================================================
        // Appends and streams carry the bytes as they are.
        {
            juce::String joined ("start ");
            joined += s;
            joined << s;

            if (bytesOf (joined) != "start " + text + text || bytesOf (s + s) != text + text)
                return "appending " + what() + " made " + describe (bytesOf (joined));

            joined.append (s, 5);

            if (! startsWith (bytesOf (joined), "start " + text + text) || bytesOf (joined).size() > 6 + 3 * text.size())
                return "appending 5 characters of " + what() + " made " + describe (bytesOf (joined));
        }

        {
            juce::MemoryOutputStream written;
            written << s;

            if (std::string (static_cast<const char*> (written.getData()), written.getDataSize()) != text)
                return "a stream of " + what() + " got other bytes";
        }

        {
            std::vector<char> copy (s.getNumBytesAsUTF8() + 1);
            const auto copied = s.copyToUTF8 (copy.data(), copy.size());

            if (copied > copy.size() || std::memchr (copy.data(), 0, copy.size()) == nullptr
                || (utf8 && std::string (copy.data()) != text) || s.copyToUTF8 (nullptr, 0) != copy.size())
                return "a copy of " + what() + " into " + juce::String ((int) copy.size()) + " bytes went wrong";
        }

        {
            // Each conversion is kept with the string and may move it: each is
            // measured before the next is made.
            const auto units16 = std::char_traits<char16_t>::length (reinterpret_cast<const char16_t*> (s.toUTF16().getAddress()));

            if (units16 > text.size())
                return what() + " in UTF-16 takes more units than it has bytes";

            // UTF-32 (and so the wide characters here) is sized by length() and
            // written a unit for each character decoding finds: the two count
            // the same steps, or a copy of a run of stray continuation bytes
            // runs past its buffer.
            const auto units32 = std::char_traits<char32_t>::length (reinterpret_cast<const char32_t*> (s.toUTF32().getAddress()));
            const auto wide = std::wcslen (s.toWideCharPointer());

            if (units32 > (size_t) length || wide > (size_t) length || (utf8 && units32 != codePoints))
                return what() + " in UTF-32 takes more units than it has characters, or for UTF-8 not one unit a character";
        }

        return {};
    }

    //==========================================================================
    // A file of the path <folder>/<name> (the name up to its first zero).
    // Whatever the name, the file's parts are parts of its path; when the
    // framework reads no separator in the name, the file keeps the path whole.
    inline juce::String checkFileOf (const std::string& folder, const std::string& bytes)
    {
        const std::string name (bytes.c_str());
        const auto path = folder + "/" + name;
        const juce::String pathText (juce::CharPointer_UTF8 (path.c_str()));
        const juce::String nameText (juce::CharPointer_UTF8 (name.c_str()));

        const juce::File file (pathText);

        const auto full = bytesOf (file.getFullPathName());
        const auto fileName = bytesOf (file.getFileName());
        const auto bare = bytesOf (file.getFileNameWithoutExtension());
        const auto extension = bytesOf (file.getFileExtension());
        const auto parent = bytesOf (file.getParentDirectory().getFullPathName());

        if (! endsWith (full, fileName) || ! startsWith (fileName, bare) || ! endsWith (full, extension)
            || ! startsWith (full, parent))
            return "the parts of the file " + describe (full) + " are not parts of its path: " + describe (fileName)
                   + ", " + describe (bare) + ", " + describe (extension) + ", " + describe (parent);

        {
            const ScopedKnownSlips slips;

            for (auto* extensions : { "ttf;pfb;pcf;otf", "mid", ".mid", "sng;mid;midi", "" })
                juce::ignoreUnused (file.hasFileExtension (extensions));
        }

        // The separator is read by decoding: an overlong '/' (C0 AF) or a stray
        // continuation byte such as AF reads as one. Such a name is a path to
        // the framework, and "." or ".." one step of it.
        const bool oneName = name.size() > 0 && name != "." && name != ".."
                             && ! nameText.containsChar ('/') && ! pathText.endsWithChar ('/');

        if (oneName && (full != path || fileName != name || parent != folder))
            return "the file of the path " + describe (path) + " is " + describe (full) + ", named " + describe (fileName);

        // A name that reads as starting with '/' or '~' is no child to
        // getChildFile but a path of its own, the latter below the user's home
        // (and it asserts on one holding a '\\' before any '/', as on a path
        // written for another system). One that reads as starting with '.' may
        // be a step up or a step in place.
        if (juce::File::isAbsolutePath (nameText))
            return {};

        const juce::File folderFile (juce::String (juce::CharPointer_UTF8 (folder.c_str())));
        const auto child = bytesOf (folderFile.getChildFile (nameText).getFullPathName());

        if (oneName && nameText.getCharPointer()[0] != '.' && child != path)
            return "the child " + describe (name) + " of " + describe (folder) + " is " + describe (child);

        return {};
    }

    //==========================================================================
    // The files below `folder` (at `top`, holding what `onDisk` says: true for a
    // folder) as the framework's iterator lists them: every file, recursively,
    // each asked for its extension as the font scan does; and those directly in
    // it whose name ends in ".mid", as the chooser lists a folder.
    //
    // Two faults of the framework's, left to it, keep some of the files from the
    // iterator; below where they strike the listing is not held to the disk:
    //  - It skips every name that reads as nothing but dots, to leave out "."
    //    and "..", and reads by decoding: a name of overlong dots (C0 AE) is
    //    skipped too, and a folder named so is never entered.
    //  - It joins a folder's path and the names in it with the separator unless
    //    it reads the path as ending in one already, by decoding its last
    //    character. A folder whose last character decodes to '/' reads so: a
    //    stray AF (a Latin-1 macron, "\xc2\xaf") or an overlong C0 AF. The files in it are listed
    //    glued to its name, as paths that name nothing or something else, and
    //    nothing below it is reached but by such a path.
    inline juce::String checkListings (const juce::File& folder, const std::string& top,
                                       const std::map<std::string, bool>& onDisk)
    {
        std::set<std::string> files, skippedFiles, listed, listedMidi;
        std::vector<std::string> unreachedFolders, misjoinedFolders;

        for (const auto& [path, isFolder] : onDisk)
        {
            const auto name = path.substr (path.rfind ('/') + 1);
            const auto readAsDots = juce::String (juce::CharPointer_UTF8 (name.c_str())).containsOnly (".");

            if (! isFolder)
            {
                files.insert (path);

                if (readAsDots)
                    skippedFiles.insert (path);
            }
            else if (readAsDots)
            {
                unreachedFolders.push_back (path + "/");
            }
            else if (juce::String (juce::CharPointer_UTF8 (path.c_str())).endsWithChar ('/'))
            {
                unreachedFolders.push_back (path + "/");
                misjoinedFolders.push_back (path);
            }
        }

        const auto startsWithAny = [] (const std::string& path, const std::vector<std::string>& starts)
        {
            for (const auto& start : starts)
                if (path.size() > start.size() && startsWith (path, start))
                    return true;

            return false;
        };

        const ScopedKnownSlips slips;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            juce::ignoreUnused (file.hasFileExtension ("ttf;pfb;pcf;otf"), entry.isHidden());
            const auto path = bytesOf (file.getFullPathName());

            if (files.count (path) == 0 && ! startsWithAny (path, misjoinedFolders))
                return "the framework's folder iterator listed " + describe (path) + ", which names no file there";

            // A glued path can lead into another folder of that name, listed twice.
            if (! listed.insert (path).second && ! startsWithAny (path, misjoinedFolders))
                return "the framework's folder iterator listed " + describe (path) + " twice";
        }

        for (const auto& path : files)
            if (listed.count (path) == 0 && skippedFiles.count (path) == 0 && ! startsWithAny (path, unreachedFolders))
                return "the framework's folder iterator left out " + describe (path);

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.mid"))
        {
            const auto path = bytesOf (file.getFullPathName());

            if (files.count (path) == 0 || path.find ('/', top.size() + 1) != std::string::npos)
                return "the folder's files matching \"*.mid\" hold " + describe (path) + ", which names no file directly in it";

            listedMidi.insert (path);
        }

        for (const auto& path : files)
            if (path.find ('/', top.size() + 1) == std::string::npos && endsWith (path, ".mid") && listedMidi.count (path) == 0)
                return "the folder's files matching \"*.mid\" left out " + describe (path);

        return {};
    }
}
