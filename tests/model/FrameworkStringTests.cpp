// The framework's strings made from bytes that are not UTF-8, as the framework
// itself makes them of every name in a folder it lists (the font scan, the
// import chooser) and of environment values. Each must keep to its buffer
// whatever the bytes: the build compiles the framework's core module with a
// mend for exactly this, and these tests fail under AddressSanitizer without it.
// A name keeps its bytes whole, so that a file named so can still be opened.

#include <gtest/gtest.h>

#include "common/BadNames.h"
#include "common/TestSupport.h"

#include <algorithm>
#include <set>

namespace
{
    struct NotText
    {
        const char* what;
        std::string bytes;
        // The framework decodes a stray continuation byte as the character of
        // its low bits, so AF reads as "/" and AE as "." wherever a path is
        // taken apart by its characters: such a name does not stay one name.
        bool readsAsPath = false;
    };

    // Byte sequences that are not UTF-8, each as text of its own; longer ones
    // make a write past a buffer sized short land well outside it.
    std::vector<NotText> notText()
    {
        const std::string letters (240, 'a');

        return {
            { "an encoded zero (E0 80 80) with 240 letters after it", "x\xe0\x80\x80" + letters },
            { "a lone 80 followed by text", "a\x80" "cde" },
            { "a lone 80 followed by 240 letters", "\x80" + letters },
            { "a lone C0 followed by text", "\xc0 la claire" },
            { "a lone C0 followed by 240 letters", "x\xc0" + letters },
            { "a lone E0 followed by text", "\xe0 la" },
            { "a lone E0 followed by 240 letters", "x\xe0" + letters },
            { "a lone F0 followed by text", "\xf0 fin" },
            { "a lone F0 followed by 240 letters", "x\xf0" + letters },
            { "\"\xc3\x80 la claire fontaine\" in Latin-1", "\xc0 la claire fontaine" },
            { "\"Voil\xc3\xa0 - remix\" in Latin-1", "Voil\xe0 - remix" },
            { "\"5\xe2\x82\xac jingle - take 2\" in CP1252", "5\x80 jingle - take 2" },
            { "a sequence cut off at the end", "cut\xe2\x82" },
            { "a lead byte at the very end (\"Voil\xc3\xa0\" in Latin-1)", "Voil\xe0" },
            { "a lead byte of four at the very end", "end\xf0" },
            { "past U+10FFFF (F4 90 80 80)", "big\xf4\x90\x80\x80" },
            { "a surrogate (ED A0 80)", "sur\xed\xa0\x80" },
            { "an overlong letter in two bytes", "B\xc1\xa1llad" },
            { "an overlong letter in four bytes", "B\xf0\x80\x81\xa1llad" },
            { "continuation bytes first", "\x80\x80\x80tail" },
            { "a run of stray continuation bytes (Latin-1 \"\xc2\xa9\" 64 times)", "x" + std::string (64, '\xa9') },
            { "Latin-1 \"\xc2\xae\xc2\xaf\" (AE AF), which decode as \"./\"", "name \xae\xaf", true },
            { "Latin-1 \"\xc2\xa9\" then only spaces", "\xa9  " },
        };
    }

    std::string bytesOf (const juce::String& s)
    {
        return std::string (s.toRawUTF8(), s.getNumBytesAsUTF8());
    }

    juce::String frameworkText (const std::string& bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes.c_str()));
    }

    bool isSliceOf (const std::string& part, const std::string& whole)
    {
        return whole.find (part) != std::string::npos;
    }

    class NotTextFolder
    {
    public:
        NotTextFolder()
            : folder (testsupport::getTestHome().getChildFile ("names-" + juce::Uuid().toString())),
              path (folder.getFullPathName().toStdString())
        {
            folder.createDirectory();
        }

        ~NotTextFolder() { badnames::removeTree (path); }

        const juce::File folder;
        const std::string path;
    };
}

