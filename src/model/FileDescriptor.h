#pragma once

#include <JuceHeader.h>

#include <cstddef>

// An open file descriptor, closed with its owner: for the file steps that work
// relative to a folder held open or check what was opened through the
// descriptor itself.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int descriptorToOwn) noexcept : fd (descriptorToOwn) {}
    FileDescriptor (FileDescriptor&& other) noexcept;
    FileDescriptor& operator= (FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const noexcept          { return fd; }
    bool isOpen() const noexcept      { return fd >= 0; }
    void reset (int descriptorToOwn = -1) noexcept;

    // Gives the descriptor up without closing it.
    int release() noexcept;

private:
    int fd = -1;
    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};

namespace filedescriptor
{
    // Writes all the bytes, taking up writes that a signal cut short; false when
    // a write fails or writes nothing.
    bool writeAll (int fd, const void* data, size_t numBytes) noexcept;
}
