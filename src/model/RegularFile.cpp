#include "model/RegularFile.h"

#include "model/FileDescriptor.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile
{
namespace
{
    // A read that a signal cut short is taken up again.
    ssize_t readSome (int fd, void* into, size_t numBytes) noexcept
    {
        for (;;)
        {
            const auto numRead = ::read (fd, into, numBytes);

            if (numRead >= 0 || errno != EINTR)
                return numRead;
        }
    }

    class DescriptorInputStream final : public juce::InputStream
    {
    public:
        DescriptorInputStream (int fdIn, juce::int64 sizeIn, juce::int64 maxBytesIn)
            : descriptor (fdIn), size (sizeIn), limit (std::max ((juce::int64) 0, maxBytesIn))
        {
        }

        juce::int64 getTotalLength() override   { return size; }
        juce::int64 getPosition() override      { return position; }
        bool isExhausted() override             { return failed || position >= std::min (size, limit); }

        int read (void* destination, int maxBytesToRead) override
        {
            const auto wanted = std::min ((juce::int64) std::max (0, maxBytesToRead), limit - position);

            if (wanted <= 0 || failed)
                return 0;

            const auto numRead = readSome (descriptor.get(), destination, (size_t) wanted);

            if (numRead < 0)
            {
                failed = true;
                return 0;
            }

            position += numRead;
            return (int) numRead;
        }

        bool setPosition (juce::int64 newPosition) override
        {
            newPosition = juce::jlimit ((juce::int64) 0, limit, newPosition);

            if (::lseek (descriptor.get(), (off_t) newPosition, SEEK_SET) < 0)
                return false;

            position = newPosition;
            failed = false;
            return true;
        }

    private:
        FileDescriptor descriptor;
        const juce::int64 size;
        const juce::int64 limit;
        juce::int64 position = 0;
        bool failed = false;
    };

    // The descriptor and the size of a regular file opened for reading.
    int openForReadingAt (const juce::File& file, Links links, juce::int64& size)
    {
        if (! juce::File::isAbsolutePath (file.getFullPathName()))
        {
            errno = ENOENT;
            return -1;
        }

        FileDescriptor fd (openAt (AT_FDCWD, file.getFullPathName().toRawUTF8(), O_RDONLY, links));
        struct stat state {};

        if (! fd.isOpen() || ::fstat (fd.get(), &state) != 0)
            return -1;

        size = (juce::int64) state.st_size;
        return fd.release();
    }
}

int openAt (int folder, const char* path, int flags, Links links, mode_t mode)
{
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    struct stat state {};

    // Known beforehand not to be a regular file: not even opened.
    if (::fstatat (folder, path, &state, links == Links::refuse ? AT_SYMLINK_NOFOLLOW : 0) == 0
        && ! S_ISREG (state.st_mode))
    {
        errno = EINVAL;
        return -1;
    }

    // It may have changed since: an open that does not block on a FIFO, and the
    // check again on what was opened.
    FileDescriptor fd (::openat (folder, path, flags | O_NONBLOCK | O_CLOEXEC | noFollow, mode));

    if (! fd.isOpen() || ::fstat (fd.get(), &state) != 0)
        return -1;

    if (! S_ISREG (state.st_mode))
    {
        errno = EINVAL;
        return -1;
    }

    const auto status = ::fcntl (fd.get(), F_GETFL);

    if (status == -1 || ((flags & O_NONBLOCK) == 0 && ::fcntl (fd.get(), F_SETFL, status & ~O_NONBLOCK) == -1))
        return -1;

    return fd.release();
}

std::unique_ptr<juce::InputStream> openForReading (const juce::File& file, juce::int64 maxBytes, Links links)
{
    juce::int64 size = 0;
    const auto fd = openForReadingAt (file, links, size);

    if (fd < 0)
        return {};

    return std::make_unique<DescriptorInputStream> (fd, size, maxBytes);
}

std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes, Links links)
{
    juce::int64 size = 0;
    const FileDescriptor fd (openForReadingAt (file, links, size));

    if (! fd.isOpen())
        return std::nullopt;

    // The size is a first guess only: the file may grow or shrink meanwhile.
    auto capacity = std::min ((size_t) std::max ((juce::int64) 0, size), maxBytes);
    juce::MemoryBlock bytes (std::max (capacity, (size_t) 1), false);
    size_t used = 0;

    while (used < maxBytes)
    {
        if (used == bytes.getSize())
            bytes.setSize (std::min (maxBytes, std::max ((size_t) 4096, 2 * used)), false);

        const auto numRead = readSome (fd.get(), static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);

        if (numRead < 0)
            return std::nullopt;

        if (numRead == 0)
            break;

        used += (size_t) numRead;

        // All it held when it was opened: no need to ask for the end. (Some
        // regular files, as the kernel's, say 0 and are read to their end.)
        if (size > 0 && (juce::int64) used == size)
            break;
    }

    bytes.setSize (used, false);
    return bytes;
}
}
