#pragma once

// Stand-ins for the network and the browser. The test runner installs an
// offline fetcher and a launcher that starts nothing for the whole run, so no
// test ever reaches a network or opens a browser; update-check tests install a
// scripted fetcher of their own for a scope.

#include <JuceHeader.h>

#include "mainwindow/BrowserLauncher.h"
#include "mainwindow/UpdateFetch.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport
{
    // Answers every fetch with the scripted response. It can hold its answers
    // until released, as a slow server would, with or without giving up when the
    // fetch is cancelled.
    class ScriptedUpdateFetcher : public UpdateFeedFetcher
    {
    public:
        Response fetch (const juce::URL& address, int timeoutMs, size_t maxBytes,
                        FetchCancellation& cancellation) override
        {
            std::unique_lock<std::mutex> lock (mutex);
            addresses.add (address.toString (true));
            lastTimeoutMs = timeoutMs;
            lastMaxBytes = maxBytes;
            ++running;
            changed.notify_all();

            if (holding)
            {
                lock.unlock();
                const bool hooked = cancellation.setAbortHook ([this]
                {
                    const std::lock_guard<std::mutex> hookLock (mutex);
                    sawCancellation = true;
                    changed.notify_all();
                });
                lock.lock();
                sawCancellation = sawCancellation || ! hooked;

                changed.wait (lock, [this] { return ! holding || (giveUpWhenCancelled && sawCancellation); });

                lock.unlock();
                cancellation.clearAbortHook();
                lock.lock();
            }

            auto answer = scripted;

            if (answer.body.getSize() > maxBytes + 1)
                answer.body.setSize (maxBytes + 1);

            --running;
            ++finished;
            changed.notify_all();
            return answer;
        }

        //==========================================================================
        void answer (int statusCode, const juce::String& body)
        {
            answerBytes (statusCode, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
        }

        void answerBytes (int statusCode, const juce::MemoryBlock& body)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            scripted = {};
            scripted.connected = true;
            scripted.statusCode = statusCode;
            // (The framework's assignment copies even an empty block from a null pointer.)
            if (body.getSize() > 0)
                scripted.body = body;
            scripted.complete = true;
        }

        void failToConnect()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            scripted = {};
        }

        void hold (bool giveUpOnCancel)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holding = true;
            giveUpWhenCancelled = giveUpOnCancel;
        }

        void release()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holding = false;
            changed.notify_all();
        }

        // Waits (briefly) until a fetch is under way in the fetcher.
        bool waitUntilFetching (int timeoutMs = 5000)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return running > 0; });
        }

        int numRequests() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return addresses.size();
        }

        juce::StringArray requestedAddresses() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return addresses;
        }

        bool cancellationSeen() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return sawCancellation;
        }

        int numFinished() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return finished;
        }

        int lastTimeoutMs = 0;
        size_t lastMaxBytes = 0;

    private:
        mutable std::mutex mutex;
        std::condition_variable changed;
        Response scripted;
        juce::StringArray addresses;
        bool holding = false, giveUpWhenCancelled = false, sawCancellation = false;
        int running = 0, finished = 0;
    };

    // Installs a fetcher for a scope, restoring the previous one.
    class ScopedUpdateFetcher
    {
    public:
        explicit ScopedUpdateFetcher (std::shared_ptr<UpdateFeedFetcher> fetcher)
            : previous (UpdateFeedFetcher::install (std::move (fetcher))) {}
        ~ScopedUpdateFetcher() { UpdateFeedFetcher::install (previous); }

    private:
        std::shared_ptr<UpdateFeedFetcher> previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedUpdateFetcher)
    };

    // Records the processes it was asked to start and starts none.
    class RecordingBrowserLauncher : public BrowserLauncher
    {
    public:
        bool startProcess (const juce::StringArray& arguments) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            started.push_back (arguments);
            return true;
        }

        std::vector<juce::StringArray> takeStarted()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto taken = std::move (started);
            started.clear();
            return taken;
        }

    private:
        std::mutex mutex;
        std::vector<juce::StringArray> started;
    };

    class ScopedBrowserLauncher
    {
    public:
        explicit ScopedBrowserLauncher (BrowserLauncher& launcher) : previous (BrowserLauncher::install (&launcher)) {}
        ~ScopedBrowserLauncher() { BrowserLauncher::install (previous); }

    private:
        BrowserLauncher* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedBrowserLauncher)
    };

    // Answers nothing, as without a network. Holds no framework objects, so it
    // can stay installed until the process ends.
    class OfflineUpdateFetcher : public UpdateFeedFetcher
    {
    public:
        Response fetch (const juce::URL&, int, size_t, FetchCancellation&) override { return {}; }
    };

    class NoBrowserLauncher : public BrowserLauncher
    {
    public:
        bool startProcess (const juce::StringArray&) override { return false; }
    };

    // For the whole test run: every fetch fails as without a network, and no
    // browser is started.
    inline void installOfflineUpdateFeedAndBrowser()
    {
        UpdateFeedFetcher::install (std::make_shared<OfflineUpdateFetcher>());
        static NoBrowserLauncher launcher;
        BrowserLauncher::install (&launcher);
    }
}
