#pragma once

// The names in the user's folders as a fuzzing entry point (see FuzzTargets.h).
// Files in the document store and the backup folder may come from archives and
// other systems, with names that are any bytes at all; every place that lists a
// folder must cope with them: the "File" dialog's listing, its folder tree, the
// count of the documents a folder holds, and the plug-in's backup step (pruning,
// and the careful replacement that writes the backup).
//
// The input is a list of names: the two bytes no name can hold, '/' and the zero
// byte, separate them. Each name (cut at 255 bytes, the system's limit) is tried
// in every role at once, in a folder made afresh for the input:
//
//     <folder>/<name>                       a file
//     <folder>/<name>.sng                   a document
//     <folder>/<name>.mid                   a file a "*.mid" wildcard takes
//     <folder>/folders/<name>/              a folder in the tree
//     <folder>/folders/<name>/<name>.sng    a document inside it
//     <folder>/folders/<name>/<name>/       a folder below that
//
// Each folder is listed twice, taking every file for a document and with the
// document's own test. Checked besides crashes, sanitizer reports and the
// framework's assertions: each row a listing shows and each folder the tree
// shows is, byte for byte, a file or folder that is there (a name mangled on
// its way into text would name something else, or nothing); the count never
// exceeds the documents on disk; the backup step removes nothing but documents
// directly in its folder, and still writes its backup.
//
// The framework itself meets the same names: its folder iterator makes a string
// of each, for the font scan and the file chooser. So the folder is also listed
// through that iterator, and the whole input and each name are made into the
// framework's strings and files, whose promises FrameworkNames.h checks.
//
// Everything on disk is made, read and removed here by its bytes, never through
// the framework's strings. Message thread.

#include <JuceHeader.h>

#include "engine/PluginProcessor.h"
#include "mainwindow/DirectoryView.h"
#include "mainwindow/DocumentFolderRules.h"
#include "mainwindow/FileSaver.h"
#include "model/DocumentInterfaces.h"

