#pragma once

#include <JuceHeader.h>

#include <memory>
#include <optional>

#include <sys/types.h>

// Opening files that anyone with write access to the user's folders may have
// placed there: a FIFO blocks the open or the first read for ever, and a device
// (a link to /dev/zero) never ends. These open nothing but regular files, never
// wait for a writer while opening, check what was opened through its own
// descriptor (nothing can be swapped in between), and read no more than the
// caller's limit.
namespace regularfile
{
    enum class Links
    {
        follow,     // the file a link points to is opened (and must be regular)
        refuse      // a link itself is refused
    };

    // open(2) relative to the folder descriptor `folder` (AT_FDCWD for the
    // current folder), with O_NONBLOCK and O_CLOEXEC added (and O_NOFOLLOW for
    // Links::refuse). Returns a blocking descriptor of a regular file, or -1
    // with errno set: EINVAL for anything that is not a regular file. Something
    // already known not to be a regular file is not opened at all, so that no
    // device sees an open.
    int openAt (int folder, const char* path, int flags, Links links, mode_t mode = 0);

    // The file opened for reading as a stream that ends after at most `maxBytes`
    // bytes; its total length is the file's size when it was opened. Null when it
    // is not a regular file or cannot be opened.
    std::unique_ptr<juce::InputStream> openForReading (const juce::File& file, juce::int64 maxBytes,
                                                       Links links = Links::follow);

    // The file's first `maxBytes` bytes (all of it when shorter); nothing when it
    // is not a regular file, cannot be opened or a read fails. Pass the limit
    // plus one to see that a file is larger than the limit.
    std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes, Links links = Links::follow);
}
