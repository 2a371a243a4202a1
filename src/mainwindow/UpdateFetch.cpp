// The fetch runs on a thread of its own (std::thread, detached); everything it
// shares with the message thread is behind the mutexes here.

#include "mainwindow/UpdateFetch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

//==============================================================================
void FetchCancellation::cancel()
{
    // One mutex guards both the flag and the hook, so the hook is never replaced or cleared while
    // cancel() is calling it.
    const std::lock_guard<std::mutex> lock (mutex);

    // A second cancel() returns here, which limits the hook to a single call.
    if (cancelled)
        return;

    cancelled = true;

    // The hook runs with the mutex held, which is why clearAbortHook, taking the same mutex,
    // cannot return while a hook is still running.
    if (abortHook != nullptr)
        abortHook();
}

bool FetchCancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return cancelled;
}

bool FetchCancellation::setAbortHook (std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // Checking and storing under one lock means a cancel() cannot land between the check and the
    // store and leave a hook that is never called.
    if (cancelled)
        return false;

    abortHook = std::move (hook);
    return true;
}

void FetchCancellation::clearAbortHook()
{
    const std::lock_guard<std::mutex> lock (mutex);
    abortHook = nullptr;
}

//==============================================================================
namespace
{
    // The framework's web stream: libcurl on Linux, the system's own elsewhere.
    class FrameworkFeedFetcher final : public UpdateFeedFetcher
    {
    public:
        // Works in three steps: hook the cancellation to the stream, connect, then read the body.
        // The deadline is taken before connecting, so the read only gets what the connect left of
        // timeoutMs. Every early exit leaves connected and complete false.
        Response fetch (const juce::URL& address, int timeoutMs, size_t maxBytes,
                        FetchCancellation& cancellation) override
        {
            Response response;
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

            // The false asks for a GET rather than a POST.
            juce::WebInputStream stream (address, false);
            stream.withConnectionTimeout (timeoutMs);

            // The stream's cancel may be called from another thread; it makes a
            // connect or a read under way return.
            if (! cancellation.setAbortHook ([&stream] { stream.cancel(); }))
                return response;

            // With libcurl the stream also "connects" when the host was not found
            // or the connection was refused; only an answer has a status.
            response.connected = stream.connect (nullptr) && ! cancellation.isCancelled()
                                 && stream.getStatusCode() > 0;

            // Only an answer with a status has its body read; otherwise statusCode stays 0 and the
            // body stays empty.
            if (response.connected)
            {
                response.statusCode = stream.getStatusCode();
                readBody (stream, response, maxBytes, deadline, cancellation);
            }

            // Must come before the stream goes out of scope: the hook refers to it, and clearing
            // waits for a running hook, so stream.cancel() is never called on a destroyed stream.
            cancellation.clearAbortHook();
            return response;
        }

    private:
        // Reads 8 KiB chunks until the stream is exhausted, fails or is cancelled. The deadline
        // and the size are checked before each read, and leaving on either keeps complete false;
        // with maxBytes at 65536, the ninth chunk brings the body to 73728 bytes and the next
        // round returns.
        static void readBody (juce::WebInputStream& stream, Response& response, size_t maxBytes, double deadline,
                              const FetchCancellation& cancellation)
        {
            constexpr int chunkSize = 8192;
            juce::HeapBlock<char> chunk (chunkSize);

            while (! stream.isExhausted() && ! stream.isError() && ! cancellation.isCancelled())
            {
                if (juce::Time::getMillisecondCounterHiRes() > deadline || response.body.getSize() > maxBytes)
                    return;

                const auto numRead = stream.read (chunk.get(), chunkSize);

                if (numRead <= 0)
                    break;

                response.body.append (chunk.get(), (size_t) numRead);
            }

            // complete needs all four at once: a broken-off stream, a cancellation or a body over
            // the limit is not a complete answer.
            response.complete = stream.isExhausted() && ! stream.isError() && ! cancellation.isCancelled()
                                && response.body.getSize() <= maxBytes;
        }
    };

    // Guards installedFetcher; while that is null, the framework's fetcher is used.
    std::mutex installedFetcherMutex;
    std::shared_ptr<UpdateFeedFetcher> installedFetcher;

