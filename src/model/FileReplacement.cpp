#include "model/FileReplacement.h"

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
            if (writeBuffer() && ::fsync (file) != 0)
                failed = true;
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

    private:
        bool writeBuffer()
        {
            const auto pending = std::exchange (used, (size_t) 0);
            return failed ? false : writeAll (buffer.data(), pending);
        }

        bool writeAll (const char* data, size_t numBytes)
        {
            if (! filedescriptor::writeAll (file, data, numBytes))
                failed = true;

            return ! failed;
        }

        const int file;
        std::vector<char> buffer;
        size_t used = 0;
        juce::int64 position = 0;
        bool failed = false;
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
    // is never readable by anyone the target keeps out.
    FileDescriptor createTemporary (int folder, const juce::String& targetName, const struct stat* target,
                                          std::string& temporaryName)
    {
        juce::Random random;
        const auto mode = target != nullptr ? (mode_t) (target->st_mode & 0777) : (mode_t) 0666;

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            temporaryName = randomTemporaryName (targetName, random);

            FileDescriptor temporary (::openat (folder, temporaryName.c_str(),
                                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));

            if (! temporary.isOpen())
            {
                if (errno == EEXIST)
                    continue;

                return {};
            }

            // The umask may have taken bits away that the target has.
            if (target == nullptr || ::fchmod (temporary.get(), mode) == 0)
                return temporary;

            ::unlinkat (folder, temporaryName.c_str(), 0);
            return {};
        }

        return {};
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

    bool replaceFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write, size_t bufferSize,
                      const linksafe::PlaceCheck& mayWrite, juce::String* refusal)
    {
        const auto refuse = [refusal] (const juce::String& why)
        {
            if (refusal != nullptr)
                *refusal = why;

            return false;
        };

        // One resolution: the place checked is the place written.
        const auto target = linksafe::resolve (file);

        if (target == juce::File())
            return false;

        if (mayWrite)
            if (const auto why = mayWrite (target); why.isNotEmpty())
                return refuse (why);

        const auto targetName = target.getFileName();
        const auto targetPath = targetName.toStdString();
        const auto folderPath = target.getParentDirectory();
        const auto folder = linksafe::openRealFolder (folderPath);

        if (! folder.isOpen())
            return false;

        struct stat targetInfo {};
        const bool targetExists = ::fstatat (folder.get(), targetPath.c_str(), &targetInfo, AT_SYMLINK_NOFOLLOW) == 0;

        // Only a regular file is replaced: renaming over a FIFO, a device or a
        // socket that a link leads to would put a file in its place.
        if (targetExists && ! S_ISREG (targetInfo.st_mode))
            return false;

        removeStaleTemporaries (folder.get());

        std::string temporaryName;
        const auto temporary = createTemporary (folder.get(), targetName, targetExists ? &targetInfo : nullptr,
                                                temporaryName);

        if (! temporary.isOpen())
            return false;

        bool written = false;

        {
            ReplacementStream out (temporary.get(), bufferSize);
            written = write (out);
            out.flush();
            written = written && ! out.hasFailed();
        }

        // Once more before the content takes the file's place: the path must still
        // lead to the place that was checked, in the folder held open.
        if (written)
        {
            const auto again = linksafe::resolve (file);
            juce::String why;

            if (mayWrite && again != juce::File())
                why = mayWrite (again);

            if (why.isEmpty() && (again != target || ! linksafe::isStillAt (folder.get(), folderPath)))
                why = "\"" + file.getFileName() + "\" was moved or replaced while it was being written.";

            if (why.isNotEmpty())
            {
                ::unlinkat (folder.get(), temporaryName.c_str(), 0);
                return refuse (why);
            }
        }

        const auto oldName = written ? nameForLaterRemoval (folder.get(), targetName, targetExists ? &targetInfo : nullptr)
                                     : std::string();

        if (written && ::renameat (folder.get(), temporaryName.c_str(), folder.get(), targetPath.c_str()) == 0)
        {
            if (! oldName.empty())
                removeAside (folder.get(), oldName);

            return true;
        }

        // The file is still there under its own name: its second name goes at once.
        if (! oldName.empty())
            ::unlinkat (folder.get(), oldName.c_str(), 0);

        ::unlinkat (folder.get(), temporaryName.c_str(), 0);
        return false;
    }
}
