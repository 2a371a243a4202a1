/*
 * Owns one POSIX descriptor, with -1 meaning none: moves hand it over and leave -1 behind, and
 * reset closes any held one before taking another.
 */
#include "model/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

FileDescriptor::FileDescriptor (FileDescriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}

FileDescriptor& FileDescriptor::operator= (FileDescriptor&& other) noexcept
{
    reset (std::exchange (other.fd, -1));
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    reset();
}

void FileDescriptor::reset (int descriptorToOwn) noexcept
{
    if (fd >= 0)
        ::close (fd);

    fd = descriptorToOwn;
}

int FileDescriptor::release() noexcept
{
    return std::exchange (fd, -1);
}

namespace filedescriptor
{
    bool writeAll (int fd, const void* data, size_t numBytes) noexcept
    {
        auto* bytes = static_cast<const char*> (data);

        while (numBytes > 0)
        {
            const auto written = ::write (fd, bytes, numBytes);

            // A signal that interrupts a write before any byte goes out makes the write retry
            // rather than fail.
            if (written < 0 && errno == EINTR)
                continue;

            // A zero count also fails, so the loop cannot spin without progress.
            if (written <= 0)
                return false;

            bytes += written;
            numBytes -= (size_t) written;
        }

        return true;
    }
}