    //==========================================================================
    // Every fetch thread, so that shut-down can cancel them and let them end.
    struct FetchThreadRegistry
    {
        std::mutex mutex;
        std::condition_variable threadEnded;
        // Counts threads from start() until each reports its end; start() raises it before the
        // thread exists, so a waiting shut-down already sees it.
        int running = 0;
        // Weak, so the registry never keeps a fetch alive; expired entries are dropped whenever
        // start() adds one.
        std::vector<std::weak_ptr<BackgroundFetch>> fetches;
    };

    // Never destroyed: a fetch thread may still report its end while the process
    // (or the plug-in's library) goes down.
    FetchThreadRegistry& fetchThreads()
    {
        static auto* registry = new FetchThreadRegistry();
        return *registry;
    }

    // What one fetch thread owns; all of it goes before the thread reports its end.
    struct FetchThreadJob
    {
        std::shared_ptr<BackgroundFetch> fetch;
        std::shared_ptr<UpdateFeedFetcher> fetcher;
        juce::URL address;
        int timeoutMs = 0;
        size_t maxBytes = 0;
        BackgroundFetch::LineWriter writeLine;
    };
}

std::shared_ptr<UpdateFeedFetcher> UpdateFeedFetcher::get()
{
    {
        // The lock is held only to copy the pointer; the caller's copy keeps that fetcher alive
        // even if another one is installed meanwhile.
        const std::lock_guard<std::mutex> lock (installedFetcherMutex);

        if (installedFetcher != nullptr)
            return installedFetcher;
    }

    return getFrameworkFetcher();
}

std::shared_ptr<UpdateFeedFetcher> UpdateFeedFetcher::getFrameworkFetcher()
{
    // Built once on first use; every call returns the same shared fetcher.
    static const auto framework = std::make_shared<FrameworkFeedFetcher>();
    return framework;
}

std::shared_ptr<UpdateFeedFetcher> UpdateFeedFetcher::install (std::shared_ptr<UpdateFeedFetcher> fetcher)
{
    const std::lock_guard<std::mutex> lock (installedFetcherMutex);
    // After the swap, the argument holds the previously installed fetcher, or null, and that is
    // what is returned.
    std::swap (installedFetcher, fetcher);
    return fetcher;
}

//==============================================================================
std::shared_ptr<BackgroundFetch> BackgroundFetch::start (std::shared_ptr<UpdateFeedFetcher> fetcher,
                                                         juce::URL address, int timeoutMs, size_t maxBytes,
                                                         LineWriter writeLine)
{
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<BackgroundFetch> fetch (new BackgroundFetch());
    auto job = std::make_unique<FetchThreadJob>();
    job->fetch = fetch;
    job->fetcher = std::move (fetcher);
    job->address = std::move (address);
    job->timeoutMs = timeoutMs;
    job->maxBytes = maxBytes;
    job->writeLine = std::move (writeLine);

    auto& registry = fetchThreads();

    {
        const std::lock_guard<std::mutex> lock (registry.mutex);
        registry.fetches.erase (std::remove_if (registry.fetches.begin(), registry.fetches.end(),
                                                [] (const auto& f) { return f.expired(); }),
                                registry.fetches.end());
        registry.fetches.push_back (fetch);
        ++registry.running;
    }

    // Runs once for each counted thread, either when the thread ends or when no thread could be
    // made, so running stays in step.
    const auto threadEnds = []
    {
        auto& threads = fetchThreads();
        const std::lock_guard<std::mutex> lock (threads.mutex);
        --threads.running;
        threads.threadEnded.notify_all();
    };

    try
    {
        // The thread gets a raw pointer and takes ownership itself; job still owns it if
        // std::thread throws, so the job is freed on either path.
        std::thread ([rawJob = job.get(), threadEnds]
        {
            {
                // The inner scope destroys the job, with its references to the fetch and the
                // fetcher and its line writer, before threadEnds lowers the count.
                const std::unique_ptr<FetchThreadJob> owned (rawJob);
                owned->fetch->run (*owned->fetcher, owned->address, owned->timeoutMs, owned->maxBytes,
                                   owned->writeLine);
            }

            threadEnds();
        }).detach();

        // Reached only once the thread exists; from then on, only the thread deletes the job.
        job.release();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the fetch ends at once without an answer.
        {
            const std::lock_guard<std::mutex> lock (fetch->mutex);
            fetch->ended = true;
            // A default Response, which is not connected, so takeResponse reports a failed fetch
            // rather than nothing.
            fetch->response = UpdateFeedFetcher::Response();
        }

        threadEnds();
    }

    return fetch;
}

