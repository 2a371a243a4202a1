// The signal handler only writes one byte into a pipe; the message thread's
// event loop watches the pipe and makes the call.

#include "standalone/TerminationRequest.h"

#if JUCE_LINUX
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
    // The pipe's write end for the handler, or -1 while no instance listens; a sig_atomic_t so the
    // handler reads it whole.
    volatile std::sig_atomic_t wakeWriteEnd = -1;

   #if JUCE_LINUX
    void onTerminationSignal (int)
    {
        // The handler leaves errno as it found it, since write may change it under the interrupted
        // code.
        const auto saved = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write ((int) wakeWriteEnd, &byte, 1);
        errno = saved;
    }
   #endif
}

TerminationRequest::TerminationRequest (std::function<void()> whenRequested)
    : onRequest (std::move (whenRequested))
{
   #if JUCE_LINUX
    // The pipe is non-blocking, so a full pipe makes the handler's write fail rather than block; a
    // failed pipe leaves the instance inert.
    if (wakeWriteEnd >= 0 || ::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    wakeWriteEnd = pipeEnds[1];

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd)
    {
        char bytes[16];
        // Drains every queued byte, so signals that arrived together give one call.
        while (::read (fd, bytes, sizeof (bytes)) > 0) {}

        if (onRequest != nullptr)
            onRequest();
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, nullptr);
    listening = true;
   #endif
}

TerminationRequest::~TerminationRequest()
{
   #if JUCE_LINUX
    if (! listening)
        return;

    ::signal (SIGTERM, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    wakeWriteEnd = -1;
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
   #endif
}
