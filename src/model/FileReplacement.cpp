#include "model/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    // ".<name of the replaced file>.<8 hex digits>.saving": hidden, and ending in
    // an extension nothing else of ours lists.
    const juce::String temporaryExtension { ".saving" };
    constexpr int randomDigits = 8;

    juce::String temporaryNameFor (const juce::String& fileName, const juce::String& digits)
    {
        return "." + fileName + "." + digits + temporaryExtension;
    }

    std::string randomTemporaryName (const juce::String& fileName, juce::Random& random)
    {
        const auto digits = juce::String::toHexString (random.nextInt()).paddedLeft ('0', randomDigits);
        return temporaryNameFor (fileName, digits).toStdString();
    }

    // 0: the system's own answer (ScopedSyncFailure).
    std::atomic<int> syncFailureOverride { 0 };

    int syncToDisk (int file)
    {
        if (const auto error = syncFailureOverride.load(); error != 0)
        {
            errno = error;
            return -1;
        }

        return ::fsync (file);
    }

    // The content's way into the temporary file, buffered as the framework's file
    // stream buffers; flush() also makes it durable, as the framework's does.
    class ReplacementStream : public juce::OutputStream
    {
    public:
        ReplacementStream (int fileToWrite, size_t bufferSize)
            : file (fileToWrite), buffer (juce::jmax ((size_t) 16, bufferSize))
        {
        }

        ~ReplacementStream() override
        {
            writeBuffer();
        }

        void flush() override
        {
            if (writeBuffer() && syncToDisk (file) != 0)
                fail ("Writing the new content to disk");
        }

        juce::int64 getPosition() override     { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (! writeBuffer() || ::lseek (file, (off_t) newPosition, SEEK_SET) < 0)
                return false;

            position = newPosition;
            return true;
        }

        bool write (const void* data, size_t numBytes) override
        {
            if (failed)
                return false;

            if (used + numBytes > buffer.size())
            {
                if (! writeBuffer())
                    return false;

                if (numBytes >= buffer.size())
                {
                    if (! writeAll (static_cast<const char*> (data), numBytes))
                        return false;

                    position += (juce::int64) numBytes;
                    return true;
                }
            }

            std::memcpy (buffer.data() + used, data, numBytes);
            used += numBytes;
            position += (juce::int64) numBytes;
            return true;
        }

        bool hasFailed() const noexcept     { return failed; }

        // The first failure: the step and the system's error number.
        const juce::String& failedStep() const noexcept     { return step; }
        int failedError() const noexcept                    { return error; }

    private:
        bool writeBuffer()
        {
            const auto pending = std::exchange (used, (size_t) 0);
            return failed ? false : writeAll (buffer.data(), pending);
        }

        bool writeAll (const char* data, size_t numBytes)
        {
            errno = 0;

            if (! filedescriptor::writeAll (file, data, numBytes))
                fail ("Writing the new content");

            return ! failed;
        }

        void fail (const char* what)
        {
            if (! failed)
            {
                error = errno;
                step = what;
            }

            failed = true;
        }

        const int file;
        std::vector<char> buffer;
        size_t used = 0;
        juce::int64 position = 0;
        bool failed = false;
        juce::String step;
        int error = 0;
    };

    void removeStaleTemporaries (int folder)
    {
        const auto now = juce::Time::currentTimeMillis();

        // Only names this code could have given: a name that is no usable text
        // is nobody's temporary of ours, and is never made into a string.
        for (const auto& entry : linksafe::entriesIn (folder))
            if (! entry.isLink && entry.isFile && filereplacement::isTemporaryName (entry.name)
                && now - entry.modifiedMs > filereplacement::staleTemporaryAgeMs)
                ::unlinkat (folder, entry.name.toRawUTF8(), 0);
    }

    // Creates a new, empty temporary file beside the target, never wider in its
    // permissions than the target (which it then takes exactly), so the content
    // is never readable by anyone the target keeps out. On failure `error` is the
    // system's error number.
    FileDescriptor createTemporary (int folder, const juce::String& targetName, const struct stat* target,
                                    std::string& temporaryName, int& error)
    {
        juce::Random random;
        const auto mode = target != nullptr ? (mode_t) (target->st_mode & 0777) : (mode_t) 0666;
        error = EEXIST;

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            temporaryName = randomTemporaryName (targetName, random);

            FileDescriptor temporary (::openat (folder, temporaryName.c_str(),
                                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));

            if (! temporary.isOpen())
            {
                if (errno == EEXIST)
                    continue;

                error = errno;
                return {};
            }

            // The umask may have taken bits away that the target has.
            if (target == nullptr || ::fchmod (temporary.get(), mode) == 0)
                return temporary;

            error = errno;
            ::unlinkat (folder, temporaryName.c_str(), 0);
            return {};
        }

        return {};
    }

    // The file's own permissions keep this user from writing it: it has no write
    // permission bit at all (root, whom the system lets write anything, is held
    // back by that too), or the system says this user may not write it. The folder
    // would let the rename replace it all the same, so this is asked first.
    bool isReadOnlyAt (int folder, const char* name, const struct stat& info)
    {
        if ((info.st_mode & 0222) == 0)
            return true;

        if (::faccessat (folder, name, W_OK, AT_EACCESS) == 0)
            return false;

        // Only the file's own refusal counts: a read-only file system, for one,
        // fails the save later with the system's own words.
        return errno == EACCES || errno == EPERM;
    }

    // The checks made before anything is written. `path` is the file's name in
    // the open folder, or its full path with AT_FDCWD as the folder; `fileName`
    // its own name.
    filereplacement::Failure::Kind whyTargetIsRefusedAt (int folder, const std::string& path,
                                                         const std::string& fileName,
                                                         struct stat& info, bool& exists)
    {
        using Kind = filereplacement::Failure::Kind;

        exists = ::fstatat (folder, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;

        // Only a regular file is replaced: renaming over a FIFO, a device or a
        // socket that a link leads to would put a file in its place.
        if (exists && ! S_ISREG (info.st_mode))
            return Kind::notRegularFile;

        if (exists && isReadOnlyAt (folder, path.c_str(), info))
            return Kind::readOnly;

        // The temporary file's name is longer: it must fit the file system too.
        if ((int) fileName.size() > filereplacement::longestReplaceableNameBytes())
            return Kind::nameTooLong;

        return Kind::none;
    }

    // Replacing a large file gives back its pages when its last name goes, which
    // for a large document takes a good part of the time its text takes to write.
    // A second name made for it beforehand (a hard link, named as a temporary of
    // ours) keeps the rename from doing that; the name goes afterwards, on a thread
    // of its own. One left behind (the program ended in between) is an old
    // temporary that a later replacement in the folder removes.
    constexpr off_t sizeWorthRemovingAside = (off_t) 8 << 20;

    std::string nameForLaterRemoval (int folder, const juce::String& targetName, const struct stat* target)
    {
        if (target == nullptr || ! S_ISREG (target->st_mode) || target->st_size < sizeWorthRemovingAside)
            return {};

        juce::Random random;
        const auto targetPath = targetName.toStdString();

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            auto name = randomTemporaryName (targetName, random);

            if (::linkat (folder, targetPath.c_str(), folder, name.c_str(), 0) == 0)
                return name;

            if (errno != EEXIST)
                return {};
        }

        return {};
    }

    void removeAside (int folder, const std::string& name)
    {
        const auto copy = ::fcntl (folder, F_DUPFD_CLOEXEC, 0);

        if (copy < 0)
        {
            ::unlinkat (folder, name.c_str(), 0);
            return;
        }

        try
        {
            std::thread ([copy, name]
                         {
                             ::unlinkat (copy, name.c_str(), 0);
                             ::close (copy);
                         }).detach();
        }
        catch (...)
        {
            ::unlinkat (copy, name.c_str(), 0);
            ::close (copy);
        }
    }
}