void BackgroundFetch::run (UpdateFeedFetcher& fetcher, const juce::URL& address, int timeoutMs, size_t maxBytes,
                           const LineWriter& writeLine)
{
    const auto write = [&writeLine] (const juce::String& line)
    {
        if (writeLine != nullptr)
            writeLine (line);
    };

    write ("Connecting to " + address.toString (true));

    auto result = fetcher.fetch (address, timeoutMs, maxBytes, cancellation);
    // Read once, after the fetch, so the progress lines and the stored response agree on whether
    // the fetch was cancelled.
    const bool cancelled = cancellation.isCancelled();

    if (! cancelled)
    {
        if (! result.connected)
        {
            write ("Failed to Connected");
        }
        else
        {
            write ("Connected");
            // A thread of its own, not one of the framework's: the null address.
            write ("thread : 0x" + juce::String::toHexString ((juce::pointer_sized_int) juce::Thread::getCurrentThread()));
            write ("Reponse : " + updatefeed::printableText (result.body));
        }
    }

    // ended is set even after a cancellation, while response then stays empty, so a poller sees
    // the fetch end without an answer.
    const std::lock_guard<std::mutex> lock (mutex);
    ended = true;

    if (! cancelled)
        response = std::move (result);
}

std::optional<UpdateFeedFetcher::Response> BackgroundFetch::takeResponse()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Moving out of an optional leaves it holding a moved-from value; the reset makes a second
    // call return nothing.
    auto taken = std::move (response);
    response.reset();
    return taken;
}

void BackgroundFetch::cancel()
{
    // Cancelling first and then clearing covers an answer stored before the cancel; a run that
    // finishes afterwards sees the cancellation and stores nothing.
    cancellation.cancel();

    const std::lock_guard<std::mutex> lock (mutex);
    response.reset();
}

bool BackgroundFetch::hasEnded() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return ended;
}

BackgroundFetch::~BackgroundFetch() = default;

bool BackgroundFetch::cancelAllAndWait (int timeoutMs)
{
    auto& registry = fetchThreads();
    std::vector<std::shared_ptr<BackgroundFetch>> live;

    {
        // Weak pointers are turned into strong ones under the lock, and the fetches are cancelled
        // only after the lock is released.
        const std::lock_guard<std::mutex> lock (registry.mutex);

        for (auto& weak : registry.fetches)
            if (auto fetch = weak.lock())
                live.push_back (std::move (fetch));
    }

    for (auto& fetch : live)
        fetch->cancel();

    // Dropping the strong references before waiting keeps this call from holding any fetch alive
    // during the wait.
    live.clear();

    std::unique_lock<std::mutex> lock (registry.mutex);
    // Returns the predicate's value: true once running reaches 0, false if the time runs out
    // first; a negative timeoutMs counts as 0, which only checks the count.
    return registry.threadEnded.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                                          [&registry] { return registry.running == 0; });
}

int BackgroundFetch::getNumRunning()
{
    auto& registry = fetchThreads();
    const std::lock_guard<std::mutex> lock (registry.mutex);
    return registry.running;
}

//==============================================================================
namespace updatefeed
{
    void writeLineToStandardOutput (const juce::String& line)
    {
        // One write per line, so lines from the fetch thread do not interleave.
        const auto text = line + "\n";
        std::fputs (text.toRawUTF8(), stdout);
        std::fflush (stdout);
    }

    juce::String printableText (const juce::MemoryBlock& body)
    {
        // The framework decodes the bytes into a string, and each character is copied with C0
        // controls other than line feed, carriage return and tab, DEL and the range 0x80–0x9F
        // replaced by '?'; an escape character (0x1B), for example, comes out as '?'.
        const auto text = juce::String::createStringFromData (body.getData(), (int) body.getSize());
        juce::String shown;
        // Reserves the decoded size up front so the appends do not regrow the string.
        shown.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            const bool control = (c < 0x20 && c != '\n' && c != '\r' && c != '\t') || (c >= 0x7f && c < 0xa0);
            shown += control ? (juce::juce_wchar) '?' : c;
        }

        return shown;
    }
}
