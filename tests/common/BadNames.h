#pragma once

// Names that are not UTF-8 text, as archives and other systems leave them in the
// user's folders, and the means to make, find and remove them by their bytes.
// The program's own listings leave such names out before any framework string is
// made of them; the tests make, check and remove them here, with the system's
// calls on std::string paths, so that what they check never depends on how the
// framework reads such bytes. (The framework's own string once wrote past its
// buffer for them; the build compiles it mended, see FrameworkStringTests.)

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace badnames
{
    // "x", an encoded zero byte, 240 letters, ".sng": decoded text ends after the "x".
    inline std::string encodedZeroDocument()   { return "x\xe0\x80\x80" + std::string (240, 'a') + ".sng"; }
    // "Ballad.sng" with its "a" encoded in two bytes where one belongs.
    inline std::string overlongLetterDocument() { return "B\xc1\xa1llad.sng"; }
    // "café.sng" in Latin-1: a lone E9 byte.
    inline std::string latin1Document()        { return "caf\xe9.sng"; }
    // A folder named in Latin-1 ("Ordner é").
    inline std::string latin1Folder()          { return "Ordner \xe9"; }

    // Names of MIDI files as other systems write them, without their extension:
    // "À la claire fontaine" and "Voilà - remix" in Latin-1, "5€ jingle - take 2"
    // in CP1252, and an encoded zero with 240 letters after it.
    inline std::vector<std::string> songNames()
    {
        // Some differ only after a byte that decodes to zero, or in bytes that
        // decode alike (Latin-1 "É" and "é" both to a tab): told apart by their
        // characters they would be one name.
        return { "\xc0 la claire fontaine", "\xc0 bient\xf4t", "Voil\xe0 - remix", "5\x80 jingle - take 2",
                 "5\x80 jingle - take 3", "\xc9t\xe9", "\xe9t\xe9", "x\xe0\x80\x80" + std::string (240, 'a') };
    }

    // A folder of songs named in Latin-1 ("Chansons à boire").
    inline std::string latin1SongFolder()      { return "Chansons \xe0 boire"; }

    // Every bad document name above.
    inline std::vector<std::string> documents()
    {
        return { encodedZeroDocument(), overlongLetterDocument(), latin1Document() };
    }

    // Names as archives and synced folders bring them, each ending in ".sng" so
    // that a listing of documents would take it; `usable` when it is strict
    // UTF-8 and may become framework text.
    struct Kind
    {
        const char* what;
        std::string bytes;
        bool usable;
    };

    inline std::vector<Kind> kinds()
    {
        return {
            { "an encoded zero (E0 80 80) with 240 letters after it", encodedZeroDocument(), false },
            { "an overlong 'a' that shows as \"Ballad\"", overlongLetterDocument(), false },
            { "an overlong 'a' in three bytes (E0 81 A1)", "B\xe0\x81\xa1llad.sng", false },
            { "an overlong 'a' in four bytes (F0 80 81 A1)", "B\xf0\x80\x81\xa1llad.sng", false },
            { "an encoded zero in four bytes (F0 80 80 80)", "x\xf0\x80\x80\x80" + std::string (240, 'a') + ".sng", false },
            { "Latin-1, not UTF-8", latin1Document(), false },
            { "a lone continuation byte", "x\x80y.sng", false },
            { "a surrogate encoded (ED A0 80)", "sur\xed\xa0\x80.sng", false },
            { "past U+10FFFF (F4 90 80 80)", "big\xf4\x90\x80\x80.sng", false },
            { "a sequence cut short", "cut\xe2\x82.sng", false },
            { "a line feed", "Line\nFeed.sng", true },
            { "a zero-width non-joiner, U+200C (Persian)", "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85.sng", true },
            { "a zero-width joiner, U+200D (an emoji sequence)", "Band \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x8e\xa4.sng", true },
            { "a right-to-left override, U+202E", "Song\xe2\x80\xaegns.exe.sng", true },
        };
    }

    inline std::string join (const std::string& folder, const std::string& name)
    {
        return folder + "/" + name;
    }

    // The path with every byte outside printable ASCII as \xNN, for messages.
    inline std::string describe (const std::string& path)
    {
        static const char* const digits = "0123456789abcdef";
        std::string text;

        for (auto c : path)
        {
            const auto byte = (unsigned char) c;

            if (byte >= 0x20 && byte < 0x7f && byte != '\\')
                text += c;
            else
                text += std::string ("\\x") + digits[byte >> 4] + digits[byte & 15];
        }

        return text;
    }

    // A new file with that content (never through a link); false when it could
    // not be made whole. A modification time other than 0 is set on it.
    inline bool writeFile (const std::string& path, const std::string& content, std::time_t modified = 0)
    {
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        const auto written = ::write (fd, content.data(), content.size());
        ::close (fd);

        if (written != (ssize_t) content.size())
            return false;

        if (modified != 0)
        {
            const struct timespec times[2] { { modified, 0 }, { modified, 0 } };
            return ::utimensat (AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
        }

        return true;
    }

    inline bool makeFolder (const std::string& path)
    {
        return ::mkdir (path.c_str(), 0755) == 0 || errno == EEXIST;
    }

    // What a folder of songs gets beside its good files: each song name with
    // ".mid" and the content given, each song name without an extension, and the
    // Latin-1 folder with one more song inside. The paths made directly in the
    // folder, or none when one of them could not be made.
    inline std::vector<std::string> writeSongs (const std::string& folder, const std::string& content)
    {
        std::vector<std::string> made;

        for (const auto& name : songNames())
        {
            for (const auto& file : { name + ".mid", name })
            {
                made.push_back (join (folder, file));

                if (! writeFile (made.back(), content))
                    return {};
            }
        }

        made.push_back (join (folder, latin1SongFolder()));

        if (! makeFolder (made.back()) || ! writeFile (join (made.back(), songNames().front() + ".mid"), content))
            return {};

        return made;
    }

    inline bool exists (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0;
    }

    inline bool isFile (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
    }

    // The names directly inside a folder, as bytes.
    inline std::vector<std::string> namesIn (const std::string& folder)
    {
        std::vector<std::string> names;

        if (auto* listing = ::opendir (folder.c_str()))
        {
            while (auto* entry = ::readdir (listing))
                if (std::string name (entry->d_name); name != "." && name != "..")
                    names.push_back (name);

            ::closedir (listing);
        }

        return names;
    }

    inline int removeOne (const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove (path);
        return 0;
    }

    // The folder and all it holds, links as links.
    inline void removeTree (const std::string& path)
    {
        ::nftw (path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }
}
