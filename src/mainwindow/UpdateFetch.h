#pragma once

// Fetching the update feed without holding up the message thread. The request
// runs on a thread of its own through UpdateFeedFetcher, the one place where the
// program talks to the network; tests install a fetcher of their own, so no test
// ever reaches a network. The message thread starts a fetch and polls it; it
// never waits for one. Closing an editor cancels its fetch and goes on at once.

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Lets the message thread interrupt a fetch that is under way on its thread.
class FetchCancellation
{
public:
    // Any thread. Calls the abort hook, if one is set, once.
    void cancel();
    bool isCancelled() const;

    // For the fetcher: while the hook is set, cancel() calls it (on the
    // cancelling thread). Returns false, setting nothing, when the fetch has
    // already been cancelled. clearAbortHook waits for a hook that is running,
    // so whatever the hook touches may be destroyed once it returns.
    bool setAbortHook (std::function<void()> hook);
    void clearAbortHook();

private:
    mutable std::mutex mutex;
    bool cancelled = false;
    std::function<void()> abortHook;
};

class UpdateFeedFetcher
{
public:
    struct Response
    {
        bool connected = false;     // false: no answer (no network, unknown host, refused, timed out, cancelled)
        int statusCode = 0;
        juce::MemoryBlock body;     // at most maxBytes + 1 bytes, so that a larger body shows
        bool complete = false;      // the body was read to its end
    };

    virtual ~UpdateFeedFetcher() = default;

    // Runs on the fetch's own thread. A plain GET without body or extra headers.
    // Returns within about timeoutMs, and soon after the cancellation fires.
    virtual Response fetch (const juce::URL& address, int timeoutMs, size_t maxBytes,
                            FetchCancellation& cancellation) = 0;

    // The fetcher in use: the framework's web stream unless one was installed.
    static std::shared_ptr<UpdateFeedFetcher> get();

    // The framework's web stream, whatever is installed.
    static std::shared_ptr<UpdateFeedFetcher> getFrameworkFetcher();

    // Installs a fetcher (null restores the framework's) and returns the previous
    // installed one. A fetch under way keeps the fetcher it started with.
    static std::shared_ptr<UpdateFeedFetcher> install (std::shared_ptr<UpdateFeedFetcher> fetcher);
};

// One fetch on a thread of its own.
class BackgroundFetch
{
public:
    using LineWriter = std::function<void (const juce::String&)>;

    // Starts the thread. The progress lines ("Connecting to ...", "Connected",
    // ...) go to writeLine, on the fetch's thread.
    static std::shared_ptr<BackgroundFetch> start (std::shared_ptr<UpdateFeedFetcher> fetcher, juce::URL address,
                                                   int timeoutMs, size_t maxBytes, LineWriter writeLine);

    // The response once the fetch has ended (once; afterwards empty). Any thread.
    std::optional<UpdateFeedFetcher::Response> takeResponse();

    // Interrupts the fetch; its response, if any, is then never delivered.
    void cancel();

    bool hasEnded() const;

    // Shut-down: cancels every fetch under way and gives their threads at most
    // timeoutMs to let go of the framework's objects. Returns whether all ended.
    static bool cancelAllAndWait (int timeoutMs);

    // How many fetch threads are still running (for tests).
    static int getNumRunning();

    ~BackgroundFetch();

private:
    BackgroundFetch() = default;
    void run (UpdateFeedFetcher& fetcher, const juce::URL& address, int timeoutMs, size_t maxBytes,
              const LineWriter& writeLine);

    FetchCancellation cancellation;
    mutable std::mutex mutex;
    bool ended = false;
    std::optional<UpdateFeedFetcher::Response> response;

    JUCE_DECLARE_NON_COPYABLE (BackgroundFetch)
};

namespace updatefeed
{
    // A request gives up when it has no answer after this long.
    constexpr int fetchTimeoutMs = 15000;

    // Writes the line and a line end to the standard output and flushes it.
    void writeLineToStandardOutput (const juce::String& line);

    // A fetched body as the progress line shows it: control characters other
    // than line ends and tabs are shown as '?', so that a hostile answer cannot
    // drive the terminal it is written to.
    juce::String printableText (const juce::MemoryBlock& body);
}