#include "FrameworkNames.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuzztargets
{
    inline constexpr const char* folderNames = "foldernames";

    namespace foldernames
    {
        // The system's limit for one name, and enough names for one input to try
        // many at once while its folder stays quick to make and list.
        constexpr size_t maxNameBytes = 255;
        constexpr size_t maxNames = 32;

        inline const std::string documentExtension { ".sng" };
        inline const std::string midiExtension { ".mid" };
        inline const std::string foldersName { "folders" };
        inline const char* const documentText = "<Pulsewright xmlver=\"1\"/>";

        inline bool endsWith (const std::string& text, const std::string& end)
        {
            return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
        }

        // The names in the input, in order; "." and ".." name no new entry.
        inline std::vector<std::string> namesIn (const uint8_t* data, size_t size)
        {
            std::vector<std::string> names;
            std::string name;

            const auto finish = [&]
            {
                if (! name.empty() && name != "." && name != ".." && names.size() < maxNames)
                    names.push_back (name.substr (0, maxNameBytes));

                name.clear();
            };

            for (size_t i = 0; i < size; ++i)
            {
                if (data[i] == '/' || data[i] == 0)
                    finish();
                else
                    name += (char) data[i];
            }

            finish();
            return names;
        }

        // The name with the extension added (cut first to leave it room), or the
        // name itself when it already ends in it.
        inline std::string nameWithExtension (const std::string& name, const std::string& extension)
        {
            if (endsWith (name, extension))
                return name;

            return name.substr (0, maxNameBytes - extension.size()) + extension;
        }

        // The document of that name.
        inline std::string documentNameFor (const std::string& name)
        {
            return nameWithExtension (name, documentExtension);
        }

        inline void makeFile (const std::string& path)
        {
            const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

            if (fd < 0)
                return;

            const auto length = std::strlen (documentText);
            juce::ignoreUnused (::write (fd, documentText, length));
            ::close (fd);
        }

        inline bool makeFolder (const std::string& path)
        {
            struct stat info {};
            return ::mkdir (path.c_str(), 0755) == 0
                   || (errno == EEXIST && ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode));
        }

        // What lies below a folder, by path: true for a folder. Links are not followed.
        inline void walk (const std::string& folder, std::map<std::string, bool>& out)
        {
            auto* listing = ::opendir (folder.c_str());

            if (listing == nullptr)
                return;

            while (auto* entry = ::readdir (listing))
            {
                const std::string name (entry->d_name);

                if (name == "." || name == "..")
                    continue;

                const auto path = folder + "/" + name;
                struct stat info {};

                if (::lstat (path.c_str(), &info) != 0)
                    continue;

                out[path] = S_ISDIR (info.st_mode);

                if (S_ISDIR (info.st_mode))
                    walk (path, out);
            }

            ::closedir (listing);
        }

        inline int removeEntry (const char* path, const struct stat*, int, struct FTW*)
        {
            ::remove (path);
            return 0;
        }

        // A folder of its own inside HOME (the harness's private one, or the test
        // run's), taken away with all it holds when the object goes.
        class ScratchFolder
        {
        public:
            ScratchFolder()
            {
                const auto* home = std::getenv ("HOME");
                std::string pattern = std::string (home != nullptr && *home != 0 ? home : "/tmp") + "/foldernames-XXXXXX";

                if (::mkdtemp (pattern.data()) != nullptr)
                    path = pattern;
            }

            ~ScratchFolder()
            {
                if (! path.empty())
                    ::nftw (path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
            }

            std::string path;

            JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
        };

        using frameworknames::bytesOf;
        using frameworknames::describe;

        // Takes every file for a document: what the listing shows is then its own
        // doing, not the document test's.
        struct AcceptingGlancer : public FileGlancer
        {
            bool glanceFile (const juce::String&) const override    { return true; }
        };

        // Each row names, byte for byte, a document directly inside the folder,
        // and shows its name without the extension.
        inline juce::String checkRows (const std::string& folder, const std::vector<CategorizedFileChooserSaver::Entry>& rows)
        {
            for (const auto& row : rows)
            {
                const auto path = bytesOf (row.fullPath);
                const auto name = path.size() > folder.size() + 1 ? path.substr (folder.size() + 1) : std::string();
                struct stat info {};

                if (path.compare (0, folder.size() + 1, folder + "/") != 0 || name.empty()
                    || name.find ('/') != std::string::npos)
                    return "a row of the listing of " + describe (folder) + " is not inside it: " + describe (path);

                if (::lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
                    return "a row of the listing names no file that is there: " + describe (path);

                // A hidden ".sng" keeps its whole name: nothing would be left to show.
                if (const auto shown = bytesOf (row.name); shown + documentExtension != name && shown != name)
                    return "a row shows the name " + describe (shown) + " for the file " + describe (name);
            }

            return {};
        }

        // The folder's listing, with every file taken for a document and with the
        // document's own test.
        inline juce::String checkListing (const juce::File& folder, const std::string& path, const FileGlancer& glancer)
        {
            const AcceptingGlancer acceptAll;

            for (const auto* asked : { static_cast<const FileGlancer*> (&acceptAll), &glancer })
            {
                std::vector<CategorizedFileChooserSaver::Entry> rows;
                CategorizedFileChooserSaver::listFile (folder, rows, *asked);

                if (auto problem = checkRows (path, rows); problem.isNotEmpty())
                    return problem;
            }

            return {};
        }

        // Each item below `item` names, byte for byte, a folder that is there,
        // directly inside its parent item's; the listing of each is checked too.
        inline juce::String checkTree (FileTreeViewItem& item, const FileGlancer& glancer)
        {
            const auto folder = bytesOf (item.directory.getFullPathName());

            for (int i = 0; i < item.getNumSubItems(); ++i)
            {
                auto* child = dynamic_cast<FileTreeViewItem*> (item.getSubItem (i));

                if (child == nullptr)
                    return "the tree holds an item that is not a folder's";

                const auto path = bytesOf (child->directory.getFullPathName());
                struct stat info {};

                if (path.compare (0, folder.size() + 1, folder + "/") != 0 || path.size() <= folder.size() + 1
                    || path.find ('/', folder.size() + 1) != std::string::npos)
                    return "a tree item below " + describe (folder) + " is not directly inside it: " + describe (path);

                if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
                    return "a tree item names no folder that is there: " + describe (path);

                juce::ignoreUnused (child->getShownName());

                if (auto problem = checkListing (child->directory, path, glancer); problem.isNotEmpty())
                    return problem;

                if (auto problem = checkTree (*child, glancer); problem.isNotEmpty())
                    return problem;
            }

            return {};
        }

        // A documents' folder holding the names of the input in every role: listed
        // as the dialog lists it, walked as its tree and its count walk it, then
        // pruned and written to as the backup folder.
        inline juce::String listFolderNames (const FileGlancer& glancer, const uint8_t* data, size_t size)
        {
            const ScratchFolder scratch;

            if (scratch.path.empty())
                return "could not make a folder for the names";

            const auto& top = scratch.path;
            const auto folders = top + "/" + foldersName;
            makeFolder (folders);
            const auto names = namesIn (data, size);

            // The framework's strings and files, of the whole input and of each name.
            const std::string input (reinterpret_cast<const char*> (data), size);

            if (auto problem = frameworknames::checkText (input, true); problem.isNotEmpty())
                return problem;

            if (auto problem = frameworknames::checkFileOf (top, input); problem.isNotEmpty())
                return problem;

            for (const auto& name : names)
            {
                if (auto problem = frameworknames::checkText (name, false); problem.isNotEmpty())
                    return problem;

                if (auto problem = frameworknames::checkFileOf (top, name); problem.isNotEmpty())
                    return problem;
            }

            for (const auto& name : names)
            {
                const auto document = documentNameFor (name);
                makeFile (top + "/" + name);
                makeFile (top + "/" + document);
                makeFile (top + "/" + nameWithExtension (name, midiExtension));

                const auto inner = folders + "/" + name;

                if (makeFolder (inner))
                {
                    makeFile (inner + "/" + document);
                    makeFolder (inner + "/" + name);
                }
            }

            std::map<std::string, bool> before;
            walk (top, before);

            // The folder's own path was made here from HOME: text the framework takes.
            const juce::File folder (juce::String::fromUTF8 (top.c_str(), (int) top.size()));

            if (auto problem = frameworknames::checkListings (folder, top, before); problem.isNotEmpty())
                return problem;

            if (auto problem = checkListing (folder, top, glancer); problem.isNotEmpty())
                return problem;

            {
                FileTreeViewItem root (nullptr, "User Data", folder, false);
                root.createDirectoryTree();

                if (auto problem = checkTree (root, glancer); problem.isNotEmpty())
                    return problem;
            }

            int documentsOnDisk = 0;

            for (const auto& [path, isFolder] : before)
                if (! isFolder && endsWith (path, documentExtension))
                    ++documentsOnDisk;

            if (const auto counted = documentfolders::countDocuments (folder); counted > documentsOnDisk)
                return "the count found " + juce::String (counted) + " documents where there are "
                       + juce::String (documentsOnDisk);

            // As the backup folder: pruned down to one backup, then the backup step.
            TempelloPluginAudioProcessor::pruneBackups (folder, 2);

            const juce::MemoryBlock text (documentText, std::strlen (documentText));
            const auto written = TempelloPluginAudioProcessor::writeBackupFile (folder, juce::Time (2031, 0, 1, 12, 0, 0, 0, false), text);
            const auto writtenPath = bytesOf (written.getFullPathName());
            struct stat info {};

            if (written == juce::File() || ::lstat (writtenPath.c_str(), &info) != 0 || ! S_ISREG (info.st_mode)
                || writtenPath.compare (0, top.size() + 1, top + "/") != 0)
                return "the backup step wrote no backup into its folder";

            for (const auto& [path, isFolder] : before)
            {
                const bool documentInTop = ! isFolder && endsWith (path, documentExtension)
                                           && path.find ('/', top.size() + 1) == std::string::npos;

                if (! documentInTop && ::lstat (path.c_str(), &info) != 0)
                    return "the backup step removed what is not one of its backups: " + describe (path);
            }

            return {};
        }
    }
}