TEST (FrameworkString, TextMadeOfBytesThatAreNotUtf8KeepsThemWholeAndWithinItsBuffer)
{
    for (const auto& c : notText())
    {
        SCOPED_TRACE (c.what);
        const auto s = frameworkText (c.bytes);

        EXPECT_EQ (bytesOf (s), c.bytes) << "a string made from the bytes keeps them all";
        EXPECT_EQ (s.getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_EQ (bytesOf (juce::String::fromUTF8 (c.bytes.c_str())), c.bytes);
        // From a std::string the framework copies what decoding sees, which
        // never takes more bytes than were there.
        EXPECT_LE (juce::String (c.bytes).getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_EQ (bytesOf (juce::String (s)), c.bytes);

        {
            // Sized input that is not UTF-8 is a caller's slip the framework
            // asserts on in debug builds; it must still stay in bounds.
            testsupport::ScopedExpectedAssertions expected;
            EXPECT_EQ (bytesOf (juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size())), c.bytes);
        }

        for (const size_t limit : { (size_t) 1, (size_t) 3, (size_t) 1000 })
        {
            const auto limited = juce::String (juce::CharPointer_UTF8 (c.bytes.c_str()), limit);
            EXPECT_LE (limited.getNumBytesAsUTF8(), c.bytes.size()) << "at most " << limit << " characters";
        }

        juce::String appended ("start ");
        appended += s;
        appended << s;
        appended.append (s, 5);
        EXPECT_EQ (bytesOf (appended).substr (0, 6 + 2 * c.bytes.size()), "start " + c.bytes + c.bytes);

        juce::MemoryOutputStream written;
        written << s;
        EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getDataSize()), c.bytes)
            << "a stream gets the string's own bytes";

        // Sized by the framework's own count, a copy ends within its buffer.
        std::vector<char> copy (s.getNumBytesAsUTF8() + 1, 'z');
        EXPECT_LE (s.copyToUTF8 (copy.data(), copy.size()), copy.size());
        EXPECT_NE (std::find (copy.begin(), copy.end(), 0), copy.end());
        EXPECT_EQ (s.copyToUTF8 (nullptr, 0), copy.size());
    }
}

