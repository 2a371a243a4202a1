/*
 * Resolves a path to the real place it names, and makes changes there (removing, creating, copying
 * and renaming by copy) through folder descriptors held open rather than through paths, so that a
 * link swapped in along the way cannot redirect a change. Resolution works on text: realpath on
 * the folder, lstat on the last part, and a link's target read and resolved again, with links
 * counted. A change first splits the path into a real folder and a last name, asks the caller's
 * PlaceCheck, and opens that folder from the root without following links. It then calls the
 * shared race-window hook, checks again that the held folder is still the one named and still
 * allowed, and only then touches the name. Names that are not usable UTF-8 are dropped or become
 * the empty File.
 */
#include "model/LinkSafeFiles.h"

#include "model/DocumentFileFormat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    using linksafe::namesIn;

    // Symbolic links followed before a path counts as a circle (the system's own limit).
    constexpr int linkSafeMaxLinks = 40;

   #ifdef O_PATH
    // O_PATH opens a folder only to pass through it, without needing read permission on it; plain
    // read-only stands in where O_PATH is not defined.
    constexpr int linkSafePassThrough = O_PATH;
   #else
    constexpr int linkSafePassThrough = O_RDONLY;
   #endif

    // A function-local static, so the callback exists on first use whatever the order of static
    // initialisation; one callback serves every caller, set by setRaceWindowForTests and empty
    // otherwise.
    std::function<void (const juce::File&)>& linkSafeRaceWindow()
    {
        static std::function<void (const juce::File&)> callback;
        return callback;
    }

    juce::File linkSafeFileOf (const std::string& path);

    // Called just before a name is opened, created or removed, so a test can change the file
    // system at that moment. A path that is no usable text skips the hook, since it could not
    // become a File.
    void linkSafeOpenRaceWindow (const std::string& path)
    {
        if (auto& callback = linkSafeRaceWindow())
            if (linksafe::isUsableName (path))
                callback (linkSafeFileOf (path));
    }

    // The root is special-cased: "/" and "a" give "/a", not "//a".
    std::string linkSafeJoin (const std::string& folder, const std::string& name)
    {
        return folder == "/" ? "/" + name : folder + "/" + name;
    }

    std::string linkSafePathOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }

    // A path put together from what the file system gave: a link's target, a
    // real path, a name read from a folder. Bytes that are no usable text name
    // nothing the framework could hold, so they give the empty File.
    juce::File linkSafeFileOf (const std::string& path)
    {
        if (path.empty() || ! linksafe::isUsableName (path))
            return {};

        return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size()));
    }

    juce::String linkSafeSystemReason (int error)
    {
        return linksafe::systemWords (error) + ".";
    }

    // Always returns false, so callers can write `return linkSafeRefuse (...)`; with a null
    // `refusal` only the false is given.
    bool linkSafeRefuse (juce::String* refusal, const juce::String& why)
    {
        if (refusal != nullptr)
            *refusal = why;

        return false;
    }

    // Truncates to whole milliseconds: 3 s and 999,999 ns give 3000 + 0 = 3000.
    juce::int64 linkSafeMilliseconds (const struct timespec& time)
    {
        return (juce::int64) time.tv_sec * 1000 + (juce::int64) time.tv_nsec / 1000000;
    }

    // realpath with a null buffer allocates the result, hence the free once it is copied. On
    // failure errno is left as realpath set it, and linkSafeResolve reads it.
    bool linkSafeRealPath (const std::string& path, std::string& real)
    {
        char* resolved = ::realpath (path.c_str(), nullptr);

        if (resolved == nullptr)
            return false;

        real = resolved;
        std::free (resolved);
        return true;
    }

    // readlinkat neither ends the text with a zero nor reports that it was cut, so a result that
    // fills the buffer may be incomplete. The buffer then doubles and the read repeats: a 300-byte
    // target reads 256 bytes first, then all 300 into 512. Past PATH_MAX the link counts as
    // unreadable.
    std::optional<std::string> linkSafeReadLink (int folder, const std::string& name)
    {
        std::vector<char> buffer (256);

        for (;;)
        {
            const auto length = ::readlinkat (folder, name.c_str(), buffer.data(), buffer.size());

            if (length < 0)
                return std::nullopt;

            if ((size_t) length < buffer.size())
                return std::string (buffer.data(), (size_t) length);

            if (buffer.size() > PATH_MAX)
                return std::nullopt;

            buffer.resize (buffer.size() * 2);
        }
    }

    // Kept as text throughout: the framework's file class takes ".." away as text,
    // which is not where the system goes once a link comes before it.
    std::optional<std::string> linkSafeResolve (std::string path, int& linksFollowed)
    {
        // Each pass resolves the last part of `path`: trailing slashes go, an empty or relative
        // path gives nothing, and the root stands for itself.
        for (;;)
        {
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();

            if (path.empty() || path.front() != '/')
                return std::nullopt;

            if (path == "/")
                return path;

            const auto slash = path.find_last_of ('/');
            // "/a/b" splits into folder "/a" and name "b"; "/b" into folder "/" and name "b".
            const auto folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
            const auto name = path.substr (slash + 1);

            // A last part of "." or ".." has no name of its own to keep, so realpath answers for
            // the whole path, which must then exist.
            if (name == "." || name == "..")
            {
                std::string real;
                return linkSafeRealPath (path, real) ? std::optional<std::string> (real) : std::nullopt;
            }

            std::string realFolder;

            if (! linkSafeRealPath (folder, realFolder))
            {
                // A folder that is not there (yet): where it would be.
                if (errno != ENOENT)
                    return std::nullopt;

                // The missing folder's own path is resolved the same way, so "/x/missing/new"
                // becomes "<real /x>/missing/new"; links followed there count toward the same
                // limit.
                auto outer = linkSafeResolve (folder, linksFollowed);

                if (! outer.has_value())
                    return std::nullopt;

                realFolder = *outer;
            }

            const auto candidate = linkSafeJoin (realFolder, name);
            struct stat info {};

            // A name that is not there (yet) or is not a link ends the walk, and the candidate is
            // the answer; only a link goes round again.
            if (::lstat (candidate.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
                return candidate;

            if (++linksFollowed > linkSafeMaxLinks)
                return std::nullopt;

            const auto target = linkSafeReadLink (AT_FDCWD, candidate);

            if (! target.has_value() || target->empty())
                return std::nullopt;

            // A relative target is read from the link's real folder, and the new path is resolved
            // from the start. Link "/r/a" with target "../b" gives "/r/../b": the name "b" in
            // folder "/r/..", which realpath makes "/", so the answer is "/b".
            path = target->front() == '/' ? *target : linkSafeJoin (realFolder, *target);
        }
    }

    // Same device and inode: the same file system object, whatever names it has.
    bool linkSafeSameObject (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    FileDescriptor linkSafeOpenFolderAt (int folder, const std::string& name)
    {
        // O_NOFOLLOW makes a link in the name's place fail with ELOOP and O_DIRECTORY makes
        // anything but a folder fail with ENOTDIR; linkSafeRemoveEntry reads both as "changed
        // meanwhile".
        return FileDescriptor (::openat (folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    bool linkSafeEmpty (int folder, const std::string& path);

    // One entry of a folder being emptied: a folder is emptied and removed, anything
    // else (a link above all) is removed itself. What it is is asked again when it
    // changed between the look and the removal.
    bool linkSafeRemoveEntry (int folder, const std::string& name, const std::string& path)
    {
        // At most three looks, each retry following an entry that changed kind between the look
        // and the removal; a name already gone counts as removed.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            struct stat info {};

            if (::fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return errno == ENOENT;

            if (S_ISDIR (info.st_mode))
            {
                linkSafeOpenRaceWindow (path);
                auto inner = linkSafeOpenFolderAt (folder, name);

                if (! inner.isOpen())
                {
                    if (errno == ELOOP || errno == ENOTDIR)
                        continue;   // no longer a folder

                    return false;
                }

                // The folder's descriptor is closed before the folder is removed. The answer is
                // true only when every entry inside went and the folder itself went too.
                const bool emptied = linkSafeEmpty (inner.get(), path);
                inner.reset();

                if (::unlinkat (folder, name.c_str(), AT_REMOVEDIR) == 0)
                    return emptied;

                // A non-folder took the name after the look: look again.
                if (errno == ENOTDIR)
                    continue;

                return false;
            }

            if (::unlinkat (folder, name.c_str(), 0) == 0 || errno == ENOENT)
                return true;

            // EISDIR or EPERM are what unlinking a folder can give, so a folder may have taken the
            // name: look again. Any other error fails.
            if (errno != EISDIR && errno != EPERM)
                return false;
        }

        return false;
    }

    bool linkSafeEmpty (int folder, const std::string& path)
    {
        bool emptied = true;

        // The removal is the left operand, so it runs for every entry even after one has failed;
        // the answer is false if any failed.
        for (const auto& name : namesIn (folder))
            emptied = linkSafeRemoveEntry (folder, name, linkSafeJoin (path, name)) && emptied;

        return emptied;
    }

    // pread leaves the descriptor's offset alone, so two files can be read side by side by offset.
    // An interrupted read is retried; a short read is reported through `numRead`.
    bool linkSafeReadAt (int file, char* data, size_t numBytes, off_t offset, size_t& numRead)
    {
        for (;;)
        {
            const auto got = ::pread (file, data, numBytes, offset);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                return false;

            numRead = (size_t) got;
            return true;
        }
    }

    // Sizes must match first, then each 64 KiB chunk must read the same count and the same bytes.
    // End of file (a read of 0) counts only when exactly the stat size was read, so a file that
    // changed length meanwhile fails.
    bool linkSafeSameBytes (int a, int b)
    {
        struct stat infoA {}, infoB {};

        if (::fstat (a, &infoA) != 0 || ::fstat (b, &infoB) != 0 || infoA.st_size != infoB.st_size)
            return false;

        constexpr size_t chunk = 65536;
        std::vector<char> bufferA (chunk), bufferB (chunk);
        off_t offset = 0;

        for (;;)
        {
            size_t readA = 0, readB = 0;

            if (! linkSafeReadAt (a, bufferA.data(), chunk, offset, readA)
                || ! linkSafeReadAt (b, bufferB.data(), chunk, offset, readB)
                || readA != readB)
                return false;

            if (readA == 0)
                return offset == infoA.st_size;

            if (std::memcmp (bufferA.data(), bufferB.data(), readA) != 0)
                return false;

            offset += (off_t) readA;
        }
    }

    // Removes a name this code created (`made` is what it was then), unless
    // something else has taken it since.
    void linkSafeRemoveIfSame (int folder, const std::string& name, const struct stat& made)
    {
        struct stat there {};

        if (::fstatat (folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && linkSafeSameObject (made, there))
            ::unlinkat (folder, name.c_str(), 0);
    }

    // `created` is the descriptor this code opened; its identity decides whether the name still
    // holds that file.
    void linkSafeRemoveOwn (int folder, const std::string& name, int created)
    {
        struct stat own {};

        if (::fstat (created, &own) == 0)
            linkSafeRemoveIfSame (folder, name, own);
    }

    // Copies a regular file to a new name, created exclusively and never through a link, with the
    // source's permission bits, then its access and modification times. If the copy fails at any
    // step it is removed again, but only while the name still holds the file made here.
    bool linkSafeCopyFileAt (int fromFolder, const std::string& fromName, int toFolder, const std::string& toName)
    {
        // Not blocking on a pipe put in the file's place: it is no file, and fails below.
        FileDescriptor source (::openat (fromFolder, fromName.c_str(),
                                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};

        if (! source.isOpen() || ::fstat (source.get(), &info) != 0 || ! S_ISREG (info.st_mode))
            return false;

        // Read-write, not write-only: linkSafeSameBytes reads the copy back through this same
        // descriptor.
        FileDescriptor copy (::openat (toFolder, toName.c_str(),
                                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                             (mode_t) (info.st_mode & 0777)));

        if (! copy.isOpen())
            return false;

        constexpr size_t chunk = 65536;
        std::vector<char> buffer (chunk);
        off_t offset = 0;
        bool copied = true;

        for (;;)
        {
            size_t numRead = 0;

            if (! linkSafeReadAt (source.get(), buffer.data(), chunk, offset, numRead))
            {
                copied = false;
                break;
            }

            if (numRead == 0)
                break;

            if (! filedescriptor::writeAll (copy.get(), buffer.data(), numRead))
            {
                copied = false;
                break;
            }

            offset += (off_t) numRead;
        }

        // The whole comparison after writing means a source that changed while it was read, or a
        // write that did not land, fails the copy.
        copied = copied && linkSafeSameBytes (source.get(), copy.get());

        if (copied)
        {
            const struct timespec times[2] = { info.st_atim, info.st_mtim };
            ::futimens (copy.get(), times);
            return true;
        }

        linkSafeRemoveOwn (toFolder, toName, copy.get());
        return false;
    }

    // Copies a folder's entries into an open folder, recursing into subfolders. Links are
    // recreated with their target text as it stands and never followed; regular files go through
    // linkSafeCopyFileAt; any other kind stops the copy. The first failure returns false and
    // leaves what was made so far.
    bool linkSafeCopyTreeAt (int fromFolder, int toFolder, const std::string& toPath)
    {
        for (const auto& name : namesIn (fromFolder))
        {
            struct stat info {};

            if (::fstatat (fromFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return false;

            const auto path = linkSafeJoin (toPath, name);
            linkSafeOpenRaceWindow (path);

            if (S_ISLNK (info.st_mode))
            {
                const auto target = linkSafeReadLink (fromFolder, name);

                if (! target.has_value() || ::symlinkat (target->c_str(), toFolder, name.c_str()) != 0)
                    return false;
            }
            else if (S_ISDIR (info.st_mode))
            {
                // The new subfolder is opened by name without following links, so a link swapped
                // into its place between creation and opening fails the open.
                if (::mkdirat (toFolder, name.c_str(), 0777) != 0)
                    return false;

                auto from = linkSafeOpenFolderAt (fromFolder, name);
                auto to = linkSafeOpenFolderAt (toFolder, name);

                if (! from.isOpen() || ! to.isOpen() || ! linkSafeCopyTreeAt (from.get(), to.get(), path))
                    return false;
            }
            else if (! S_ISREG (info.st_mode) || ! linkSafeCopyFileAt (fromFolder, name, toFolder, name))
            {
                return false;
            }
        }

        return true;
    }

    // The real folder of a path and its own name, the last part not followed.
    struct LinkSafePlace
    {
        juce::File realFolder;
        std::string name;
        bool valid = false;

        // The place as a File, its last name not followed.
        juce::File resolved() const   { return realFolder.getChildFile (juce::String::fromUTF8 (name.c_str())); }
    };

    // Only the folder is resolved; the last name is kept as given, so a link there is itself what
    // gets changed. "/a/link" gives the resolution of "/a" plus "link". An empty name, ".", or
    // ".." leaves the place invalid.
    LinkSafePlace linkSafePlaceOf (const juce::File& file)
    {
        LinkSafePlace place;
        place.name = file.getFileName().toStdString();

        if (place.name.empty() || place.name == "." || place.name == "..")
            return place;

        place.realFolder = linksafe::resolve (file.getParentDirectory());
        place.valid = place.realFolder != juce::File();
        return place;
    }

    // With no check everything is allowed. Otherwise an empty answer is the permission and any
    // other answer the reason; it is copied to `refusal` either way, so an allowed call also
    // clears it.
    bool linkSafeAllowed (const linksafe::PlaceCheck& mayChange, const juce::File& resolved, juce::String* refusal)
    {
        if (! mayChange)
            return true;

        const auto why = mayChange (resolved);

        if (refusal != nullptr)
            *refusal = why;

        return why.isEmpty();
    }

    // The folder of a place, held open for a change in it, once the place has
    // been allowed.
    FileDescriptor linkSafeOpenToChange (const LinkSafePlace& place, const juce::File& file,
                                         const linksafe::PlaceCheck& mayChange, juce::String* refusal)
    {
        if (! place.valid)
        {
            linkSafeRefuse (refusal, "\"" + file.getFileName() + "\" is not a name in a folder that can be found.");
            return {};
        }

        if (! linkSafeAllowed (mayChange, place.resolved(), refusal))
            return {};

        auto folder = linksafe::openRealFolder (place.realFolder);

        // errno from openRealFolder becomes the refusal's words.
        if (! folder.isOpen())
            linkSafeRefuse (refusal, linkSafeSystemReason (errno));

        return folder;
    }

    // Right before a change: the folder held open is still the one its real path
    // names, and the path still leads to an allowed place in it.
    bool linkSafeStillAllowed (int folder, const LinkSafePlace& place, const juce::File& file,
                               const linksafe::PlaceCheck& mayChange, juce::String* refusal)
    {
        // The path is resolved again from scratch. Its real folder must match, the held descriptor
        // must still be the same object that path names, and then the check is asked again about
        // the new resolution.
        const auto again = linkSafePlaceOf (file);

        if (! again.valid || again.realFolder != place.realFolder || ! linksafe::isStillAt (folder, place.realFolder))
            return linkSafeRefuse (refusal, "The folder of \"" + file.getFileName()
                                                + "\" was moved or replaced meanwhile.");

        return linkSafeAllowed (mayChange, again.resolved(), refusal);
    }

    // One change to one name in its folder: the folder opened once the place is
    // allowed, the race window, the same check again, then `change` on the name
    // in the folder held open (it answers why it failed, or nothing).
    bool linkSafeChangeOneName (const juce::File& file, const linksafe::PlaceCheck& mayChange, juce::String* refusal,
                                const std::function<juce::String (int folder, const std::string& name)>& change)
    {
        const auto place = linkSafePlaceOf (file);
        const auto folder = linkSafeOpenToChange (place, file, mayChange, refusal);

        if (! folder.isOpen())
            return false;

        // The hook sits between opening the folder and checking again, so a test can move things
        // at the worst moment.
        linkSafeOpenRaceWindow (linkSafePathOf (file));

        if (! linkSafeStillAllowed (folder.get(), place, file, mayChange, refusal))
            return false;

        const auto why = change (folder.get(), place.name);
        // True when `change` answered nothing; otherwise false, with its answer as the refusal.
        return why.isEmpty() || linkSafeRefuse (refusal, why);
    }

}

namespace linksafe
{
    juce::File resolve (const juce::File& file)
    {
        if (file == juce::File())
            return {};

        // The link count starts from zero on each call and is shared with the inner resolutions of
        // missing folders.
        int linksFollowed = 0;
        const auto resolved = linkSafeResolve (linkSafePathOf (file), linksFollowed);
        return resolved.has_value() ? linkSafeFileOf (*resolved) : juce::File();
    }

    // The path must already be real. It is opened from "/" one part at a time with O_NOFOLLOW, so
    // a link anywhere fails the open rather than being followed. Parts on the way are opened
    // pass-through; only the last is opened for reading, so it can be listed. A failed open leaves
    // `current` closed and ends the loop.
    FileDescriptor openRealFolder (const juce::File& realFolder)
    {
        const auto path = linkSafePathOf (realFolder);

        if (path.empty() || path.front() != '/')
            return {};

        juce::StringArray parts;
        parts.addTokens (realFolder.getFullPathName(), "/", {});
        parts.removeEmptyStrings();

        // With no parts the root itself is the folder wanted, so it is opened to be read rather
        // than passed through.
        FileDescriptor current (::open ("/", (parts.isEmpty() ? O_RDONLY : linkSafePassThrough) | O_DIRECTORY | O_CLOEXEC));

        for (int i = 0; i < parts.size() && current.isOpen(); ++i)
        {
            const auto part = parts[i].toStdString();

            // "." or ".." would step out of the path that was checked.
            if (part == "." || part == "..")
                return {};

            const auto access = i == parts.size() - 1 ? O_RDONLY : linkSafePassThrough;
            current.reset (::openat (current.get(), part.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }

        return current;
    }

    std::vector<std::string> namesIn (int folder)
    {
        std::vector<std::string> names;
        // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate
        // keeps the caller's own descriptor open.
        const auto copy = ::fcntl (folder, F_DUPFD_CLOEXEC, 0);

        if (copy < 0)
            return names;

        auto* listing = ::fdopendir (copy);

        if (listing == nullptr)
        {
            ::close (copy);
            return names;
        }

        ::rewinddir (listing);

        while (auto* entry = ::readdir (listing))
        {
            // Names are kept as raw bytes; entriesIn filters out the ones that are no usable text.
            const std::string name (entry->d_name);

            if (name != "." && name != "..")
                names.push_back (name);
        }

        ::closedir (listing);
        return names;
    }

    bool isUsableName (const std::string& bytes)
    {
        // An embedded zero byte, or bytes that are not well-formed UTF-8, make a name unusable.
        return bytes.find ('\0') == std::string::npos && documentfile::isWellFormedUtf8 (bytes.data(), bytes.size());
    }

    juce::String systemWords (int error)
    {
        char buffer[256] = {};
        // The GNU strerror_r: the words may be its own rather than the buffer's.
        const char* words = ::strerror_r (error, buffer, sizeof (buffer));
        const std::string bytes (words != nullptr ? words : buffer);

        // Words that are no usable text are replaced by the number, as "error 5".
        return isUsableName (bytes) ? juce::String::fromUTF8 (bytes.data(), (int) bytes.size())
                                    : "error " + juce::String (error);
    }

    std::vector<Entry> entriesIn (int folder)
    {
        std::vector<Entry> entries;

        for (const auto& name : namesIn (folder))
        {
            if (! isUsableName (name))
                continue;

            struct stat own {};

            if (::fstatat (folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;   // gone meanwhile

            Entry entry;
            entry.name = juce::String::fromUTF8 (name.data(), (int) name.size());
            entry.isLink = S_ISLNK (own.st_mode);

            // What a link leads to, without opening it: a FIFO or a device sees nothing.
            struct stat target = own;

            // Following the link with fstatat reports the target's kind and time. For a broken
            // link the kind and time keep Entry's defaults.
            if (! entry.isLink || ::fstatat (folder, name.c_str(), &target, 0) == 0)
            {
                entry.isFolder = S_ISDIR (target.st_mode);
                entry.isFile = S_ISREG (target.st_mode);
                entry.modifiedMs = linkSafeMilliseconds (target.st_mtim);
            }

            entries.push_back (std::move (entry));
        }

        return entries;
    }

    FileDescriptor openFolderToRead (const juce::File& folder)
    {
        const auto real = resolve (folder);
        return real != juce::File() ? openRealFolder (real) : FileDescriptor();
    }

    FileDescriptor openSubFolder (int folderDescriptor, const juce::String& name)
    {
        return linkSafeOpenFolderAt (folderDescriptor, name.toStdString());
    }

    juce::File entryFile (const juce::File& folder, const juce::String& name)
    {
        const auto path = folder.getFullPathName();
        // Joined as text, the root special-cased as in linkSafeJoin.
        return juce::File (path == "/" ? "/" + name : path + "/" + name);
    }

    std::vector<Entry> entriesOf (const juce::File& folder)
    {
        const auto open = openFolderToRead (folder);
        return open.isOpen() ? entriesIn (open.get()) : std::vector<Entry>();
    }

    // The folder's own last name is not followed: a link there fails the open. `realFolder` is
    // filled only when the open succeeds.
    FileDescriptor openFolderItself (const juce::File& folder, juce::File* realFolder)
    {
        const auto place = linkSafePlaceOf (folder);

        if (! place.valid)
            return {};

        const auto parent = openRealFolder (place.realFolder);

        if (! parent.isOpen())
            return {};

        FileDescriptor opened (linkSafeOpenFolderAt (parent.get(), place.name));

        if (opened.isOpen() && realFolder != nullptr)
            *realFolder = place.resolved();

        return opened;
    }

    // Opens the real path again and compares object identity with the held descriptor; any failure
    // along the way gives false.
    bool isStillAt (int folderDescriptor, const juce::File& realFolder)
    {
        const auto again = openRealFolder (realFolder);
        struct stat held {}, named {};

        return again.isOpen()
               && ::fstat (folderDescriptor, &held) == 0
               && ::fstat (again.get(), &named) == 0
               && linkSafeSameObject (held, named);
    }

    bool removeTree (const juce::File& folder, const PlaceCheck& mayChange, juce::String* refusal)
    {
        const auto place = linkSafePlaceOf (folder);

        if (! place.valid || ! linkSafeAllowed (mayChange, place.resolved(), refusal))
            return false;

        auto parent = openRealFolder (place.realFolder);

        if (! parent.isOpen())
            return false;

        // Whatever holds the name is removed: a link is removed itself, not followed.
        const auto removed = linkSafeRemoveEntry (parent.get(), place.name, linkSafePathOf (folder));

        struct stat info {};
        // Success needs both the removal's own answer and a confirmation that the name is gone.
        return removed && ::fstatat (parent.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    }

    bool copyFile (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange)
    {
        const auto source = linkSafePlaceOf (from);
        const auto destination = linkSafePlaceOf (to);

        // Only the destination is put to the check; the source is only read.
        if (! source.valid || ! destination.valid
            || ! linkSafeAllowed (mayChange, destination.resolved(), nullptr))
            return false;

        auto fromFolder = openRealFolder (source.realFolder);
        auto toFolder = openRealFolder (destination.realFolder);

        if (! fromFolder.isOpen() || ! toFolder.isOpen())
            return false;

        linkSafeOpenRaceWindow (linkSafePathOf (to));
        return linkSafeCopyFileAt (fromFolder.get(), source.name, toFolder.get(), destination.name);
    }

    bool copyTree (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange)
    {
        const auto source = linkSafePlaceOf (from);
        const auto destination = linkSafePlaceOf (to);

        if (! source.valid || ! destination.valid
            || ! linkSafeAllowed (mayChange, destination.resolved(), nullptr))
            return false;

        auto fromParent = openRealFolder (source.realFolder);
        auto toParent = openRealFolder (destination.realFolder);

        if (! fromParent.isOpen() || ! toParent.isOpen())
            return false;

        auto fromFolder = linkSafeOpenFolderAt (fromParent.get(), source.name);

        if (! fromFolder.isOpen())
            return false;

        linkSafeOpenRaceWindow (linkSafePathOf (to));

        // Creating the destination folder fails if anything already has its name, so the copy
        // never merges into an existing folder.
        if (::mkdirat (toParent.get(), destination.name.c_str(), 0777) != 0)
            return false;

        auto toFolder = linkSafeOpenFolderAt (toParent.get(), destination.name);

        if (toFolder.isOpen() && linkSafeCopyTreeAt (fromFolder.get(), toFolder.get(), linkSafePathOf (to)))
            return true;

        // Only what this copy made goes: the folder it created, held open.
        if (toFolder.isOpen())
        {
            struct stat made {}, there {};

            if (::fstat (toFolder.get(), &made) == 0
                && ::fstatat (toParent.get(), destination.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                && linkSafeSameObject (made, there))
            {
                linkSafeEmpty (toFolder.get(), linkSafePathOf (to));
                toFolder.reset();
                ::unlinkat (toParent.get(), destination.name.c_str(), AT_REMOVEDIR);
            }
        }

        return false;
    }

    bool copyLink (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange)
    {
        const auto destination = linkSafePlaceOf (to);

        if (! destination.valid || ! linkSafeAllowed (mayChange, destination.resolved(), nullptr))
            return false;

        // The source's last name is read as a link without being followed; the new link is made in
        // the destination's real folder with the same target text.
        const auto target = linkSafeReadLink (AT_FDCWD, linkSafePathOf (from));
        auto toFolder = openRealFolder (destination.realFolder);

        return target.has_value() && ! target->empty() && toFolder.isOpen()
               && ::symlinkat (target->c_str(), toFolder.get(), destination.name.c_str()) == 0;
    }

    bool removeFile (const juce::File& file, const PlaceCheck& mayChange, juce::String* refusal)
    {
        return linkSafeChangeOneName (file, mayChange, refusal, [&file] (int folder, const std::string& name)
        {
            struct stat info {};

            if (::fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return linkSafeSystemReason (errno);

            // A folder is refused with its own message rather than removed; a link is removed
            // itself.
            if (S_ISDIR (info.st_mode))
                return "\"" + file.getFileName() + "\" is a folder.";

            return ::unlinkat (folder, name.c_str(), 0) == 0 ? juce::String() : linkSafeSystemReason (errno);
        });
    }

    bool makeFolder (const juce::File& newFolder, const PlaceCheck& mayChange, juce::String* refusal)
    {
        return linkSafeChangeOneName (newFolder, mayChange, refusal, [] (int folder, const std::string& name)
        {
            return ::mkdirat (folder, name.c_str(), 0777) == 0 ? juce::String() : linkSafeSystemReason (errno);
        });
    }

    // Renames within one real folder by copying to the new name and then removing the old, never
    // overwriting: a taken name answers nameTaken before anything is made. Links are recreated
    // with the same target and regular files are copied; any other kind ends in the generic
    // failure message.
    RenameResult renameByCopy (const juce::File& from, const juce::File& to, const PlaceCheck& mayChange,
                               juce::String* refusal)
    {
        const auto source = linkSafePlaceOf (from);
        const auto destination = linkSafePlaceOf (to);

        if (! source.valid || ! destination.valid || source.realFolder != destination.realFolder)
        {
            linkSafeRefuse (refusal, "\"" + to.getFileName() + "\" does not lie beside \"" + from.getFileName() + "\".");
            return RenameResult::failed;
        }

        if (! linkSafeAllowed (mayChange, destination.resolved(), refusal))
            return RenameResult::failed;

        const auto folder = linkSafeOpenToChange (source, from, mayChange, refusal);

        if (! folder.isOpen())
            return RenameResult::failed;

        struct stat original {}, taken {};

        if (::fstatat (folder.get(), destination.name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            return RenameResult::nameTaken;

        if (::fstatat (folder.get(), source.name.c_str(), &original, AT_SYMLINK_NOFOLLOW) != 0)
        {
            linkSafeRefuse (refusal, linkSafeSystemReason (errno));
            return RenameResult::failed;
        }

        // The copy, created new under the new name: never through a link that
        // takes that name meanwhile.
        linkSafeOpenRaceWindow (linkSafePathOf (to));
        bool copied = false;

        if (S_ISLNK (original.st_mode))
        {
            const auto target = linkSafeReadLink (folder.get(), source.name);
            copied = target.has_value() && ! target->empty()
                     && ::symlinkat (target->c_str(), folder.get(), destination.name.c_str()) == 0;
        }
        else if (S_ISREG (original.st_mode))
        {
            copied = linkSafeCopyFileAt (folder.get(), source.name, folder.get(), destination.name);
        }

        struct stat made {};

        // The copy's identity, kept in `made`, lets a later cleanup remove only the object made
        // here.
        if (! copied || ::fstatat (folder.get(), destination.name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (refusal != nullptr && refusal->isEmpty())
                *refusal = "The copy under the new name could not be made complete.";

            return RenameResult::failed;
        }

        // The original goes from the folder held open, and only while that is
        // still the folder checked; otherwise the copy goes again.
        linkSafeOpenRaceWindow (linkSafePathOf (from));

        if (! linkSafeStillAllowed (folder.get(), source, from, mayChange, refusal))
        {
            linkSafeRemoveIfSame (folder.get(), destination.name, made);
            return RenameResult::failed;
        }

        if (::unlinkat (folder.get(), source.name.c_str(), 0) != 0)
        {
            // errno is saved before linkSafeRemoveIfSame can change it.
            const auto error = errno;
            linkSafeRemoveIfSame (folder.get(), destination.name, made);
            linkSafeRefuse (refusal, linkSafeSystemReason (error));
            return RenameResult::failed;
        }

        return RenameResult::renamed;
    }

    void setRaceWindowForTests (std::function<void (const juce::File&)> callback)
    {
        // Replaces the one shared callback that every linkSafeOpenRaceWindow call reaches; an
        // empty function turns the hook off.
        linkSafeRaceWindow() = std::move (callback);
    }
}