namespace filereplacement
{
    bool isTemporaryName (const juce::String& fileName)
    {
        if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporaryExtension))
            return false;

        const auto stem = fileName.dropLastCharacters (temporaryExtension.length());
        const auto digits = stem.getLastCharacters (randomDigits);

        return stem.length() > randomDigits + 2
               && stem[stem.length() - randomDigits - 1] == '.'
               && digits.containsOnly ("0123456789abcdef");
    }

    int longestReplaceableNameBytes()
    {
        const auto added = temporaryNameFor ({}, juce::String::repeatedString ("0", randomDigits)).getNumBytesAsUTF8();
        return NAME_MAX - (int) added;
    }

    Failure whyReplacingIsRefused (const juce::File& file)
    {
        Failure why;
        const auto target = linksafe::resolve (file);

        if (target == juce::File())
        {
            why.kind = Failure::Kind::unresolvable;
            return why;
        }

        struct stat info {};
        bool exists = false;
        why.kind = whyTargetIsRefusedAt (AT_FDCWD, target.getFullPathName().toStdString(),
                                         target.getFileName().toStdString(), info, exists);

        if (why.kind != Failure::Kind::none)
            why.detail = target.getFileName();

        return why;
    }

    juce::String Failure::describeSystemError() const
    {
        // A failure the system gave no number for (a write that wrote nothing).
        if (error == 0)
            return step + " failed.";

        return step + " failed: " + linksafe::systemWords (error) + ".";
    }

    ScopedSyncFailure::ScopedSyncFailure (int error)
        : previous (syncFailureOverride.exchange (error))
    {
    }

    ScopedSyncFailure::~ScopedSyncFailure()
    {
        syncFailureOverride = previous;
    }

    bool replaceFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write, size_t bufferSize,
                      const linksafe::PlaceCheck& mayWrite, Failure* failure)
    {
        Failure unused;
        auto& why = failure != nullptr ? *failure : unused;
        why = {};

        const auto fail = [&why] (Failure::Kind kind, const juce::String& detail = {})
        {
            why.kind = kind;
            why.detail = detail;
            return false;
        };

        // `errno` of the call that just failed, before anything else can change it.
        const auto failSystem = [&why] (const char* step, int error)
        {
            why.kind = Failure::Kind::system;
            why.step = step;
            why.error = error;
            return false;
        };

        const auto refuse = [&fail] (const juce::String& reason)
        {
            return fail (Failure::Kind::refused, reason);
        };

        // One resolution: the place checked is the place written.
        const auto target = linksafe::resolve (file);

        if (target == juce::File())
            return fail (Failure::Kind::unresolvable);

        if (mayWrite)
            if (const auto placeRefusal = mayWrite (target); placeRefusal.isNotEmpty())
                return refuse (placeRefusal);

        const auto targetName = target.getFileName();
        const auto targetPath = targetName.toStdString();
        const auto folderPath = target.getParentDirectory();
        errno = 0;
        const auto folder = linksafe::openRealFolder (folderPath);

        if (! folder.isOpen())
            return failSystem ("Opening its folder", errno);

        struct stat targetInfo {};
        bool targetExists = false;

        if (const auto kind = whyTargetIsRefusedAt (folder.get(), targetPath, targetPath, targetInfo, targetExists);
            kind != Failure::Kind::none)
            return fail (kind, targetName);

        removeStaleTemporaries (folder.get());

        std::string temporaryName;
        int temporaryError = 0;
        const auto temporary = createTemporary (folder.get(), targetName, targetExists ? &targetInfo : nullptr,
                                                temporaryName, temporaryError);

        if (! temporary.isOpen())
            return failSystem ("Creating the new file in its folder", temporaryError);

        bool written = false;

        {
            ReplacementStream out (temporary.get(), bufferSize);
            const bool writerSucceeded = write (out);
            out.flush();
            written = writerSucceeded && ! out.hasFailed();

            if (out.hasFailed())
                failSystem (out.failedStep().toRawUTF8(), out.failedError());
            else if (! writerSucceeded)
                fail (Failure::Kind::notWritten);
        }

        // Once more before the content takes the file's place: the path must still
        // lead to the place that was checked, in the folder held open.
        if (written)
        {
            const auto again = linksafe::resolve (file);
            juce::String placeRefusal;

            if (mayWrite && again != juce::File())
                placeRefusal = mayWrite (again);

            if (placeRefusal.isEmpty() && (again != target || ! linksafe::isStillAt (folder.get(), folderPath)))
                placeRefusal = "\"" + file.getFileName() + "\" was moved or replaced while it was being written.";

            if (placeRefusal.isNotEmpty())
            {
                ::unlinkat (folder.get(), temporaryName.c_str(), 0);
                return refuse (placeRefusal);
            }
        }

        const auto oldName = written ? nameForLaterRemoval (folder.get(), targetName, targetExists ? &targetInfo : nullptr)
                                     : std::string();

        if (written)
        {
            if (::renameat (folder.get(), temporaryName.c_str(), folder.get(), targetPath.c_str()) == 0)
            {
                if (! oldName.empty())
                    removeAside (folder.get(), oldName);

                return true;
            }

            failSystem ("Putting the new file in place", errno);
        }

        // The file is still there under its own name: its second name goes at once.
        if (! oldName.empty())
            ::unlinkat (folder.get(), oldName.c_str(), 0);

        ::unlinkat (folder.get(), temporaryName.c_str(), 0);
        return false;
    }
}