TEST (FrameworkString, WalksAndPartsOfSuchTextStayWithinItsBytes)
{
    for (const auto& c : notText())
    {
        SCOPED_TRACE (c.what);
        const auto s = frameworkText (c.bytes);
        const auto length = s.length();

        // Every character a walk reaches lies within the bytes.
        auto walked = 0;
        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        {
            ASSERT_LT (p.getAddress(), s.toRawUTF8() + c.bytes.size());
            ++walked;
        }

        EXPECT_EQ ((int) length, walked) << "the length counts what a walk reaches";

        // A walk back steps over the very characters a walk forwards did.
        std::vector<const char*> starts;
        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            starts.push_back (p.getAddress());

        auto back = s.getCharPointer().findTerminatingNull();
        for (auto start = starts.rbegin(); start != starts.rend(); ++start)
            EXPECT_EQ ((const void*) (--back).getAddress(), (const void*) *start);

        {
            // Indexing past a byte that decodes to zero is a slip the framework
            // asserts on in debug builds; the walk must still stay in bounds.
            testsupport::ScopedExpectedAssertions expected;

            for (int i = 0; i < length; ++i)
                (void) s[i];
        }

        for (int start = 0; start <= length; ++start)
        {
            EXPECT_TRUE (isSliceOf (bytesOf (s.substring (start)), c.bytes)) << "from " << start;
            EXPECT_TRUE (isSliceOf (bytesOf (s.substring (start, start + 3)), c.bytes)) << "from " << start;
        }

        EXPECT_TRUE (isSliceOf (bytesOf (s.getLastCharacters (2)), c.bytes));
        EXPECT_TRUE (isSliceOf (bytesOf (s.trimEnd()), c.bytes));
        EXPECT_TRUE (isSliceOf (bytesOf (s.fromLastOccurrenceOf (" ", false, false)), c.bytes));

        // These copy what decoding sees: never more bytes than there were.
        EXPECT_LE (s.dropLastCharacters (1).getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_LE (s.upToFirstOccurrenceOf (" ", false, false).getNumBytesAsUTF8(), c.bytes.size());
        EXPECT_LE (s.replace ("a", "b").getNumBytesAsUTF8(), c.bytes.size());

        (void) s.getLastCharacter();
        (void) s.endsWith ("remix");
        (void) s.endsWithIgnoreCase ("tail");
        (void) s.hash();
        (void) s.compareNatural ("Ballad");
        (void) s.matchesWildcard ("*.mid", true);
        (void) s.containsOnly (".");

        EXPECT_LE (s.toLowerCase().length(), walked);
        EXPECT_LE (s.paddedRight (' ', 300).length(), 300 + walked);
        EXPECT_EQ (s.quoted().getNumBytesAsUTF8(), c.bytes.size() + 2);
        EXPECT_EQ ((juce::StringArray { s, s }.joinIntoString ("/").getNumBytesAsUTF8()), 2 * c.bytes.size() + 1);

        EXPECT_LE (std::char_traits<char16_t>::length ((const char16_t*) s.toUTF16().getAddress()), c.bytes.size());
        EXPECT_LE (std::char_traits<char32_t>::length ((const char32_t*) s.toUTF32().getAddress()), (size_t) walked);
        EXPECT_LE (std::wcslen (s.toWideCharPointer()), (size_t) walked);
        EXPECT_TRUE (c.bytes.rfind (bytesOf (s.trimEnd()), 0) == 0) << "trimming the end leaves the start";
        EXPECT_EQ (bytesOf (s.trimEnd()).size(), c.bytes.find_last_not_of (' ') + 1);
    }
}

// Two names that differ in their bytes are two names, also where decoding makes
// the same of them: a byte that decodes to zero, two Latin-1 letters that both
// decode to a tab, an overlong form of a letter. Told apart by what decoding
// makes of them, the chooser's listing kept one of each pair and a File named
// the other too. Valid text keeps the order of its characters.
TEST (FrameworkString, TextsThatDifferInTheirBytesAreNeverEqual)
{
    const std::pair<std::string, std::string> pairs[] = {
        { "5\x80 jingle - take 2.mid", "5\x80 jingle - take 3.mid" },
        { "\xc0 la claire fontaine.mid", "\xc0 bient\xf4t.mid" },
        { "\xc9t\xe9.mid", "\xe9t\xe9.mid" },
        { "B\xc1\xa1llad.mid", "Ballad.mid" },
        { "x\xe0\x80\x80" "abc", "x" },
        { "\xe0", "" },
    };

    const auto folder = testsupport::getTestHome().getFullPathName() + "/";

    for (const auto& [first, second] : pairs)
    {
        SCOPED_TRACE (badnames::describe (first) + " and " + badnames::describe (second));
        const auto a = frameworkText (first), b = frameworkText (second);

        EXPECT_NE (a, b);
        EXPECT_NE (a.compare (b), 0);
        EXPECT_EQ (a.compare (b) < 0, b.compare (a) > 0);
        EXPECT_EQ (a, frameworkText (first)) << "the same bytes are the same text";
        EXPECT_NE (juce::File (folder + a), juce::File (folder + b));
        EXPECT_EQ (juce::File (folder + a), juce::File (folder + frameworkText (first)));
    }

    // Valid UTF-8: the order of the characters, whatever their length in bytes.
    const std::u32string ordered[] = { U"", U"A", U"Ab", U"a", U"z", U"\u00e9", U"\u0800", U"\u20ac", U"\uffff", U"\U0001f3b5" };

    for (const auto& left : ordered)
    {
        for (const auto& right : ordered)
        {
            const auto l = juce::String (juce::CharPointer_UTF32 ((const juce::juce_wchar*) left.c_str()));
            const auto r = juce::String (juce::CharPointer_UTF32 ((const juce::juce_wchar*) right.c_str()));
            const auto expected = left.compare (right);
            const auto got = l.compare (r);
            EXPECT_EQ (got < 0, expected < 0) << l << " against " << r;
            EXPECT_EQ (got == 0, expected == 0) << l << " against " << r;
        }
    }
}

TEST (FrameworkString, FilesNamedSoKeepTheirNamesAndOpen)
{
    NotTextFolder scratch;

    for (const auto& c : notText())
    {
        SCOPED_TRACE (c.what);
        const auto name = c.bytes + ".mid";
        const auto content = "MThd of " + c.bytes;
        ASSERT_TRUE (badnames::writeFile (badnames::join (scratch.path, name), content));

        const juce::File file (scratch.folder.getFullPathName() + "/" + frameworkText (name));

        if (c.readsAsPath)
        {
            // Taken apart at the "/" it reads, the path's "." parts were
            // copied with a negative length; it must stay within its bytes.
            EXPECT_TRUE (isSliceOf (bytesOf (file.getFileName()), name));
            EXPECT_TRUE (file.existsAsFile());
            continue;
        }

        EXPECT_EQ (bytesOf (file.getFileName()), name);
        EXPECT_EQ (bytesOf (file.getFileNameWithoutExtension()), c.bytes);
        EXPECT_EQ (file.getFileExtension(), ".mid");
        EXPECT_TRUE (file.hasFileExtension (".mid"));
        // Without the dot too, as the font scan asks, and with no assertion: the
        // dot is the byte before the suffix, whatever the bytes before it.
        EXPECT_TRUE (file.hasFileExtension ("mid"));
        EXPECT_TRUE (file.hasFileExtension ("sng;mid;midi"));
        EXPECT_FALSE (file.hasFileExtension ("id"));
        EXPECT_FALSE (file.hasFileExtension ("ttf;pfb;pcf;otf"));
        EXPECT_EQ (file.getParentDirectory(), scratch.folder);
        EXPECT_EQ (bytesOf (scratch.folder.getChildFile (frameworkText (name)).getFullPathName()),
                   scratch.path + "/" + name);

        // The bytes reach the file system unchanged: the file is there and opens.
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getSize(), (juce::int64) content.size());
        juce::MemoryBlock read;
        ASSERT_TRUE (file.loadFileAsData (read));
        EXPECT_EQ (std::string (static_cast<const char*> (read.getData()), read.getSize()), content);
    }
}

