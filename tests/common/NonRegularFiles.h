#pragma once

// Files that are not regular files, as someone else may put them where the
// program reads (an unpacked archive keeps its FIFOs and links), and a way to
// run a read of one that fails a test on a time-out instead of hanging it.

#include <JuceHeader.h>

#include <functional>
#include <optional>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
    // A FIFO that nobody writes to: opening it to read blocks, and so does
    // reading it once opened without blocking.
    inline bool makeFifo (const juce::File& file)
    {
        file.deleteFile();
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    // A link to a device that reads without end.
    inline bool makeLinkToZeroDevice (const juce::File& file)
    {
        file.deleteFile();
        return ::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()) == 0;
    }

    // Runs `action` in a child process and returns what it returned, or nothing
    // when it did not end within the time (the child is killed then). A read
    // that blocks or never ends thus fails the test rather than hanging it. Run
    // what must be checked in the test's own process only once this has shown
    // that it ends.
    inline std::optional<bool> resultWithin (int milliseconds, const std::function<bool()>& action)
    {
        const auto child = ::fork();

        if (child == 0)
            std::_Exit (action() ? 10 : 11);

        if (child < 0)
            return std::nullopt;

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        for (;;)
        {
            int status = 0;

            if (::waitpid (child, &status, WNOHANG) == child)
            {
                if (WIFEXITED (status) && (WEXITSTATUS (status) == 10 || WEXITSTATUS (status) == 11))
                    return WEXITSTATUS (status) == 10;

                return std::nullopt;
            }

            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                ::kill (child, SIGKILL);
                ::waitpid (child, &status, 0);
                return std::nullopt;
            }

            juce::Thread::sleep (5);
        }
    }

    // The files each reader is tried with, and how to make them.
    struct NonRegularFileCase
    {
        const char* what;
        bool (*make) (const juce::File&);
    };

    inline const NonRegularFileCase nonRegularFileCases[] = {
        { "a FIFO", makeFifo },
        { "a link to /dev/zero", makeLinkToZeroDevice },
    };

    // Bytes this process has read from files so far (the kernel's count).
    inline juce::int64 bytesReadByThisProcess()
    {
        const auto io = juce::File ("/proc/self/io").loadFileAsString();
        return io.fromFirstOccurrenceOf ("rchar:", false, false).trim().getLargeIntValue();
    }
}
