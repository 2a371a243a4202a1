#pragma once

// Files and folders whose names are bytes, as an archive unpacked into the
// user's folders can leave them: not always UTF-8, and never to be made into a
// framework string. They are made, looked for and removed here through the
// system's calls on byte paths only.

#include <JuceHeader.h>

#include "model/LinkSafeFiles.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawnames
{
    inline std::string pathOf (const juce::File& folder, const std::string& name)
    {
        return folder.getFullPathName().toStdString() + "/" + name;
    }

    inline bool makeFile (const juce::File& folder, const std::string& name, const std::string& content)
    {
        const auto fd = ::open (pathOf (folder, name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        const auto written = ::write (fd, content.data(), content.size());
        ::close (fd);
        return written == (ssize_t) content.size();
    }

    inline bool makeFolder (const juce::File& folder, const std::string& name)
    {
        return ::mkdir (pathOf (folder, name).c_str(), 0777) == 0;
    }

    inline bool exists (const juce::File& folder, const std::string& name)
    {
        struct stat info {};
        return ::lstat (pathOf (folder, name).c_str(), &info) == 0;
    }

    // Removes a folder whatever names it holds (the framework's own removal
    // would list them).
    inline void removeTree (const juce::File& folder)
    {
        linksafe::removeTree (folder);
    }

    struct Name
    {
        const char* what;
        std::string bytes;
        bool usable;        // strict UTF-8: may become framework text
    };

    // Names as they come out of archives and synced folders, each ending in
    // ".sng" so that a listing of documents would take it.
    inline std::vector<Name> documentNames()
    {
        return {
            { "an overlong zero (C0 80... as E0 80 80) with 240 letters after it",
              "x\xe0\x80\x80" + std::string (240, 'a') + ".sng", false },
            { "an overlong 'a' that shows as \"Ballad\"", "B\xc1\xa1llad.sng", false },
            { "Latin-1, not UTF-8", "caf\xe9.sng", false },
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
}