TEST (FrameworkString, TheFrameworksFolderIteratorListsSuchNamesByTheirBytes)
{
    NotTextFolder scratch;
    const auto inner = badnames::join (scratch.path, "fonts \xe9t\xe9");
    ASSERT_TRUE (badnames::makeFolder (inner));

    std::set<std::string> expected, expectedMidi;

    for (const auto& c : notText())
    {
        for (const auto& folder : { scratch.path, inner })
        {
            ASSERT_TRUE (badnames::writeFile (badnames::join (folder, c.bytes + ".mid"), "MThd"));
            ASSERT_TRUE (badnames::writeFile (badnames::join (folder, c.bytes), "x"));
            expected.insert (badnames::join (folder, c.bytes + ".mid"));
            expected.insert (badnames::join (folder, c.bytes));
            expectedMidi.insert (badnames::join (folder, c.bytes + ".mid"));
        }
    }

    ASSERT_TRUE (badnames::writeFile (badnames::join (scratch.path, "good.mid"), "MThd"));
    expected.insert (badnames::join (scratch.path, "good.mid"));
    expectedMidi.insert (badnames::join (scratch.path, "good.mid"));

    // As the font scan walks its folders: everything, recursively, asking each
    // name for its extension.
    std::set<std::string> listed;
    for (const auto& entry : juce::RangedDirectoryIterator (scratch.folder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        EXPECT_FALSE (file.hasFileExtension ("ttf;pfb;pcf;otf"));
        EXPECT_TRUE (file.existsAsFile()) << badnames::describe (bytesOf (file.getFullPathName()));
        listed.insert (bytesOf (file.getFullPathName()));
    }

    EXPECT_EQ (listed, expected);

    std::set<std::string> listedMidi;
    for (const auto& file : scratch.folder.findChildFiles (juce::File::findFiles, true, "*.mid"))
        listedMidi.insert (bytesOf (file.getFullPathName()));

    EXPECT_EQ (listedMidi, expectedMidi);
}

TEST (FrameworkString, AnEnvironmentValueThatIsNotUtf8KeepsItsBytes)
{
    const auto before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const std::string home = "/tmp/home \xc0 la claire fontaine " + std::string (240, 'a');

    ::setenv ("HOME", home.c_str(), 1);
    const auto found = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto value = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", before.toRawUTF8(), 1);

    EXPECT_EQ (bytesOf (found.getFullPathName()), home);
    EXPECT_EQ (bytesOf (value), home);
}

#if defined (PULSEWRIGHT_COMPILE_COMMANDS) && defined (PULSEWRIGHT_MENDED_MODULES)
// Every compilation must see the mended core module: one that found the
// packaged header instead would compile the old inline functions beside the
// new ones, and which of the two the program runs would be up to the linker.
TEST (FrameworkBuild, EveryCompilationFindsTheMendedCoreModuleFirst)
{
    const juce::File commandsFile (PULSEWRIGHT_COMPILE_COMMANDS);
    const juce::File mended (PULSEWRIGHT_MENDED_MODULES);
    ASSERT_TRUE (commandsFile.existsAsFile()) << commandsFile.getFullPathName();

    const auto commands = juce::JSON::parse (commandsFile);
    ASSERT_TRUE (commands.isArray());
    ASSERT_GT (commands.size(), 10);

    for (const auto& command : *commands.getArray())
    {
        const auto file = command["file"].toString();
        const juce::File folder (command["directory"].toString());
        SCOPED_TRACE (file.toStdString());

        juce::StringArray words;
        words.addTokens (command["command"].toString(), " ", "\"");
        words.removeEmptyStrings();

        // Angle-bracket includes search every -I folder, then every -isystem one.
        juce::StringArray plain, system;
        for (int i = 0; i < words.size(); ++i)
        {
            const auto& word = words[i];

            if (word == "-I" || word == "-isystem")
                (word == "-I" ? plain : system).add (words[++i].unquoted());
            else if (word.startsWith ("-isystem"))
                system.add (word.substring (8).unquoted());
            else if (word.startsWith ("-I"))
                plain.add (word.substring (2).unquoted());
        }

        plain.addArray (system);
        juce::File provider;

        for (const auto& path : plain)
        {
            const auto candidate = juce::File::isAbsolutePath (path) ? juce::File (path) : folder.getChildFile (path);

            if (candidate.getChildFile ("juce_core/juce_core.h").existsAsFile())
            {
                provider = candidate;
                break;
            }
        }

        EXPECT_EQ (provider.getFullPathName(), mended.getFullPathName()) << "the core module's header comes from elsewhere";
        EXPECT_FALSE (file.contains ("/juce_core/") && ! juce::File (file).isAChildOf (mended))
            << "the core module's source is compiled from elsewhere";
    }
}
#endif
